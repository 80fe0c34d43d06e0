/*
 * Drives the view of another player's avatar with server events and checks what reaches its label,
 * its AI, its movement and its visual. RemoteWorld builds avatar 20 and pushes the events; the
 * recording doubles keep what the view asked of them. The order matters: the label is made when
 * the properties arrive, looks are ignored before that, and state changes other than Hide need the
 * visual made by InitEquip. Most tests therefore send the properties first and then the event they
 * are about.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/remote/ForeignPlayer.h"
#include "client/game/AvatarItem.h"
#include "client/game/ItemsInventory.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "model/events/ItemEvents.h"
#include "tests/support/battle/ViewWorld.h"

using namespace LevelObjects;
using MMO::Common::Events::EItemStates;
using Oradun::Engine::Vector3;
namespace Ev = MMO::Common::Events;

namespace {

// Records what the view asks of its label.
class RecordingLable : public IObjectLable {
public:
    void SetAnchore(Oradun::Engine::Transform* a) override { anchore = a; }
    void SetNames(const std::string& n, const std::string& far) override { name = n, farName = far; }
    void SetLevel(int l) override { level = l; }
    void SetIsEnemy(bool e) override { enemy = e; }
    void InitForSquad(const std::string& n) override { squad = n; }
    void SetHpProgress(float p) override { hp = p; }
    void OnDeath() override { calls.push_back("death"); }
    void OnIdle() override { calls.push_back("idle"); }
    void OnShowEmoji(const std::string& e) override { calls.push_back("emoji:" + e); }
    void SetActive(bool a) override { calls.push_back(a ? "on" : "off"); }

    Oradun::Engine::Transform* anchore = nullptr;
    // The marker text tells a name that was never set from one set to an empty string; the -1 of
    // level and hp does the same for the figures.
    std::string name = "<unset>", farName = "<unset>", squad;
    int level = -1;
    bool enemy = false;
    float hp = -1.0f;
    // Deaths, idles, emojis and switches on or off share one list, so a test can check their
    // order. The other setters just keep their last value.
    std::vector<std::string> calls;
};

// An AI that claims every look.
class ClaimingAi : public ForeignPlayerAi {
public:
    // Returning true means the AI has taken the look, and the movement must then not get it.
    bool RequestLoock(const Vector3& p) override {
        looks.push_back(p);
        return true;
    }
    void OnItemSetProperty() override { ++sets; }
    void OnItemPropertyChanged(const std::string& n, const MMO::Common::PropertyValue&) override {
        changed.push_back(n);
    }
    std::vector<Vector3> looks;
    int sets = 0;
    std::vector<std::string> changed;
};

// A battle inventory without controllers.
class PlainInventory : public MMO::Client::Vantor::Items::Inventory, public IBattleInventory {
public:
    explicit PlainInventory(MMO::Client::Vantor::AvatarItem& owner) : Inventory(owner) {}
    void OnChangeItemView(ItemView&) override { ++reloads; }
    void OnDestroy() override {}
    ResourceManagment::IWeaponController* ControllerOf(int32_t) const override { return nullptr; }
    // Counts the view changes the inventory is told of, which shows that the view reached it
    // through IBattleInventory.
    int reloads = 0;
};

// The remote avatar 20 on a ForeignPlayer, with its properties and robot.
struct RemoteWorld {
    // With withVisual false the avatar never gets its equipment, so View() stays null and the
    // states can be tested without a robot.
    explicit RemoteWorld(Ev::EAiType ai = Ev::EAiType::None, bool withVisual = true)
        : v("0:1,1:1", [](Oradun::Engine::ComponentRegistry& t) { ForeignPlayer::Register(t); }) {
        v.w.Template(R"({"name": "Remote", "components": [{"type": "ForeignPlayer"}],
                         "children": [{"name": "LableAnchore"}]})");
        std::string vehicles;
        // Puts "Robo" at the index of the loadout's vehicle and empty names before it. For vehicle
        // 2 the list is "", "", "Robo".
        for (int32_t i = 0; i <= v.loadout.vehicle; ++i)
            vehicles += std::string(i ? "," : "") + (i == v.loadout.vehicle ? "\"Robo\"" : "\"\"");
        v.w.factory.Load(R"({"m_arObjects": [{"m_strName": "ForeignPlayer", "m_prefab": "Remote"},
                                             {"m_strName": "AiForeignPlayer", "m_prefab": "Remote"}],
                            "m_vehicles": [)" +
                         vehicles + "]}");
        // Set before the avatar is made, so that its inventory is a PlainInventory, as the first
        // test expects.
        v.w.game.SetInventoryFactory(
            [](MMO::Client::Vantor::AvatarItem& owner) { return std::make_shared<PlainInventory>(owner); });
        v.w.Avatar(20, ai);
        // The view is made during the frame; looked up any earlier, the object of the item might
        // not exist yet.
        v.Frame();
        remote = v.Avatar(20);
        view = v.w.ObjectOf(*remote)->GetComponent<ForeignPlayer>();
        view->m_lableAnchore = view->GetTransform().Find("LableAnchore");
        // Has to be in place before Properties, since that is when the view asks for its label.
        // The lambda holds this, so a RemoteWorld must not be copied or moved.
        view->m_lablePref = [this] {
            lable = std::make_shared<RecordingLable>();
            return lable;
        };
        if (withVisual) {
            remote->InitEquip(v.Equipment());
            v.Frame();
        }
    }
    // The speed of 8 arrives as it is, while damage_mult is in percent: 150 becomes a factor of
    // 1.5.
    void Properties(const std::string& name, int hp, int hpMax) {
        MMO::Common::ItemCustomProperties props;
        props.SetInt("team", 2);
        props.SetString("name", name);
        props.SetInt("hp", hp);
        props.SetInt("hp.max", hpMax);
        props.SetInt("move_speed", 8);
        props.SetInt("damage_mult", 150);
        v.w.Push(Ev::ItemProperties(0, 20, 1, props));
    }
    // The new state comes first. The old one is passed on as given, so the caller has to keep the
    // chain of states right.
    void State(EItemStates now, EItemStates old) {
        v.w.Push(Ev::ItemChangeState(20, uint8_t(Ev::EItemType::Avatar), int32_t(now), int32_t(old)));
    }

    RcBattleViewsTest::ViewWorld v;
    std::shared_ptr<MMO::Client::Vantor::AvatarItem> remote;
    ForeignPlayer* view = nullptr;
    std::shared_ptr<RecordingLable> lable;
};

TEST(ForeignPlayer, PropertiesMakeTheLableAndSetTheFigures) {
    RemoteWorld r;
    r.Properties("Bob", 50, 200);
    EXPECT_TRUE(r.view->m_bInited);
    ASSERT_TRUE(r.lable);
    EXPECT_EQ(r.lable->anchore, r.view->m_lableAnchore);
    EXPECT_EQ(r.lable->name, "Bob");
    EXPECT_EQ(r.lable->farName, "Bob");
    EXPECT_GE(r.lable->level, 0);
    // 50 of 200 hit points.
    EXPECT_FLOAT_EQ(r.lable->hp, 0.25f);
    EXPECT_FLOAT_EQ(r.view->MoveSpeed, 8.0f);
    EXPECT_FLOAT_EQ(r.view->DamageMult, 1.5f);
    EXPECT_FALSE(dynamic_cast<AiForeignMovement*>(r.view->m_movement.get()));
    auto* inventory = dynamic_cast<PlainInventory*>(r.remote->Inventory().get());
    ASSERT_TRUE(inventory);
    EXPECT_GE(inventory->reloads, 1);

    MMO::Common::ItemCustomProperties changed;
    changed.SetInt("hp", 100);
    // Sends hp alone. 100 against the 200 from before gives 0.5, so the view must keep hp.max from
    // the first event.
    r.v.w.Push(Ev::ItemPropertiesChanged(0, 20, 2, changed));
    EXPECT_FLOAT_EQ(r.lable->hp, 0.5f);
}

TEST(ForeignPlayer, ABotGetsTheBotMovementAndItsAiTakesPropertiesAndLooks) {
    RemoteWorld r(Ev::EAiType::SimplePlayer);
    ClaimingAi ai;
    r.view->SetAiCalls(&ai);
    r.Properties("", 10, 10);
    EXPECT_TRUE(dynamic_cast<AiForeignMovement*>(r.view->m_movement.get()));
    EXPECT_EQ(ai.sets, 1);
    MMO::Common::ItemCustomProperties changed;
    changed.SetInt("npcid", 3);
    r.v.w.Push(Ev::ItemPropertiesChanged(0, 20, 2, changed));
    // A single change goes to the AI by name, while the full set of properties was counted in
    // sets.
    EXPECT_EQ(ai.changed, std::vector<std::string>{"npcid"});

    const Vector3 before = r.view->m_movement->RequestedLook();
    r.v.w.Push(Ev::ItemLookToPoint(uint8_t(Ev::EItemType::Avatar), 20, 7.0f, 1.0f, 9.0f));
    ASSERT_EQ(ai.looks.size(), 1u);
    EXPECT_EQ(ai.looks[0], (Vector3{7.0f, 1.0f, 9.0f}));
    // The AI claimed the look, so the movement still holds its former one.
    EXPECT_EQ(r.view->m_movement->RequestedLook(), before);

    // Without the AI the movement takes the look.
    r.view->SetAiCalls(nullptr);
    r.v.w.Push(Ev::ItemLookToPoint(uint8_t(Ev::EItemType::Avatar), 20, 5.0f, 1.0f, 3.0f));
    EXPECT_EQ(r.view->m_movement->RequestedLook(), (Vector3{5.0f, 1.0f, 3.0f}));
}

TEST(ForeignPlayer, LooksBeforeThePropertiesAreIgnored) {
    RemoteWorld r;
    ClaimingAi ai;
    r.view->SetAiCalls(&ai);
    // No properties have been sent, so the look is dropped before even a registered AI is asked.
    r.v.w.Push(Ev::ItemLookToPoint(uint8_t(Ev::EItemType::Avatar), 20, 7.0f, 1.0f, 9.0f));
    EXPECT_TRUE(ai.looks.empty());
}

TEST(ForeignPlayer, ReplaysTheServerMoves) {
    RemoteWorld r;
    r.Properties("Bob", 10, 10);
    const Vector3 start = r.view->GetTransform().Position();
    // Steps of 0.1 s along +x, as another client's moves arrive.
    Vector3 at{3.0f, 0.0f, 4.0f};
    for (int i = 0; i < 10; ++i) {
        at.x += 0.5f;
        // Each move claims to last 0.1 s but 0.125 s pass before the next. Ten steps of 0.5 take x
        // from 3 to 8, and the extra second below lets the replay finish.
        r.v.w.Push(Ev::ItemMoved(20, MMO::Common::Vec3(at.x, at.y, at.z), 90.0f, 0.1f));
        r.v.w.RunFor(0.125);
    }
    r.v.w.RunFor(1.0);
    const Vector3 end = r.view->GetTransform().Position();
    EXPECT_GT(end.x, start.x + 4.0f);
    EXPECT_NEAR(end.x, at.x, 0.5f);
    EXPECT_NEAR(end.z, at.z, 0.5f);
}

TEST(ForeignPlayer, TeleportPlacesTheViewAQuarterAboveTheItem) {
    RemoteWorld r;
    r.Properties("Bob", 10, 10);
    r.v.w.Push(Ev::ItemTeleport(uint8_t(Ev::EItemType::Avatar), 20, 10.0f, 2.0f, -4.0f, 90.0f));
    // Read with no frame in between: the view is placed while the event is handled. The height is
    // 2 + 0.25, with x and z unchanged.
    const Vector3 p = r.view->GetTransform().Position();
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_FLOAT_EQ(p.y, 2.25f);
    EXPECT_FLOAT_EQ(p.z, -4.0f);
}

TEST(ForeignPlayer, StatesNeedAVisualExceptHide) {
    RemoteWorld r(Ev::EAiType::None, false);
    r.Properties("Bob", 10, 10);
    ASSERT_TRUE(r.lable);
    ASSERT_EQ(r.view->View(), nullptr);
    r.State(EItemStates::Death, EItemStates::Idle);
    r.State(EItemStates::Idle, EItemStates::Death);
    EXPECT_TRUE(r.lable->calls.empty());
    // Hide switches the label off even without a visual, while the death and the idle before it
    // left no trace.
    r.State(EItemStates::Hide, EItemStates::Idle);
    EXPECT_EQ(r.lable->calls, std::vector<std::string>{"off"});
}

TEST(ForeignPlayer, DeathAndRespawnWithAVisual) {
    RemoteWorld r;
    r.Properties("Bob", 10, 10);
    ASSERT_TRUE(r.lable);
    ASSERT_NE(r.view->View(), nullptr);
    // Drops whatever the set-up caused, so the lists below start with the death.
    r.lable->calls.clear();
    r.State(EItemStates::Death, EItemStates::Idle);
    EXPECT_EQ(r.lable->calls, std::vector<std::string>{"death"});
    r.State(EItemStates::Hide, EItemStates::Death);
    EXPECT_FALSE(r.view->View()->Object().ActiveSelf());
    r.State(EItemStates::Idle, EItemStates::Hide);
    // The list has grown since the clear: hiding added "off", and coming back adds "on" before
    // "idle".
    EXPECT_EQ(r.lable->calls, (std::vector<std::string>{"death", "off", "on", "idle"}));
    EXPECT_TRUE(r.view->View()->Object().ActiveSelf());
    EXPECT_FALSE(r.view->View()->IsInDeath);
}

}  // namespace
