#pragma once
// A battle over the test peer with a level of primitive colliders: scenery
// (layer 0), robots whose hit boxes sit on layer 18 (the own robot's on 21),
// energy shields on 17. The own avatar (id 10, team 2), an enemy (20, team
// 1), an ally (21, team 2) and a turret this client drives (30, team 2)
// carry battle item views with kinematic bodies. Weapons are our own rows,
// controllers come from JSON templates; the random source is seeded and the
// clock virtual. Requests the peer got are read back as records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/assets/ObjectInPool.h"
#include "app/game/GameRules.h"
#include "battle/camera/Camera3d.h"
#include "battle/views/ItemView.h"
#include "battle/weapons/RegisterWeapons.h"
#include "battle/weapons/Targeting.h"
#include "battle/weapons/WeaponController.h"
#include "client/game/AvatarItem.h"
#include "client/game/BaseWeapon.h"
#include "database/StaticDb.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/ObjectTemplate.h"
#include "model/operations/catalog/GameServerOperations.h"
#include "tests/support/game/GameFixture.h"

namespace RcWeaponsTest {

namespace Op = MMO::Common::Operations;
namespace SD = MMO::DbProxy::StaticData;
using LevelObjects::WeaponController;
using MMO::Client::Vantor::Weapon::BaseWeapon;
using MMO::Common::Events::EWeaponState;
using Oradun::Engine::Quaternion;
using Oradun::Engine::SceneObject;
using Oradun::Engine::Vector3;

// Our rows: a ray bullet of range 100 (speed 100, life 1 s) and weapons on it.
inline constexpr int32_t kRayBullet = 900100;
inline constexpr int32_t kRay = 900101;         // cooldown 0.5 s, reload 2 s, clip 30
inline constexpr int32_t kRay5 = 900102;        // 5 rays an attack
inline constexpr int32_t kDelay = 900103;       // shoot delay 0.5 s
inline constexpr int32_t kDelay1 = 900104;      // shoot delay 1.0 s
inline constexpr int32_t kPassive = 900105;     // weapon type PASSIVE
inline constexpr int32_t kPerBullet = 900106;   // may fire while reloading
inline constexpr int32_t kConsumable = 900107;  // a consumable grenade

// Layers 0, 8, 17, 18, 31.
inline constexpr int32_t kShotMask = int32_t(0x80060101u);

inline void AddRows() {
    auto& db = MMO::DbProxy::StaticDb::Instance();
    auto b = std::make_shared<SD::bullet>();
    b->id = Zoz2Od::MakeInt(kRayBullet);
    b->speed = Zoz2Od::MakeFloat(100.0f);
    b->life_time = Zoz2Od::MakeFloat(1.0f);
    b->bullet_type_id = Zoz2Od::MakeInt(3);
    db.bullet->Set(kRayBullet, b);
    struct Row {
        int32_t id;
        int32_t rays = 1;
        float delay = 0.0f;
        int32_t type = 1;
        int32_t perBullet = 0;
        int32_t consumable = 0;
    };
    for (const Row& r :
         {Row{kRay}, Row{kRay5, 5}, Row{kDelay, 1, 0.5f}, Row{kDelay1, 1, 1.0f}, Row{kPassive, 1, 0.0f, 4},
          Row{kPerBullet, 1, 0.0f, 1, 1}, Row{kConsumable, 1, 0.0f, 1, 0, 1}}) {
        auto w = std::make_shared<SD::weapon>();
        w->id = Zoz2Od::MakeInt(r.id);
        w->cooldown = Zoz2Od::MakeFloat(0.5f);
        w->reload_time = Zoz2Od::MakeFloat(2.0f);
        w->bullets_count = Zoz2Od::MakeInt(30);
        w->bullets_per_attack = Zoz2Od::MakeInt(1);
        w->rays_per_attack = Zoz2Od::MakeInt(r.rays);
        w->shoot_delay = Zoz2Od::MakeFloat(r.delay);
        w->weapon_type_id = Zoz2Od::MakeInt(r.type);
        w->is_reload_per_bullet = Zoz2Od::MakeInt(r.perBullet);
        w->is_consumable = Zoz2Od::MakeInt(r.consumable);
        w->scatter = Zoz2Od::MakeFloat(0.0f);
        w->scatter_in_move = Zoz2Od::MakeFloat(0.0f);
        w->bullet_id = Zoz2Od::MakeInt(kRayBullet);
        db.weapon->Set(r.id, w);
    }
}

// The battle-mode view: counts the HUD's hits.
class TestRules : public GameRules {
public:
    void OnLocalHit(int32_t chankId, const Oradun::Physics::RaycastHit&, const Vector3&) override {
        localHits.push_back(chankId);
    }
    std::vector<int32_t> localHits;
};

class TestListener : public LevelObjects::IHitAbsorbListener {
public:
    void OnHitRay(const Vector3& pos, const Vector3&) override { rays.push_back(pos); }
    void OnHitExplosion(const Vector3&, const Vector3&) override {}
    std::vector<Vector3> rays;
};

struct ControllerWorld {
    // ownId, enemyId: the item ids of the own avatar and the enemy (a test
    // game server's ids).
    explicit ControllerWorld(int32_t ownId = 10, int32_t enemyId = 20) : ownId(ownId), enemyId(enemyId) {
        AddRows();
        auto& types = w.scene.Types();
        LevelObjects::RegisterWeaponViews(types);
        LevelObjects::RegisterWeaponControllers(types);
        w.Template(
            R"({"name": "Fire", "components": [{"type": "ObjectInPool"}, {"type": "WeaponViewEffect"}]})");
        w.Template(R"({"name": "Charge", "components": [{"type": "ObjectInPool"}]})");
        w.Connect();
        w.Push(MMO::Common::Events::Sv2Cl_CreateOwnerActor(ownId, MMO::Common::Vec3{0, 0, 0}, 0.0f, nullptr));
        own = Avatar(ownId);
        Team(ownId, 2);
        w.Avatar(enemyId);
        Team(enemyId, 1);
        w.Avatar(21);
        Team(21, 2);
        w.Avatar(30);
        Team(30, 2);
        Avatar(30)->IsMine(true);
        auto& rulesObj = w.scene.CreateObject("Rules");
        rules = &rulesObj.AddComponent<TestRules>();
        ownView = Robot(own, {0, 0, 0}, 21);
        enemyView = Robot(Avatar(enemyId), {0, 0, 20});
        w.RunFor(0.125);
        rules->SetLocalPlayer(ownView);
        physics().SyncTransforms();
    }
    std::shared_ptr<MMO::Client::Vantor::AvatarItem> Avatar(int32_t id) {
        return std::dynamic_pointer_cast<MMO::Client::Vantor::AvatarItem>(
            w.Find(MMO::Common::Events::EItemType::Avatar, id));
    }
    void Team(int32_t id, int32_t team, int32_t revision = 1) {
        MMO::Common::ItemCustomProperties props;
        props.SetInt("team", team);
        w.Push(MMO::Common::Events::ItemProperties(0, id, revision, props));
    }
    // The own avatar's properties: team 2 and the active weapon slot.
    void OwnActiveSlot(int32_t slotId, int32_t revision = 2) {
        MMO::Common::ItemCustomProperties props;
        props.SetInt("team", 2);
        props.SetInt(MMO::Client::Vantor::AvatarItem::kActiveWeaponKey, slotId);
        w.Push(MMO::Common::Events::ItemProperties(0, ownId, revision, props));
    }
    Oradun::Physics::PhysicsScene& physics() { return w.t.ctx.Module<Oradun::Physics::PhysicsScene>(); }

    // A robot view at `at` with a body (chunk 2, 1 x 2 x 1 around y 1) and a
    // tower (chunk 1, 1 x 1 x 1 around y 2.5) on hitLayer.
    LevelObjects::ItemView* Robot(std::shared_ptr<MMO::Client::Vantor::AvatarItem> item, Vector3 at,
                                  int hitLayer = 18) {
        auto& root = w.scene.CreateObject("Robot" + std::to_string(item->Id()));
        root.GetTransform().SetPosition(at);
        auto& body = root.AddComponent<Oradun::Physics::Rigidbody>();
        body.SetIsKinematic(true);
        body.SetUseGravity(false);
        auto* view = &root.AddComponent<LevelObjects::ItemView>();
        view->AttachTo(item);
        Part(root, "Body", {0, 1, 0}, {1, 2, 1}, hitLayer, 2);
        Part(root, "Tower", {0, 2.5f, 0}, {1, 1, 1}, hitLayer, 1);
        return view;
    }
    SceneObject& Part(SceneObject& root, const std::string& name, Vector3 local, Vector3 size, int layer,
                      int chunk) {
        auto& part = w.scene.CreateObject(name, &root.GetTransform());
        part.SetLayer(layer);
        part.GetTransform().SetLocalPosition(local);
        if (chunk) part.AddComponent<LevelObjects::HitBox>().m_chunkType = chunk;
        part.AddComponent<Oradun::Physics::BoxCollider>().SetSize(size);
        return part;
    }
    // A free box of scenery (or any layer) centred at `at`.
    SceneObject& Box(Vector3 at, Vector3 size, int layer = 0) {
        auto& box = w.scene.CreateObject("Box");
        box.SetLayer(layer);
        box.GetTransform().SetPosition(at);
        box.AddComponent<Oradun::Physics::BoxCollider>().SetSize(size);
        physics().SyncTransforms();
        return box;
    }

    // A controller of weaponId from a template with these components (JSON
    // list), on a mount at (0, 1.5, 1) of the owner's view, looking along +z.
    WeaponController* Controller(int32_t weaponId, const std::string& components,
                                 LevelObjects::ItemView* owner = nullptr, int32_t slotId = 1,
                                 const std::string& children = "[]") {
        owner = owner ? owner : ownView;
        const std::string name = "Ctrl" + std::to_string(++made);
        w.Template(R"({"name": ")" + name + R"(", "components": )" + components + R"(, "children": )" +
                   children + "}");
        auto& mount = w.scene.CreateObject("Mount", &owner->GetTransform());
        mount.GetTransform().SetLocalPosition({0, 1.5f, 1});
        Oradun::Engine::InstantiateParams params;
        params.parent = &mount.GetTransform();
        SceneObject* obj = Oradun::Engine::Instantiate(w.scene, *w.store.LoadTemplate(name), params);
        auto* c = obj->GetComponent<WeaponController>();
        auto info = std::make_shared<MMO::Common::Inventory::ItemEquipmentSlotInfo>();
        info->m_weaponId = weaponId;
        info->m_params = MMO::Common::Inventory::ItemEquipmentWeaponParams{-1, 0};
        info->m_upgrades = MMO::Common::Inventory::ItemEquipmentSlotUpgrades{};
        auto weapon = std::make_shared<BaseWeapon>(info, *owner->BoundItem());
        weapons.push_back(weapon);
        c->Init(weapon, nullptr, owner, slotId);
        return c;
    }
    static std::string Ray(const std::string& extra = "") {
        return R"([{"type": "WeaponController", "fields": {"m_shootType": 0, "m_rayLayerMask": )" +
               std::to_string(kShotMask) + extra + "}}]";
    }

    template <class R>
    std::vector<R> Sent(Op::EType code) {
        std::vector<R> out;
        for (const auto& s : w.peer().sent)
            if (s.code == uint8_t(code)) out.push_back(*MMO::Common::OperationData::From<R>(s.body, 0));
        return out;
    }
    std::vector<Op::TryAttack::Request> Attacks() {
        return Sent<Op::TryAttack::Request>(Op::EType::TryAttack);
    }
    std::vector<Op::Cl2Sv_ChangeWeaponState::Request> States() {
        return Sent<Op::Cl2Sv_ChangeWeaponState::Request>(Op::EType::Cl2Sv_ChangeWeaponState);
    }
    // One frame of 1/8 s.
    void Frame() { w.RunFor(0.125); }
    float Now() { return w.t.ctx.Clock().Time(); }

    int32_t ownId, enemyId;
    RcGameAppTest::GameWorld w;
    std::shared_ptr<MMO::Client::Vantor::AvatarItem> own;
    TestRules* rules = nullptr;
    LevelObjects::ItemView* ownView = nullptr;
    LevelObjects::ItemView* enemyView = nullptr;
    std::vector<std::shared_ptr<BaseWeapon>> weapons;
    int made = 0;
};

}  // namespace RcWeaponsTest
