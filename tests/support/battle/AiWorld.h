/*
 * Builds the battle in a fixed order: content files and level first, then the templates and the
 * catalogue that names them, then the own robot and the game rules. A test adds bots or turrets
 * with Remote, plays the server's part with Decide and Team, and moves time on with Run in steps
 * of kFrame. What the AI sent comes back through Requests, and Folded turns it into a short text
 * to compare. Everything runs on the ViewWorld member v, which holds the scene that the raw
 * pointers lead into.
 */
#pragma once
// One client of a battle with the bots' AI: the walled yard's level with its
// navigation mesh, the own robot (id 10, team 2) and remote avatars whose
// template carries ForeignPlayer with a bot's or turret's AI, the bot's state
// graph from content/Ai/BotGraph.json and a ray weapon of our own rows. The
// requests the peer got are read back as records. Where the remote robot
// view does not (yet) hand properties to its AI, the world does it as the
// view would, once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/game/GameRules.h"
#include "battle/ai/AiControll.h"
#include "battle/ai/AiStates.h"
#include "battle/remote/ForeignPlayer.h"
#include "battle/tiles/TileLevel.h"
#include "battle/tiles/TileLevelFile.h"
#include "battle/weapons/RegisterWeapons.h"
#include "battle/weapons/WeaponController.h"
#include "client/game/BaseWeapon.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Transform.h"
#include "model/operations/catalog/GameServerOperations.h"
#include "tests/support/battle/ControllerWorld.h"
#include "tests/support/battle/ViewWorld.h"

namespace RcAiTest {

namespace Op = MMO::Common::Operations;
namespace Ev = MMO::Common::Events;
using EAiReqType = Op::Cl2Sv_AiRequest::EAiReqType;
using LevelObjects::WeaponController;
using Oradun::Engine::Vector3;

// A power of two is exact in binary floating point, so frame times add up without rounding: 16
// frames are exactly 1 s.
inline constexpr float kFrame = 1.0f / 16.0f;

// Cells of 10: floor x 10..50, z 10..30.
inline constexpr const char* kYard =
    "name Yard\n"
    "row # # # # # #\n"
    "row # . . . . #\n"
    "row # . . . . #\n"
    "row # # # # # #\n";

// The AI with a count of the view's hand-overs and the weapon the test gives.
template <class Base>
class Counted : public Base {
public:
    // Counts the call and then runs the real handler. Remote reads the count to learn whether the
    // view has already handed over the properties.
    void OnItemSetProperty() override {
        ++setCalls;
        Base::OnItemSetProperty();
    }
    // Null until Remote has created the weapon, so the AI has none during its first frames.
    WeaponController* FirstWeapon() const override { return weapon; }
    int setCalls = 0;
    WeaponController* weapon = nullptr;
};
using TestBot = Counted<LevelObjects::AiSimplePlayer>;
using TestTurret = Counted<LevelObjects::AiTurret>;

struct AiWorld {
    // Passed to the ViewWorld's constructor, so the types are registered before the templates
    // below name them.
    static void Types(Oradun::Engine::ComponentRegistry& types) {
        LevelObjects::ForeignPlayer::Register(types);
        // Only registered fields can be set from a template; the bot's graph and attack radius
        // come in this way.
        types.Register<TestBot>("TestBot",
                                {Oradun::Engine::Field("m_controller", &TestBot::m_controllerName),
                                 Oradun::Engine::Field("m_attackRadius", &TestBot::m_attackRadius)});
        types.Register<TestTurret>("TestTurret");
        Oradun::Engine::RegisterNavigationComponents(types);
        LevelObjects::RegisterWeaponControllers(types);
    }

    explicit AiWorld(bool turret = false) : v("0:1,1:1", Types) {
        RcWeaponsTest::AddRows();
        {
            // Copies the state graph into the world's own content folder, where the template's
            // name "Ai/BotGraph" is looked up. The directory is created first because an ofstream
            // does not create one.
            std::ifstream in(std::string(RC_CONTENT_DIR) + "/Ai/BotGraph.json");
            std::stringstream text;
            text << in.rdbuf();
            std::filesystem::create_directories(v.content.Path() / "Ai");
            std::ofstream(v.content.Path() / "Ai" / "BotGraph.json") << text.str();
        }
        level = &Battle::LoadTileLevel(v.w.scene, Battle::ParseTileLevel(kYard, "test"));
        // The mesh has to be loaded before Remote places an avatar and switches its agent on.
        v.w.t.ctx.Module<Oradun::Engine::NavScene>().Load(level->NavMesh());
        // Both variants use the name AiRemote, so the catalogue below serves either one. The
        // turret has no NavMeshAgent, which is why Remote checks for a missing agent.
        if (turret)
            v.w.Template(
                R"({"name": "AiRemote", "components": [{"type": "ForeignPlayer"}, {"type": "TestTurret"}]})");
        else
            v.w.Template(R"({"name": "AiRemote", "components": [{"type": "ForeignPlayer"},
                           {"type": "TestBot", "fields": {"m_controller": "Ai/BotGraph", "m_attackRadius": 30}},
                           {"type": "NavMeshAgent", "fields": {"stoppingDistance": 0.5}},
                           {"type": "AnimatorComponent"}]})");
        // A robot with a tower (the first aim bone) and a barrel (the second
        // body part), and the catalogue again with the AI's templates.
        std::string mounts;
        // Adds one child with a WeaponSlot for each slot of the loadout. Each piece starts with a
        // comma because it follows the Tower in the list of children; slot 2 becomes "Mount2" with
        // m_slotId 2.
        for (int32_t slot : v.loadout.slots)
            mounts += R"(, {"name": "Mount)" + std::to_string(slot) + R"(", "position": [0, 1.5, 0.5],
                          "components": [{"type": "WeaponSlot", "fields": {"m_slotId": )" +
                      std::to_string(slot) + "}}]}";
        v.w.Template(R"({"name": "AiRobo", "components": [{"type": "TankView", "fields": {
                          "m_aimBones": "Tower", "m_bodyView": "Body,Barrel", "m_body": "Body",
                          "m_bodyRenderer": "Body"}}],
                        "children": [{"name": "Body"}, {"name": "Tower", "position": [0, 2, 0],
                                      "children": [{"name": "Barrel"}]})" +
                     mounts + "]}");
        // The list is indexed by vehicle number, so empty names fill the places before the robot.
        // With vehicle 2 the list is "", "", "AiRobo".
        std::string vehicles;
        for (int32_t i = 0; i <= v.loadout.vehicle; ++i)
            vehicles += std::string(i ? "," : "") + (i == v.loadout.vehicle ? "\"AiRobo\"" : "\"\"");
        v.w.factory.Load(R"({"m_arObjects": [{"m_strName": "Player_Module", "m_prefab": "Own"},
                                             {"m_strName": "ForeignPlayer", "m_prefab": "AiRemote"},
                                             {"m_strName": "AiForeignPlayer", "m_prefab": "AiRemote"}],
                            "m_weaponInLevelView": "Ground", "m_vehicles": [)" +
                         vehicles + "]}");
        v.w.Template(
            R"({"name": "Ctrl", "components": [{"type": "WeaponController", "fields": {"m_shootType": 0}}]})");
        own = v.ArmedOwn();
        Team(10, 2);
        auto& rulesObj = v.w.scene.CreateObject("Rules");
        rules = &rulesObj.AddComponent<GameRules>();
        // The rules get one frame to start before they are given the local player.
        Run(kFrame);
        rules->SetLocalPlayer(v.ViewOf(*own));
    }

    // Sends the properties as the server's event would. A negative aiOwner leaves the key out
    // altogether instead of sending -1, so an avatar without an owner can be tested.
    void Team(int32_t id, int32_t team, int32_t revision = 1, int32_t aiOwner = -1) {
        MMO::Common::ItemCustomProperties props;
        props.SetInt("team", team);
        props.SetInt("move_speed", 8);
        if (aiOwner >= 0) props.SetInt("aiowner", aiOwner);
        v.w.Push(Ev::ItemProperties(0, id, revision, props));
    }
    // A remote avatar (bot or turret) at `at` of team 1 with its robot loaded.
    template <class Ai>
    Ai* Remote(int32_t id, Vector3 at, Ev::EAiType type, int32_t aiOwner = -1) {
        // Creates the avatar through the server's event, then places it, lets its AI start, equips
        // it and gives it team 1 and a weapon. Returns null after a failed expectation, because
        // the ASSERT macros of GoogleTest can only be used in functions that return void.
        v.w.Avatar(id, type);
        auto avatar = v.Avatar(id);
        auto* obj = v.w.ObjectOf(*avatar);
        EXPECT_NE(obj, nullptr);
        if (!obj) return nullptr;
        auto* agent = obj->GetComponent<Oradun::Engine::NavMeshAgent>();
        // The agent is off while the object is moved, so it resumes from the new place. The
        // avatar's own position gets the same value to keep model and scene in agreement.
        if (agent) agent->SetEnabled(false);
        obj->GetTransform().SetPosition(at);
        avatar->Position = {at.x, at.y, at.z};
        if (agent) agent->SetEnabled(true);
        // Replaced on each call, so after several calls the member view belongs to the last
        // avatar.
        view = obj->GetComponent<LevelObjects::ForeignPlayer>();
        EXPECT_NE(view, nullptr);
        if (!view) return nullptr;
        // The same value as the move_speed that Team sends.
        view->MoveSpeed = 8.0f;
        Run(kFrame);  // the AI starts
        auto* ai = obj->GetComponent<Ai>();
        EXPECT_NE(ai, nullptr);
        if (!ai) return nullptr;
        avatar->InitEquip(v.Equipment());
        // The equipment may already have brought the view up, so the change is made only when
        // there is none.
        if (!view->View()) view->ChangeView();
        Run(kFrame);
        Team(id, 1, 1, aiOwner);
        // Comes after Team, so the properties are there to be read, and is skipped if the view has
        // already called it. The AI has therefore had at least one hand-over when Remote returns.
        if (ai->setCalls == 0) ai->OnItemSetProperty();
        ai->weapon = Weapon(*view);
        return ai;
    }
    // Creates a controller under the owner and arms it with the test's ray weapon. The owner must
    // already be bound to an item, since the weapon is built on that item.
    WeaponController* Weapon(LevelObjects::ItemView& owner) {
        Oradun::Engine::InstantiateParams params;
        params.parent = &owner.GetTransform();
        auto* obj = Oradun::Engine::Instantiate(v.w.scene, *v.w.store.LoadTemplate("Ctrl"), params);
        obj->GetTransform().SetLocalPosition({0, 1.5f, 0.5f});
        auto* c = obj->GetComponent<WeaponController>();
        auto info = std::make_shared<MMO::Common::Inventory::ItemEquipmentSlotInfo>();
        info->m_weaponId = RcWeaponsTest::kRay;
        info->m_params = MMO::Common::Inventory::ItemEquipmentWeaponParams{-1, 0};
        info->m_upgrades = MMO::Common::Inventory::ItemEquipmentSlotUpgrades{};
        // Kept for the life of the world, so a test can also reach the weapon behind a controller.
        weapons.push_back(
            std::make_shared<MMO::Client::Vantor::Weapon::BaseWeapon>(info, *owner.BoundItem()));
        c->Init(weapons.back(), nullptr, &owner, 1);
        return c;
    }
    void Run(double seconds) { v.w.t.ctx.Loop().RunFor(seconds, kFrame); }
    Oradun::Engine::Transform& OwnTr() { return v.ViewOf(*own)->GetTransform(); }

    // Decodes the AI requests among everything the peer has sent since the start, oldest first.
    // Nothing is consumed, so a later call returns the earlier requests again.
    std::vector<Op::Cl2Sv_AiRequest::Request> Requests() {
        std::vector<Op::Cl2Sv_AiRequest::Request> out;
        for (const auto& s : v.w.peer().sent)
            if (s.code == uint8_t(Op::EType::Cl2Sv_AiRequest))
                out.push_back(*MMO::Common::OperationData::From<Op::Cl2Sv_AiRequest::Request>(s.body, 0));
        return out;
    }
    void Decide(const Ev::Sv2Cl_AiChangeState& e) { v.w.Push(e); }

    RcBattleViewsTest::ViewWorld v;
    Battle::TileLevel* level = nullptr;
    std::shared_ptr<MMO::Client::Vantor::AvatarItem> own;
    GameRules* rules = nullptr;
    LevelObjects::ForeignPlayer* view = nullptr;
    std::vector<std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon>> weapons;
};

// The request types in order with runs of one type folded into one.
inline std::string Folded(const std::vector<Op::Cl2Sv_AiRequest::Request>& requests) {
    std::string out;
    // Stands for no request yet, so the first one is written out.
    int last = -1;
    for (const auto& r : requests) {
        if (r.m_type == last) continue;
        last = r.m_type;
        if (!out.empty()) out += ' ';
        out += std::string(EnumName(EAiReqType(r.m_type)));
        if (r.m_type == uint8_t(EAiReqType::eNEW_TARGET)) out += "(" + std::to_string(r.m_targetItemId) + ")";
    }
    return out;
}

}  // namespace RcAiTest
