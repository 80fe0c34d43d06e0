/*
 * Builds a battle scene from JSON templates and lets a test read back what the views did to each
 * other. The world registers the component types, then the templates, then the prefab table and
 * the inventory factory, and connects last, so an avatar that spawns afterwards finds all of them
 * ready. Initialising an avatar's equipment fires the event its view listens to; the view then
 * reloads its robot, and the inventory gets the new visual and hangs controllers on its mounts.
 * The doubles along this path only count or record, and the raw pointers they keep belong to the
 * scene.
 */
#pragma once
// A battle over the test peer whose avatar, pickup, robot and interactor
// templates carry the battle's views: an avatar view that reloads its robot
// when the equipment arrives (as the local and remote robot views do), a
// battle inventory that records the visuals it is handed and puts stand-in
// controllers on their mounts, a movement that records its fly values, and
// a shield weapon view.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/views/InteractorViews.h"
#include "battle/views/ItemView.h"
#include "battle/views/RegisterViews.h"
#include "battle/views/TankView.h"
#include "battle/views/Weapon.h"
#include "client/game/AvatarItem.h"
#include "client/game/ItemsInventory.h"
#include "database/StaticDb.h"
#include "engine/animation/AnimatorComponent.h"
#include "tests/support/assets/LoadedViews.h"
#include "tests/support/game/GameFixture.h"
#include "tests/support/services/TempFolder.h"

namespace RcBattleViewsTest {

using LevelObjects::IMovementController;
using LevelObjects::TankView;
using MMO::Client::Vantor::AvatarItem;
namespace Inv = MMO::Common::Inventory;

class TestMovement : public IMovementController {
public:
    bool FlyMode() const override { return fly; }
    void SetFlyMode(bool on) override { fly = on; }
    float FlyPower() const override { return power; }
    // Keeps the latest value for FlyPower and appends each write, repeats included, so a test can
    // check the whole course of a flight and not only its end.
    void SetFlyPower(float p) override {
        power = p;
        powers.push_back(p);
    }
    bool fly = false;
    // Starts below zero, so a power that was never set can be told from one set to 0.
    float power = -1.0f;
    std::vector<float> powers;
};

class TestAvatarView : public LevelObjects::ItemView, public LevelObjects::PickUpHolder {
public:
    // Filled from the template field of the same name: the Own template leaves it at 0 unless a
    // test passes other components, the Foreign one sets 2.
    float m_destroyDelay = 0.0f;
    int endGames = 0;
    int attaches = 0, detaches = 0;
    std::vector<TankView*> changed;
    TestMovement movement;

    float DestroyDelay() const override { return m_destroyDelay; }
    void OnEndGame() override { ++endGames; }
    IMovementController* MovementCtrl() override { return &movement; }
    // Subscribes only when the bound item is an avatar; for another item the attach is counted and
    // no robot is loaded from here.
    void OnAttachItem() override {
        ++attaches;
        if (auto* avatar = dynamic_cast<AvatarItem*>(BoundItem().get()))
            m_equip = avatar->onEquipInited.AddListener([this] { ChangeView(); });
    }
    // The listener captures this view, so the subscription is dropped on detach; otherwise
    // equipment arriving later would still change a view that no longer shows the item.
    void OnDetachItem() override {
        ++detaches;
        m_equip.Reset();
    }
    // Stores addresses without owning them. Once a robot has been replaced its entry is good for
    // comparing, not for dereferencing.
    void OnViewChanged(TankView& view) override { changed.push_back(&view); }

private:
    Oradun::Engine::Subscription m_equip;
};

// A weapon view that the shield interactor starts and stops.
class TestShieldView : public Oradun::Engine::Component, public LevelObjects::IInteractorWeaponView {
public:
    TestShieldView() : Component(0, Oradun::Engine::kPassNone) {}
    void OnStartInteractor() override { ++starts; }
    void OnEndInteractor() override { ++ends; }
    // Counted apart, so an interactor that is still running shows starts one ahead of ends, and a
    // doubled start or end shows up too.
    int starts = 0, ends = 0;
};

class TestBattleInventory : public MMO::Client::Vantor::Items::Inventory,
                            public LevelObjects::IBattleInventory {
public:
    using Items = MMO::Client::Vantor::Items::Inventory;
    explicit TestBattleInventory(AvatarItem& owner) : Items(owner) {}

    // Records the visual even when it is null, then rebuilds the controllers from the slots. The
    // view must be a TestAvatarView, since the cast below is unchecked.
    void OnChangeItemView(LevelObjects::ItemView& view) override {
        TankView* visual = view.View();
        visuals.push_back(visual);
        // Captures the order of the two notifications: for the first robot, 0 means the inventory
        // was told before OnViewChanged and 1 means after it.
        viewChangesSeen.push_back(int(static_cast<TestAvatarView&>(view).changed.size()));
        // Cleared before the null check, so that losing the robot also empties both maps and
        // ControllerOf stops returning controllers that hung on the old one.
        controllers.clear();
        weaponsSeen.clear();
        if (!visual) return;
        for (const auto& [slotId, slot] : Slots()) {
            auto own = std::dynamic_pointer_cast<MMO::Client::Vantor::Items::InventorySlot>(slot);
            auto* mount = visual->GetWeaponSlot(slotId);
            // Passes over a slot of another type, a slot without a weapon (the third one of
            // Equipment) and a slot the robot has no mount for; such ids get no entry in either
            // map.
            if (!own || !own->Weapon() || !mount) continue;
            weaponsSeen[slotId] = own->Weapon()->Id();
            auto& scene = view.GetScene();
            // Parented to the mount, so the controller moves with the robot and goes when the
            // robot's objects are destroyed.
            auto& holder =
                scene.CreateObject("Controller", &ResourceManagment::ViewObject(*mount).GetTransform());
            auto& c = holder.AddComponent<RcTest::WeaponController>();
            c.Init(own->Weapon(), mount, &view, slotId);
            controllers[slotId] = &c;
        }
    }
    void OnDestroy() override { ++destroys; }
    // Gives null for a slot that was skipped or is unknown, and for every slot while there is no
    // robot.
    ResourceManagment::IWeaponController* ControllerOf(int32_t slotId) const override {
        auto it = controllers.find(slotId);
        return it == controllers.end() ? nullptr : it->second;
    }

    std::vector<TankView*> visuals;
    // How many OnViewChanged calls the view had heard when this ran.
    std::vector<int> viewChangesSeen;
    std::map<int32_t, int32_t> weaponsSeen;
    std::map<int32_t, RcTest::WeaponController*> controllers;
    int destroys = 0;
};

// A robot id with at least three mounts and its mount ids; two weapon ids.
struct Loadout {
    Loadout() {
        const auto& db = MMO::DbProxy::StaticDb::Instance();
        // Ordered by vehicle id, so the choice below is the lowest id that qualifies: with 2
        // mounts on vehicle 3, 4 on vehicle 5 and 3 on vehicle 7, vehicle 5 is taken with all 4 of
        // its mounts.
        std::map<int32_t, std::vector<int32_t>> byVehicle;
        for (const auto& [id, row] : *db.vehicle_slots)
            if (row && row->vehicle_id) byVehicle[row->vehicle_id->Value()].push_back(int32_t(id));
        for (const auto& [v, ids] : byVehicle)
            if (ids.size() >= 3) {
                vehicle = v;
                slots = ids;
                break;
            }
        // The first two entries of the weapon table, whichever they are, so the table needs at
        // least two rows.
        weaponA = int32_t(db.weapon->EntryAt(0).first);
        weaponB = int32_t(db.weapon->EntryAt(1).first);
    }
    int32_t vehicle = -1;
    std::vector<int32_t> slots;
    int32_t weaponA = 0, weaponB = 0;
};

// Each layer has a single state, which is also its default, so what the views do to the animator
// shows in the parameters. SpeedMult_f starts at 0.5, so a write of either 0 or 1 is visible.
inline constexpr const char* kGraph = R"({
  "parameters": [{"name": "Speed_f", "type": "Float", "default": 0},
                 {"name": "Death", "type": "Bool", "default": false},
                 {"name": "Fly_b", "type": "Bool", "default": false},
                 {"name": "Grounded_b", "type": "Bool", "default": true},
                 {"name": "SpeedMult_f", "type": "Float", "default": 0.5}],
  "layers": [{"name": "Base", "weight": 1, "defaultState": "Idle", "states": [{"name": "Idle"}]},
             {"name": "Upper", "weight": 1, "defaultState": "Aim", "states": [{"name": "Aim"}]}]
})";

// Interactor ids of the catalogue.
inline constexpr int kJump = 1, kSpeed = 2, kShield = 3;

struct ViewWorld {
    // ownComponents: the own avatar template's components (JSON), with
    // extraTypes registering their types first.
    explicit ViewWorld(std::string flyCurve = "0:1,1:1",
                       std::function<void(Oradun::Engine::ComponentRegistry&)> extraTypes = {},
                       std::string ownComponents = R"([{"type": "TestAvatarView"}])") {
        { std::ofstream(content.Path() / "RoboGraph.json") << kGraph; }
        // The Robo template names RoboGraph as its animator controller, which is the file just
        // written to this folder.
        w.store.SetContentRoot(content.Path());
        auto& types = w.scene.Types();
        LevelObjects::RegisterItemViews(types);
        types.Register<TestAvatarView>(
            "TestAvatarView", {Oradun::Engine::Field("m_destroyDelay", &TestAvatarView::m_destroyDelay)});
        types.Register<RcTest::WeaponSlot>(
            "WeaponSlot", {Oradun::Engine::Field("m_slotId", &RcTest::WeaponSlot::m_slotId)});
        Oradun::Engine::RegisterAnimationComponents(types);
        // Runs before the Own template is added, as ownComponents may name these types. The
        // default is an empty function, and calling that would throw.
        if (extraTypes) extraTypes(types);
        w.Template(R"({"name": "Own", "components": )" + ownComponents + "}");
        w.Template(
            R"({"name": "Foreign", "components": [{"type": "TestAvatarView", "fields": {"m_destroyDelay": 2}}]})");
        w.Template(
            R"({"name": "Ground", "components": [{"type": "Weapon", "fields": {"m_pivot": "Pivot", "m_effect": "Glow"}}],
                      "children": [{"name": "Pivot"}, {"name": "Glow"}]})");
        std::string mounts;
        // Each mount opens with a comma because the text is appended after the last fixed child of
        // Robo. Slot id 7 adds a child Mount7 whose m_slotId is 7, which is how GetWeaponSlot's
        // ids and the table's ids agree.
        for (size_t i = 0; i < loadout.slots.size(); ++i)
            mounts += R"(, {"name": "Mount)" + std::to_string(loadout.slots[i]) +
                      R"(", "components": [{"type": "WeaponSlot", "fields": {"m_slotId": )" +
                      std::to_string(loadout.slots[i]) + "}}]}";
        // NoFoot matches no child, so the foot list holds one bone that exists and one that
        // doesn't.
        w.Template(R"({"name": "Robo", "components": [{"type": "TankView", "fields": {
                        "m_effectBone": "Center", "m_footBones": "FootL,NoFoot", "m_deathEffect": "Boom",
                        "m_animatorController": "RoboGraph", "m_bodyView": "Body", "m_hitBoxes": "Box",
                        "m_body": "Body", "m_bodyRenderer": "Body"}}],
                      "children": [{"name": "Rig", "components": [{"type": "AnimatorComponent"}]},
                                   {"name": "Center", "position": [0, 1.5, 0.25]},
                                   {"name": "Body", "children": [{"name": "Box"}]},
                                   {"name": "Legs", "children": [{"name": "FootL", "position": [-0.5, 0, 0]}]})" +
                   mounts + "]}");
        w.Template(R"({"name": "Boom"})");
        w.Template(R"({"name": "FootFx"})");
        w.Template(R"({"name": "Spark", "components": [{"type": "ObjectInPool"}]})");
        // flyCurve is pasted into a JSON string as it is, so it must not contain quotes or
        // backslashes.
        w.Template(R"({"name": "Jump", "components": [{"type": "InteractorJump", "fields": {
                        "m_effect": "Spark", "m_flyCurve": ")" +
                   flyCurve + R"("}}]})");
        w.Template(
            R"({"name": "Speed", "components": [{"type": "InteractorModuleMoveSpeed", "fields": {"m_footEffectPref": "FootFx"}}]})");
        w.Template(R"({"name": "Shield", "components": [{"type": "ShieldInteractorView"}]})");
        std::string vehicles;
        // The list is indexed by vehicle id, so blanks fill the places below the chosen one:
        // vehicle 2 gives "", "", "Robo". The interactor list likewise starts with a blank so that
        // kJump, kSpeed and kShield are its indexes.
        for (int32_t i = 0; i <= loadout.vehicle; ++i)
            vehicles += std::string(i ? "," : "") + (i == loadout.vehicle ? "\"Robo\"" : "\"\"");
        w.factory.Load(R"({"m_arObjects": [{"m_strName": "Player_Module", "m_prefab": "Own"},
                                           {"m_strName": "ForeignPlayer", "m_prefab": "Foreign"},
                                           {"m_strName": "AiForeignPlayer", "m_prefab": "Foreign"}],
                          "m_weaponInLevelView": "Ground",
                          "m_interactors": ["", "Jump", "Speed", "Shield"],
                          "m_vehicles": [)" +
                       vehicles + "]}");
        w.game.SetInventoryFactory([this](AvatarItem& owner) {
            auto inv = std::make_shared<TestBattleInventory>(owner);
            // The shared pointer kept here lets a test read an inventory's counters after its
            // avatar has let go of it.
            inventories.push_back(inv);
            return inv;
        });
        w.Connect();
    }

    // The equipment of an avatar: weaponA in the first mount, weaponB in the
    // second, the third empty.
    Inv::ItemVehicleStorageInitData Equipment(int32_t secondWeapon = -1, int32_t skin = -1) const {
        // Needs a loadout with a vehicle, as slots 0 to 2 are indexed unchecked. A negative
        // secondWeapon selects weaponB, while skin is passed on unchanged, -1 included.
        Inv::ItemVehicleStorageInitData equip;
        equip.m_vehicle = std::make_shared<Inv::SItemInfo>();
        equip.m_vehicle->m_id = 1;
        equip.m_vehicle->m_vehicleId = loadout.vehicle;
        equip.m_vehicle->m_skinId = skin;
        equip.m_slots.emplace();
        auto slot = [](int32_t weapon) {
            auto info = std::make_shared<Inv::ItemEquipmentSlotInfo>();
            info->m_weaponId = weapon;
            info->m_params = Inv::ItemEquipmentWeaponParams{10, 20};
            info->m_upgrades = Inv::ItemEquipmentSlotUpgrades{};
            return info;
        };
        equip.m_slots->Set(loadout.slots[0], slot(loadout.weaponA));
        equip.m_slots->Set(loadout.slots[1], slot(secondWeapon < 0 ? loadout.weaponB : secondWeapon));
        // The third mount is present with a null entry, which differs from the further mounts of
        // the vehicle, which get no entry at all.
        equip.m_slots->Set(loadout.slots[2], nullptr);
        return equip;
    }
    std::shared_ptr<AvatarItem> Avatar(int32_t id) {
        return std::dynamic_pointer_cast<AvatarItem>(w.Find(MMO::Common::Events::EItemType::Avatar, id));
    }
    // Null when the item has no scene object, or when its object carries no TestAvatarView, as can
    // happen with custom ownComponents.
    TestAvatarView* ViewOf(const MMO::Client::Vantor::Item& item) {
        auto* obj = w.ObjectOf(item);
        return obj ? obj->GetComponent<TestAvatarView>() : nullptr;
    }
    TestBattleInventory* InventoryOf(const AvatarItem& avatar) {
        return dynamic_cast<TestBattleInventory*>(avatar.Inventory().get());
    }
    // The own avatar (id 10) with its equipment and its robot loaded.
    std::shared_ptr<AvatarItem> ArmedOwn() {
        w.OwnAvatar();
        auto own = Avatar(10);
        // Triggers onEquipInited, and through it the view's ChangeView; the frame that follows
        // lets the robot load before the avatar is returned.
        own->InitEquip(Equipment());
        Frame();
        return own;
    }
    // An eighth of a second is exact in binary, so repeated frames add up without rounding: 8 of
    // them make 1 s.
    void Frame() { w.RunFor(0.125); }

    // Declared first because the constructor builds the mounts and the vehicle list from it. The
    // folder comes before w and so outlives the store that reads from it.
    Loadout loadout;
    Tests::TempFolder content;
    RcGameAppTest::GameWorld w;
    std::vector<std::shared_ptr<TestBattleInventory>> inventories;
};

}  // namespace RcBattleViewsTest
