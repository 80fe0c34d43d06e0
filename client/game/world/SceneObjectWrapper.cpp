/*
 * Links a node of the level to the server's by-name and by-id access. Ids and modes are read from
 * the node's UniqueId, while writes go through SetProperty, which looks the name up in the class's
 * field table, stores the value and then runs the change hooks. Start and OnDestroy wrap the hooks
 * of the derived classes: the start is reported to the game listener after OnStart, and the
 * registry entry goes before OnObjDestroy.
 */
#include "client/game/world/SceneObjectWrapper.h"

#include <stdexcept>

#include "client/game/NetGame.h"
#include "client/game/world/Scene.h"
#include "client/game/world/UniqueId.h"
#include "engine/core/WireMath.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace MMO::Client::Vantor::World::Objects {

namespace W = MMO::Common::World;

UniqueId* SceneObjectWrapper::FindUniqueId() const {
    return Object().GetComponent<UniqueId>();
}

int32_t SceneObjectWrapper::Id() const {
    // -1 means not read yet: the first successful read is kept, and a node without a UniqueId is
    // searched again on each call.
    if (m_id == -1)
        if (const UniqueId* u = FindUniqueId()) m_id = u->id;
    return m_id;
}

MMO::Common::Vec3 SceneObjectWrapper::Pos() const {
    return Oradun::Engine::ToWire(GetTransform().Position());
}

MMO::Common::Vec3 SceneObjectWrapper::RotEuler() const {
    // Adding +0 turns the -0 of an unrotated axis into 0 (the export writes "-0" otherwise).
    const auto e = GetTransform().EulerAngles();
    return {e.x + 0.0f, e.y + 0.0f, e.z + 0.0f};
}

W::ISceneObject* SceneObjectWrapper::Parent() const {
    // The walk begins above this node, so wrappers on the same node are never the parent;
    // ToSerialize lists those as brothers. Ancestors without a wrapper are skipped.
    for (Oradun::Engine::Transform* t = GetTransform().Parent(); t; t = t->Parent())
        if (auto* w = t->Object().GetComponent<SceneObjectWrapper>()) return w;
    return nullptr;
}

bool SceneObjectWrapper::Enabled() const {
    return Object().ActiveInHierarchy();
}

void SceneObjectWrapper::Enabled(bool value) {
    if (Destroyed() || Object().Destroyed()) return;
    // Compares the node's own switch, not the state in the hierarchy that Enabled() returns, so an
    // inactive ancestor does not hide a change.
    if (Object().ActiveSelf() == value) return;
    Object().SetActive(value);
    OnEnabledChanged();
}

const FieldTable& SceneObjectWrapper::SynchFields() const {
    // A class without RC_SCENE_OBJECT shares this empty table: only "$enabled" can then be set on
    // it.
    static const FieldTable none;
    return none;
}

bool SceneObjectWrapper::IsHaveProperty(const std::string& strName) const {
    return SynchFields().Find(strName) != nullptr;
}

bool SceneObjectWrapper::SetProperty(const std::string& strName, const PropertyValue& val) {
    if (strName == Prop_Enabled) {
        const bool* on = std::get_if<bool>(&val);
        if (!on)
            throw PropertyTypeError(std::string(Type()) + "." + Prop_Enabled + ": Boolean expected, got " +
                                    MMO::Common::ShortTypeName(val));
        Enabled(*on);
        return true;
    }
    const FieldAccess* field = SynchFields().Find(strName);
    if (!field) return false;
    if (!field->set(*this, val))
        throw PropertyTypeError(std::string(Type()) + "." + field->name + ": " + field->kind +
                                " expected, got " + MMO::Common::ShortTypeName(val));
    // The field already holds the new value when the hooks run, and they run even if it equals the
    // old one.
    OnPropertyChangedWhithValue(strName, val);
    OnPropertyChanged(strName);
    return true;
}

MMO::Common::PropertyValue SceneObjectWrapper::GetProperty(const std::string& strName) const {
    const FieldAccess* field = SynchFields().Find(strName);
    return field ? field->get(*this) : PropertyValue{};
}

W::SceneObjectSerializeWrapper SceneObjectWrapper::ToSerialize() const {
    W::SceneObjectSerializeWrapper w;
    w.id = Id();
    w.rulesType = static_cast<int32_t>(RulesType());
    w.enabled = Enabled();
    const W::ISceneObject* parent = Parent();
    w.parentId = parent ? parent->Id() : -1;
    w.pos = Pos();
    w.rot = RotEuler();
    w.type = Type();
    w.updatable = Updatable();
    for (const SceneObjectWrapper* other : Object().GetComponents<SceneObjectWrapper>())
        if (other != this) w.brothers.push_back(other->Id());
    for (const FieldAccess& f : SynchFields().Fields())
        w.properties.push_back({f.name, f.exportValue(*this)});
    return w;
}

void SceneObjectWrapper::FromSerialize(const W::SceneObjectSerializeWrapper&) {
    throw std::logic_error("SceneObjectWrapper::FromSerialize: not implemented on the client");
}

W::EGameRules SceneObjectWrapper::RulesType() const {
    const UniqueId* u = FindUniqueId();
    return u ? u->rulesId : W::EGameRules::UNDEFINED;
}

void SceneObjectWrapper::RebuildId() {
    for (UniqueId* old : Object().GetComponents<UniqueId>()) GetScene().Destroy(*old);
    UniqueId& fresh = Object().AddComponent<UniqueId>();
    fresh.RebuildId();
    // Id() reads the component only while m_id is -1, so a cached id has to be overwritten here.
    m_id = fresh.id;
}

NetGame* SceneObjectWrapper::Game() const {
    // The first source found decides, even when its connection is null.
    if (m_registry) return m_registry->Game();
    if (const auto* scene = Object().GetComponentInParent<World::Scene>(true)) return scene->Game();
    return NetGame::Of(GetScene().Context());
}

void SceneObjectWrapper::OnDestroy() {
    if (m_registry) m_registry->RemoveObject(*this);
    OnObjDestroy();
}

void SceneObjectWrapper::Start() {
    // Cleared before OnStart, so that hook never sees the flag set.
    InReplication = false;
    OnStart();
    if (NetGame* game = Game())
        if (IGameListener* listener = game->GameListener()) listener->OnSceneObjectAdded(*this);
}

}  // namespace MMO::Client::Vantor::World::Objects
