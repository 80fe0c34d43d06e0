/*
 * Turns the names in a robot template into transforms, weapon slots, an animator and a death
 * effect, and switches those parts on request. Register exposes the name fields to templates, and
 * Awake resolves them, so they must be filled before it runs; changing a name later does not move
 * the pointers. The other methods work on what Awake stored, so before it they find no parts.
 */
#include "battle/views/TankView.h"

#include <algorithm>
#include <sstream>

#include "database/StaticDb.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/animation/AnimatorControllerReader.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/EngineContext.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FindBelow.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

using namespace Oradun::Engine;

namespace LevelObjects {

namespace {

// Empty pieces are dropped but spaces are kept: "a,,b" gives "a" and "b", while "a, b" gives "a"
// and " b", which matches only a name with that leading space.
std::vector<std::string> Names(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    std::string name;
    while (std::getline(in, name, ','))
        if (!name.empty()) out.push_back(name);
    return out;
}

Transform* Named(Transform& root, const std::string& name) {
    return FindBelow(root, name);
}

// With keepMissing, entry n still belongs to the nth name: for "L,R" without an L the list is
// null, R. Otherwise it is just R, and positions no longer follow the names.
std::vector<Transform*> NamedList(Transform& root, const std::string& list, bool keepMissing) {
    std::vector<Transform*> out;
    for (const std::string& name : Names(list)) {
        Transform* t = FindBelow(root, name);
        if (t || keepMissing) out.push_back(t);
    }
    return out;
}

// Every object of each name: the legs share their hit box's name.
std::vector<Transform*> AllNamed(Transform& root, const std::string& list) {
    std::vector<Transform*> out;
    const std::vector<std::string> names = Names(list);
    // The lambda receives itself as a parameter because its own name cannot be used inside it
    // while its type is being deduced. The walk goes on below a match, and the root itself is not
    // tested.
    const auto walk = [&](auto& self, Transform& t) -> void {
        for (Transform* child : t.Children()) {
            if (std::find(names.begin(), names.end(), child->Object().Name()) != names.end())
                out.push_back(child);
            self(self, *child);
        }
    };
    walk(walk, root);
    return out;
}

// An object's own slots come before those of its children. This order decides which slot wins when
// two share an id or a type, as the lookups return the first match.
void CollectSlots(SceneObject& obj, std::vector<VehicleSlot>& out) {
    for (auto* slot : obj.GetComponents<ResourceManagment::IWeaponSlot>())
        out.push_back({slot->SlotId(), slot});
    for (Transform* child : obj.GetTransform().Children()) CollectSlots(child->Object(), out);
}

}  // namespace

void TankView::Register(ComponentRegistry& types) {
    types.Register<TankView>(
        "TankView",
        {Field("m_body", &TankView::m_bodyName), Field("m_bodyRenderer", &TankView::m_bodyRendererName),
         Field("m_effectBone", &TankView::m_effectBoneName), Field("m_towerIK", &TankView::m_towerName),
         Field("m_aimBones", &TankView::m_aimBoneNames), Field("m_bodyView", &TankView::m_bodyViewNames),
         Field("m_footBones", &TankView::m_footBoneNames), Field("m_hitBoxes", &TankView::m_hitBoxNames),
         Field("m_deathEffect", &TankView::m_deathEffectName),
         Field("m_animatorController", &TankView::m_animatorControllerName),
         Field("m_bodyRotationSpeed", &TankView::m_bodyRotationSpeed),
         Field("m_towerRotationSpeed", &TankView::m_towerRotationSpeed)});
}

void TankView::Awake() {
    Transform& root = GetTransform();
    m_body = Named(root, m_bodyName);
    m_bodyRenderer = Named(root, m_bodyRendererName);
    m_effectBone = Named(root, m_effectBoneName);
    m_towerIK = Named(root, m_towerName);
    m_aimBones = NamedList(root, m_aimBoneNames, false);
    m_bodyView = NamedList(root, m_bodyViewNames, false);
    // Foot bones keep null entries for missing names, so whoever reads them must check each one.
    m_footBones = NamedList(root, m_footBoneNames, true);
    m_hitBoxes = AllNamed(root, m_hitBoxNames);
    // CollectSlots only appends, so without the clear a second run would list the slots twice.
    m_weaponSlots.clear();
    CollectSlots(Object(), m_weaponSlots);
    m_animator = Object().GetComponentInChildren<AnimatorComponent>(true);
    EngineContext& ctx = GetScene().Context();
    auto& store = ctx.Module<AssetStore>();
    if (!m_deathEffectName.empty()) m_deathEffect = store.LoadTemplate(m_deathEffectName);
    if (m_animator && !m_animatorControllerName.empty()) {
        // An unreadable state graph is logged and the exception ends here, so the robot still
        // wakes, only without that controller.
        try {
            if (auto text = store.LoadText(m_animatorControllerName))
                m_animator->SetController(AnimatorControllerReader::Read(*text));
            else
                ctx.Log().LogError("TankView: no state graph " + m_animatorControllerName);
        } catch (const std::exception& e) {
            ctx.Log().LogError(std::string("TankView: state graph refused: ") + e.what());
        }
    }
}

ResourceManagment::IWeaponSlot* TankView::GetWeaponSlot(int slotId) const {
    for (const VehicleSlot& s : m_weaponSlots)
        if (s.m_id == slotId) return s.m_slot;
    return nullptr;
}

ResourceManagment::IWeaponSlot* TankView::GetWeaponSlotByType(
    MMO::DbProxy::StaticData::EWeaponSlotType type) const {
    // Types live in the database and not on the slot, so without the table no slot can match.
    const auto& rows = MMO::DbProxy::StaticDb::Instance().vehicle_slots;
    if (!rows) return nullptr;
    for (const VehicleSlot& s : m_weaponSlots) {
        // A slot the database lacks has no type.
        const auto* row = rows->Find(s.m_id);
        if (row && *row && (*row)->weapon_slot_type_id && !(*row)->weapon_slot_type_id->IsNull() &&
            MMO::DbProxy::StaticData::EWeaponSlotType((*row)->weapon_slot_type_id->Value()) == type)
            return s.m_slot;
    }
    return nullptr;
}

bool TankView::IsVisible() const {
    return m_bodyRenderer && m_bodyRenderer->Object().ActiveInHierarchy();
}

// A robot without a tower aims along its root.
Vector3 TankView::TowerForward() const {
    return m_towerIK ? m_towerIK->Forward() : GetTransform().Forward();
}

// Each call that finds both template and bone makes another effect, and the handle then points to
// the newest. IsInDeath is set even when no effect could be made.
void TankView::OnDeath() {
    if (m_deathEffect && m_effectBone) {
        InstantiateParams params;
        params.parent = m_effectBone;
        params.position = m_effectBone->Position();
        params.rotation = Quaternion::Identity();
        if (SceneObject* made = Instantiate(GetScene(), *m_deathEffect, params)) {
            // Set again on the finished object, so the effect ends up unrotated in the world even
            // under a turned bone.
            made->GetTransform().SetRotation(Quaternion::Identity());
            m_deathEffectObject = made->Handle();
        }
    }
    IsInDeath = true;
}

// Looking up the handle each time avoids keeping a pointer to an effect that may have been
// destroyed meanwhile.
SceneObject* TankView::DeathEffect() const {
    return GetScene().Find(m_deathEffectObject);
}

void TankView::SetHitBoxesLayer(int layer) {
    for (Transform* box : m_hitBoxes) box->Object().SetLayer(layer);
}

// Body parts change layer and stay active, while the weapon slots' objects are switched off
// entirely.
void TankView::HideBody(bool hide) {
    for (Transform* part : m_bodyView) part->Object().SetLayer(hide ? kHiddenLayer : kShownLayer);
    // Set on hiding and showing alike and not put back here, so the animation keeps running while
    // the body is unseen.
    if (m_animator)
        if (Animator* a = m_animator->GetAnimator()) a->cullingMode = AnimatorCullingMode::AlwaysAnimate;
    for (const VehicleSlot& s : m_weaponSlots) ResourceManagment::ViewObject(*s.m_slot).SetActive(!hide);
}

void TankView::EnableHitBoxes(bool enable) {
    for (Transform* box : m_hitBoxes) box->Object().SetActive(enable);
}

// Only direct children are checked, and a match is switched as a whole object, not just its
// particles.
void TankView::EnableParticles(bool enable) {
    for (Transform* child : GetTransform().Children())
        if (child->Object().GetComponent<ParticleSystemComponent>()) child->Object().SetActive(enable);
}

}  // namespace LevelObjects
