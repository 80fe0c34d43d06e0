// The battle HUD root over the game singleton's battle events: panels once
// the local avatar connects (also when another avatar's properties come
// first), death and spawn, the round timer and scores, the ping line, the
// hit-direction marker from four sides and from above, the connection-lost
// panel, the respawn countdown and the exit that ends the battle's
// connection.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/settings/GameSettings.h"
#include "battle/camera/Joystick.h"
#include "battle/player/Player.h"
#include "client/game/world/Scene.h"
#include "client/game/world/rules/SceneRules.h"
#include "engine/core/Quaternion.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "screens/battle/BattleRules.h"
#include "screens/battle/BattleUi.h"
#include "screens/battle/XpInfoView.h"
#include "tests/support/game/GameFixture.h"
#include "tests/support/services/TestClient.h"
#include "tests/support/ui/UiDriver.h"

using namespace Oradun::Engine;
using UI::Battle::BattleUi;
using UI::Battle::RespTimeDlg;

namespace RcTest {
namespace {

// Builds the HUD's tree by hand on a canvas, hands its nodes to the BattleUi fields, then connects
// the game and runs one frame. The order matters: the fields are filled before Connect and the
// first step, so the HUD's first frame finds its panels. Tests then drive the game singleton or
// the mode rules and read the nodes' active flags.
struct HudWorld {
    HudWorld() {
        SceneObject& level = scene().CreateObject("Level");
        rules = &level.AddComponent<Rules::GameRules>();
        SceneObject& canvasObj = scene().CreateObject("Canvas");
        canvasObj.AddComponent<Canvas>();
        canvasObj.AddComponent<RectTransform>();
        SceneObject& root = Node("Hud", canvasObj, {0, 0}, {1280, 720});
        controls = &Node("Controls", root, {0, 0}, {10, 10});
        controls->SetActive(false);
        // Left active, unlike its neighbours. The first test finds it off after construction, so
        // it is the HUD that switched it off. The death panel is the reverse: built off, found on.
        inGame = &Node("InGame", root, {0, 0}, {10, 10});
        death = &Node("Death", root, {0, 0}, {10, 10});
        death->SetActive(false);
        lost = &Node("Lost", root, {0, 0}, {10, 10});
        lost->SetActive(false);
        labels = &Node("Labels", root, {0, 0}, {10, 10});
        SceneObject& ping = Node("Ping", root, {0, 0}, {300, 20});
        SceneObject& marker = Node("HitMarker", root, {600, 300}, {50, 50});
        marker.SetActive(false);
        SceneObject& prebattle = Node("PrebattleTimer", root, {0, 0}, {30, 20});
        // A child of the death panel, so the countdown can be seen only while that panel is up.
        SceneObject& resp = Node("Resp", *death, {0, 0}, {30, 20});
        resp.SetActive(false);
        // With the corner pivot of Node this covers x 1200 to 1260 and y 650 to 690, inside the
        // 1280 by 720 root, so a driven click can land on it.
        SceneObject& exit = Node("Exit", root, {1200, 650}, {60, 40});
        exit.AddComponent<Image>();
        exitButton = &exit.AddComponent<Button>();

        hud = &root.AddComponent<BattleUi>();
        hud->m_gameControlls = controls;
        hud->m_inGameGui = inGame;
        hud->m_deathMenu = death;
        hud->m_connectionLostDlg = lost;
        hud->m_lablesRoot = labels;
        hud->m_textPing = &ping.AddComponent<Text>();
        hud->m_bloodTarget = &marker.AddComponent<Image>();
        hud->m_prebattleTimer = &prebattle.AddComponent<Text>();
        respDlg = &resp.AddComponent<RespTimeDlg>();
        respDlg->m_text = &resp.AddComponent<Text>();
        hud->m_respTimeDlg = respDlg;
        // The listener captures this, so a HudWorld has to stay where it was built.
        exitButton->onClick.AddListener([this] { hud->OnPressGameExit(); }).Detach();
        // The mode rules reach the HUD through this pointer; it is set before Connect so that no
        // battle event finds it empty.
        rules->m_canvas = hud;
        w.Connect();
        ui.Step();
    }
    // Both anchors and the pivot sit at {0, 0}, so the position is the node's own corner measured
    // from the same corner of its parent, and the size delta is its whole size.
    SceneObject& Node(const std::string& name, SceneObject& parent, Vector2 at, Vector2 size) {
        SceneObject& o = scene().CreateObject(name, &parent.GetTransform());
        auto& rt = o.AddComponent<RectTransform>();
        rt.SetAnchors({0, 0}, {0, 0});
        rt.SetPivot({0, 0});
        rt.SetAnchoredPosition(at);
        rt.SetSizeDelta(size);
        return o;
    }
    Scene& scene() { return w.scene; }
    // The own avatar connected, its view the mode view's local player at
    // the origin facing +z.
    StandInItemView& ConnectLocal() {
        // The own avatar has id 10, and its properties must have arrived before its view is looked
        // up. Handing that view to the rules is the last step of connecting; tests see the panels
        // switch without another frame.
        w.OwnAvatar();
        w.FullSet(10);
        auto* view = w.ViewOf(*w.Find(RcGameAppTest::EItemType::Avatar, 10));
        EXPECT_NE(view, nullptr);
        rules->OnCreatePlayer(*view);
        // A fixed pose makes the hit angles predictable: with the view facing +z, an attacker at
        // -x is on the left and one at +x on the right.
        view->GetTransform().SetPosition({0, 0, 0});
        view->GetTransform().SetRotation(Quaternion::Euler(0, 0, 0));
        return *view;
    }

    // Declared before the UI driver, whose initialiser reads the context inside it; members are
    // built in the order of declaration.
    RcGameAppTest::GameWorld w;
    UiDriver ui{w.t.ctx};
    // Borrowed pointers into the scene held by w, filled in by the constructor.
    Rules::GameRules* rules = nullptr;
    BattleUi* hud = nullptr;
    SceneObject *controls = nullptr, *inGame = nullptr, *death = nullptr, *lost = nullptr, *labels = nullptr;
    RespTimeDlg* respDlg = nullptr;
    Button* exitButton = nullptr;
};

TEST(BattleHud, WaitsForTheLocalAvatarEvenWhenAnotherComesFirst) {
    HudWorld h;
    EXPECT_EQ(BattleUi::Instance(h.w.t.ctx), h.hud);
    EXPECT_TRUE(h.death->ActiveSelf()) << "waiting panel from the start";
    EXPECT_FALSE(h.inGame->ActiveSelf());
    EXPECT_FALSE(h.controls->ActiveSelf());
    // Another player's avatar has its full set first: the HUD keeps waiting.
    h.w.Avatar(20);
    h.w.FullSet(20);
    h.ui.Step();
    EXPECT_FALSE(h.inGame->ActiveSelf());
    // The HUD's request for the local avatar is still queued. It must survive the arrival of
    // avatar 20 and be used up by the own one, after which the count is 0.
    EXPECT_EQ(h.w.game.WaitingActions(), 1u);
    h.ConnectLocal();
    EXPECT_TRUE(h.inGame->ActiveSelf());
    EXPECT_TRUE(h.controls->ActiveSelf());
    EXPECT_EQ(h.w.game.WaitingActions(), 0u);
    // Spawn ends the waiting; death and the next spawn switch the panels.
    h.w.game.OnSpawnLocalPlayer();
    // No frame runs between the event and the check: the panels switch inside the call itself.
    EXPECT_FALSE(h.death->ActiveSelf());
    h.w.game.OnDeathLocalPlayer();
    EXPECT_TRUE(h.death->ActiveSelf());
    EXPECT_FALSE(h.controls->ActiveSelf());
    h.w.game.OnSpawnLocalPlayer();
    EXPECT_FALSE(h.death->ActiveSelf());
    EXPECT_TRUE(h.controls->ActiveSelf());
}

// Listeners stand in for the mode panels and record what the HUD passes on, so both the values and
// the number of events are checked.
TEST(BattleHud, TimerAndScoresReachTheModePanels) {
    HudWorld h;
    std::vector<int32_t> timers;
    std::vector<std::pair<int32_t, int32_t>> scores;
    h.hud->onTimer.AddListener([&](int32_t t) { timers.push_back(t); }).Detach();
    h.hud->onChangeScore.AddListener([&](int32_t a, int32_t b) { scores.push_back({a, b}); }).Detach();
    MMO::Common::PropertyTable p;
    p.Set("timer", int32_t{125});
    h.w.game.OnGameRulerEvent(h.w.net(), Rules::GameRules::ON_SYNCH_TIMER, p);
    // A missing or textual "timer" and other event ids change nothing.
    MMO::Common::PropertyTable text;
    text.Set("timer", std::string("7"));
    h.w.game.OnGameRulerEvent(h.w.net(), Rules::GameRules::ON_SYNCH_TIMER, text);
    h.w.game.OnGameRulerEvent(h.w.net(), Rules::GameRules::ON_SYNCH_TIMER, {});
    // The same valid table under another event id: without the check of the id, 125 would be
    // recorded twice.
    h.w.game.OnGameRulerEvent(h.w.net(), Rules::GameRules::ON_START_GAME, p);
    EXPECT_EQ(timers, (std::vector<int32_t>{125}));
    // Without mode rules in the prebattle state the countdown text stays.
    EXPECT_EQ(h.hud->m_prebattleTimer->text(), "");
    // The first number is the own team's, the second the enemy's. The call both stores them and
    // raises the event once with the same order.
    h.hud->SetTeamScores(3, 5);
    EXPECT_EQ(h.hud->MyTeamScore, 3);
    EXPECT_EQ(h.hud->EnemyTeamScore, 5);
    EXPECT_EQ(scores, (std::vector<std::pair<int32_t, int32_t>>{{3, 5}}));
}

// Hours appear only from 3600 s on, and minutes are padded only behind an hour: 3725 is 1 h, 2 min
// and 5 s, so "1:02:05", while 65 gives "1:05". Seconds have two digits throughout.
TEST(BattleHud, TimeTexts) {
    const std::pair<int32_t, const char*> cases[] = {{0, "0:00"},       {65, "1:05"},      {600, "10:00"},
                                                     {3725, "1:02:05"}, {3600, "1:00:00"}, {59, "0:59"}};
    for (const auto& [t, text] : cases) EXPECT_EQ(BattleUi::Time2Str(t), text) << t;
}

TEST(BattleHud, PingLineEveryHalfSecond) {
    HudWorld h;
    // Frames of 0.125 s make 8 frames a second, the rate expected in the line below. Four more of
    // them are the half second after which the text is written.
    h.ui.Step(1, 0.125f);
    EXPECT_EQ(h.hud->m_textPing->text(), "") << "the first step only starts the averages";
    h.ui.Step(4, 0.125f);
    const std::string line = h.hud->m_textPing->text();
    // A search that may only match at index 0, so this checks how the line begins. The ping value
    // itself is left open, as it is not fixed by the test.
    EXPECT_EQ(line.rfind("Ping: ", 0), 0u) << line;
    EXPECT_NE(line.find("ms | fps:8"), std::string::npos) << line;
}

// Rotations about the screen axis: 0 (or 360) points up, to the front.
TEST(BattleHud, HitDirectionFromFourSidesAndFromAbove) {
    // The arguments are the view's forward, the local player's position and the caster's position;
    // only the directions on the ground count.
    const Vector3 f{0, 0, 1};
    struct Case {
        Vector3 caster;
        float angle;
    } cases[] = {{{0, 0, 10}, 360.0f}, {{0, 0, -10}, 180.0f}, {{10, 0, 0}, 270.0f}, {{-10, 0, 0}, 90.0f}};
    // The angle grows anticlockwise on the screen: left is 90, behind 180, right 270. Straight
    // ahead comes out as 360 and not 0, and the comparison does not wrap, so a result of 0 would
    // fail here.
    for (const auto& c : cases) {
        auto a = BattleUi::HitDirectionAngle(f, {0, 0, 0}, c.caster);
        ASSERT_TRUE(a) << c.caster.x << "," << c.caster.z;
        EXPECT_NEAR(*a, c.angle, 1e-3f) << c.caster.x << "," << c.caster.z;
    }
    // Nothing is left of the direction once the height is dropped, so there is no angle to give
    // and the result is empty. A forward vector that points straight up has the same gap on the
    // other side.
    EXPECT_FALSE(BattleUi::HitDirectionAngle(f, {0, 0, 0}, {0, 10, 0})) << "straight above";
    EXPECT_FALSE(BattleUi::HitDirectionAngle(f, {0, 0, 0}, {0, -3, 0})) << "straight below";
    EXPECT_FALSE(BattleUi::HitDirectionAngle({0, 1, 0}, {0, 0, 0}, {5, 0, 0})) << "looking straight up";
}

TEST(BattleHud, TheMarkerTurnsToTheAttackerAndFades) {
    HudWorld h;
    h.ConnectLocal();
    h.w.Avatar(20);
    auto attacker = h.w.Find(RcGameAppTest::EItemType::Avatar, 20);
    ASSERT_TRUE(attacker);
    Image* marker = h.hud->m_bloodTarget;
    // The first argument is the caster and the last the avatar that is hit, here the local one.
    // The event is handled while it is pushed, so the marker can be read right after.
    auto damage = [&](int32_t caster) {
        h.w.Push(RcGameAppTest::Ev::Sv2Cl_DamageInfo(caster, 0, 5, 0, 0, 10));
    };
    auto rotation = [&] { return marker->GetTransform().LocalEulerAngles().z; };

    // The position is set on the item before the damage is pushed, because the angle is taken when
    // the event arrives.
    attacker->Position = {-10, 0, 0};  // on the left
    damage(20);
    EXPECT_TRUE(marker->Object().ActiveSelf());
    EXPECT_NEAR(rotation(), 90.0f, 1e-2f);
    // Half a second, half of the marker's life, so that the next hit comes while it still shows.
    h.ui.Step(4, 0.125f);
    // A second attacker within the second: turns and starts again from 1.
    attacker->Position = {10, 0, 0};
    damage(20);
    EXPECT_NEAR(rotation(), 270.0f, 1e-2f);
    EXPECT_EQ(h.hud->BloodTargetAlpha(), 1.0f);
    // 0.875 s after the second hit the marker is still up; two more steps make 1.125 s and it is
    // gone. Had the first hit's time kept running, 0.5 + 0.875 s would have ended it already.
    h.ui.Step(7, 0.125f);
    EXPECT_TRUE(marker->Object().ActiveSelf());
    h.ui.Step(2, 0.125f);
    EXPECT_FALSE(marker->Object().ActiveSelf()) << "faded after 1 s";

    // From straight above: no direction, the marker stays off and unturned.
    attacker->Position = {0, 12, 0};
    damage(20);
    EXPECT_FALSE(marker->Object().ActiveSelf());
    // Still the angle of the last hit that had a direction. Scaling a direction of length zero
    // could give NaN, which must not reach the transform.
    EXPECT_NEAR(rotation(), 270.0f, 1e-2f);
    EXPECT_FALSE(std::isnan(rotation()));
    // The local player's own damage never moves it.
    attacker->Position = {-10, 0, 0};
    damage(10);
    EXPECT_FALSE(marker->Object().ActiveSelf());
}

TEST(BattleHud, ConnectionLostShowsItsPanel) {
    HudWorld h;
    h.ConnectLocal();
    EXPECT_FALSE(h.lost->ActiveSelf());
    // The status change arrives as the network peer would report it; a frame follows before the
    // panel is checked.
    h.w.net().OnStatusChanged(MMO::Network::StatusCode::Disconnect);
    h.ui.Step();
    EXPECT_TRUE(h.lost->ActiveSelf());
    EXPECT_EQ(BattleUi::Instance(h.w.t.ctx), h.hud) << "the HUD keeps running";
}

TEST(BattleHud, TheGameEndHidesTheHudAndReleasesTheSticks) {
    HudWorld h;
    h.ConnectLocal();
    // Holding the button writes 1 into the attack stick's z. The table belongs to the context and
    // not to the HUD, so a held value would outlive the hidden controls if the game's end did not
    // reset it.
    h.hud->OnHoldAttackBtn();
    EXPECT_EQ(LevelObjects::Joystick::Table(h.w.t.ctx).s_Values["attack"].z, 1.0f);
    h.w.game.OnGameEnd(1, {});
    EXPECT_FALSE(h.inGame->ActiveSelf());
    EXPECT_FALSE(h.controls->ActiveSelf());
    EXPECT_FALSE(h.labels->ActiveSelf());
    for (const char* name : {"attack", "move", "sprint", "jump"})
        EXPECT_EQ(LevelObjects::Joystick::Table(h.w.t.ctx).s_Values[name], LevelObjects::StickValue{})
            << name;
}

TEST(BattleHud, RespawnCountdown) {
    HudWorld h;
    std::vector<std::string> shown;
    // The dialog's parent is up here because the HUD is still waiting for its avatar.
    h.respDlg->ShowTimer(3);
    for (int i = 0; i < 4 * 8; ++i) {
        // Samples the text before each step, only while the dialog is active and only when it
        // changed. The test for empty comes first, as back() needs an element.
        if (h.respDlg->Object().ActiveSelf() && (shown.empty() || shown.back() != h.respDlg->m_text->text()))
            shown.push_back(h.respDlg->m_text->text());
        // The sample before the 24th step, at 2.875 s: the last one at which the dialog must still
        // show.
        if (i == 3 * 8 - 1) {
            EXPECT_TRUE(h.respDlg->Object().ActiveSelf()) << "up until 3 s";
        }
        h.ui.Step(1, 0.125f);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1"})) << "0 is never shown";
    EXPECT_FALSE(h.respDlg->Object().ActiveSelf());
    // Zero seconds never opens the dialog, not even for one frame.
    h.respDlg->ShowTimer(0);
    EXPECT_FALSE(h.respDlg->Object().ActiveSelf());
}

TEST(BattleHud, ExitEndsTheBattleConnection) {
    HudWorld h;
    h.ConnectLocal();
    // Taken while the battle is still connected; its stop count is read after the exit.
    auto& peer = h.w.peer();
    ASSERT_NE(h.w.game.GetNetGame(), nullptr);
    // Goes through the real button, found by its path in the tree, and from its listener into
    // OnPressGameExit.
    h.ui.Click("Canvas/Hud/Exit");
    EXPECT_EQ(h.w.game.GetNetGame(), nullptr) << "the battle's connection ended";
    EXPECT_GE(peer.stops, 1);
    EXPECT_FALSE(h.w.results.empty());
    EXPECT_FALSE(h.w.results.back());
}

}  // namespace
}  // namespace RcTest

namespace RcTest {
namespace {

// A health drop of more than a hundredth flashes and lowers the reference;
// healing raises it without a flash.
TEST(BattleHud, DamageFlash) {
    HudWorld h;
    // Added after the HUD's first frame and built inactive, so a flash shows as the node being
    // switched on.
    SceneObject& blood = h.Node("Blood", h.hud->Object(), {0, 0}, {1280, 720});
    blood.SetActive(false);
    h.hud->m_blood = &blood.AddComponent<Image>();
    SceneObject& own = h.scene().CreateObject("OwnPlayer");
    auto& player = own.AddComponent<LevelObjects::Player>();
    // The HUD reads the health from the rules' local player, so no avatar needs to be connected.
    // The first step after this takes 1.0 as the reference.
    h.rules->SetLocalPlayer(&player);
    player.HpProgress = 1.0f;
    h.ui.Step();
    // Not more than a hundredth, so there is no flash and the reference stays at 1.0. That lets
    // small losses add up: the next value, 0.98, is measured from 1.0 as a drop of 0.02 and
    // flashes.
    player.HpProgress = 0.99f;  // exactly 0.01
    h.ui.Step();
    EXPECT_FALSE(blood.ActiveSelf());
    EXPECT_EQ(h.hud->m_oldPlayerHp, 1.0f);
    player.HpProgress = 0.98f;
    h.ui.Step();
    EXPECT_TRUE(blood.ActiveSelf());
    EXPECT_EQ(h.hud->m_oldPlayerHp, 0.98f);
    // 0.5 s holds ten ticks of 0.05, which takes the alpha from 1 to 0.5; the tolerance allows for
    // one tick more or less.
    h.ui.Step(4, 0.125f);
    EXPECT_NEAR(h.hud->m_blood->color().a, 0.5f, 0.051f) << "0.05 every 0.05 s";
    h.ui.Step(5, 0.125f);
    EXPECT_FALSE(blood.ActiveSelf()) << "gone after about 1 s";
    // Healing moves the reference up at once, so a later drop is measured from the new health.
    player.HpProgress = 1.0f;
    h.ui.Step();
    EXPECT_FALSE(blood.ActiveSelf());
    EXPECT_EQ(h.hud->m_oldPlayerHp, 1.0f);
}

TEST(BattleRules, ReadsIntegerParametersOnly) {
    MMO::Common::PropertyTable t;
    t.Set("i", int32_t{7});
    t.Set("s", std::string("7"));
    t.Set("f", 7.0f);
    // Does not fit in 32 bits, so it is refused and not cut down, while the 16-bit value below is
    // widened and keeps its sign.
    t.Set("w", int64_t{1} << 40);
    t.Set("b", int16_t{-3});
    int32_t v = 99;
    EXPECT_TRUE(Rules::GameRules::TryReadValue("i", t, v));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(Rules::GameRules::TryReadValue("b", t, v));
    EXPECT_EQ(v, -3);
    // Back to a value no entry holds, to show that a failed read leaves the output untouched.
    v = 99;
    for (const char* name : {"s", "f", "w", "missing"}) {
        EXPECT_FALSE(Rules::GameRules::TryReadValue(name, t, v)) << name;
        EXPECT_EQ(v, 99) << name;
    }
}

// A second mode view destroyed after the first registered leaves the first's.
TEST(BattleRules, RegistrationSurvivesAnotherViewsDestruction) {
    HudWorld h;
    EXPECT_EQ(h.w.game.Rules, h.rules);
    SceneObject& other = h.scene().CreateObject("OtherLevel");
    auto& second = other.AddComponent<Rules::GameRules>();
    // The second view registers itself during this frame and replaces the first.
    h.ui.Step();
    EXPECT_EQ(h.w.game.Rules, &second);
    // Puts the first view back by hand. The second must then compare before it clears the
    // registration on its destruction; clearing blindly would leave the game without rules.
    h.w.game.Rules = h.rules;
    h.scene().Destroy(other);
    h.ui.Step();
    EXPECT_EQ(h.w.game.Rules, h.rules);
    // Team changes raise the event without a minimap.
    int raised = 0;
    h.rules->onChangeLocalPlayerTeam.AddListener([&] { ++raised; }).Detach();
    auto& view = h.ConnectLocal();
    h.rules->OnCangePlayerTeam(view, 2);
    EXPECT_EQ(raised, 1);
}

}  // namespace
}  // namespace RcTest

namespace RcTest {
namespace {

// Never stored: the first press turns auto-attack on, the second off; the
// options dialog's copy follows and the faces switch.
TEST(BattleHud, AutoAttackToggle) {
    // A bare client and a HUD with just the three auto-attack nodes: the toggle needs no battle
    // connection.
    Tests::TestClient client;
    auto& ctx = client.engine.ctx;
    UiDriver ui{ctx};
    Scene& scene = ctx.Module<Scene>();
    SceneObject& root = scene.CreateObject("Hud");
    SceneObject& attack = scene.CreateObject("Attack", &root.GetTransform());
    SceneObject& off = scene.CreateObject("Off", &root.GetTransform());
    SceneObject& on = scene.CreateObject("On", &root.GetTransform());
    auto& hud = root.AddComponent<BattleUi>();
    hud.m_attackButton = &attack;
    hud.m_autoAttackDisable = &off;
    hud.m_autoAttackEnable = &on;
    ui.Step();
    auto& settings = client.services->Settings();
    // The dialog keeps its own copy under the prefixed key.
    const std::string copy = std::string("OptionsDlg") + GameSettings::AutoAttackKey;
    hud.OnPressAutoAttack();
    EXPECT_TRUE(GameSettings::AutoAttackEnable());
    // The stored number is inverted: 0 means on and 1 means off. The default of -1 tells a missing
    // entry from both.
    EXPECT_EQ(settings.GetInt(copy, -1), 0);
    // With auto-attack on there is nothing to press, so the attack button goes away and returns
    // with the second press.
    EXPECT_FALSE(attack.ActiveSelf());
    EXPECT_FALSE(off.ActiveSelf());
    EXPECT_TRUE(on.ActiveSelf());
    hud.OnPressAutoAttack();
    EXPECT_FALSE(GameSettings::AutoAttackEnable());
    EXPECT_EQ(settings.GetInt(GameSettings::AutoAttackKey, -1), 1);
    EXPECT_EQ(settings.GetInt(copy, -1), 1);
    EXPECT_TRUE(attack.ActiveSelf());
    EXPECT_TRUE(off.ActiveSelf());
    EXPECT_FALSE(on.ActiveSelf());
}

}  // namespace
}  // namespace RcTest

namespace RcTest {
namespace {

// The rewards are running totals: the notice shows the gain since the last
// completed notice, a gain while it shows restarts its 3 s fade.
TEST(BattleHud, RewardNoticeOfTheLocalPlayersDamage) {
    HudWorld h;
    h.ConnectLocal();
    SceneObject& xp = h.Node("Xp", h.hud->Object(), {0, 0}, {200, 40});
    auto& view = xp.AddComponent<UI::Battle::XpInfoView>();
    SceneObject& text = h.Node("XpText", xp, {0, 0}, {200, 40});
    view.m_text = &text.AddComponent<Text>();
    view.m_bg = &xp.AddComponent<CanvasGroup>();
    h.hud->m_xpView = &view;
    // The view was added after the HUD started; its first frame hides the text and sets the alpha
    // to 0.
    h.ui.Step();
    EXPECT_FALSE(text.ActiveSelf());
    EXPECT_EQ(view.m_bg->alpha, 0.0f);
    // The own avatar, 10, is the caster and 20 the one hit, so the rewards count as the local
    // player's.
    auto own = [&](float rxp, float gold) {
        h.w.Push(RcGameAppTest::Ev::Sv2Cl_DamageInfo(10, 0, 5, rxp, gold, 20));
    };
    // Fractions are cut off, not rounded: 12.7 shows as 12.
    own(12.7f, 3.0f);
    EXPECT_TRUE(text.ActiveSelf());
    EXPECT_EQ(view.m_text->text(), "+12 xp, +3 gold");
    // One of the three seconds has passed, so two thirds of the alpha are left.
    h.ui.Step(8, 0.125f);
    EXPECT_NEAR(view.m_bg->alpha, 2.0f / 3.0f, 0.05f);
    // Measured from 0, as no notice has completed yet: 20 and not 7.3.
    own(20.0f, 3.0f);
    EXPECT_EQ(view.m_text->text(), "+20 xp, +3 gold") << "adds up since the last completed notice";
    EXPECT_EQ(view.m_bg->alpha, 1.0f);
    // 3.125 s end the notice, and the totals 20 and 3 become the new reference.
    h.ui.Step(25, 0.125f);
    EXPECT_FALSE(text.ActiveSelf());
    EXPECT_EQ(view.m_bg->alpha, 0.0f);
    own(20.5f, 3.5f);  // below 1 on both
    EXPECT_FALSE(text.ActiveSelf());
    // The half point before did not move the reference, so the gain is 21 - 20 = 1. Gold is still
    // at 0.5 and its part is left out, comma included.
    own(21.0f, 3.5f);
    EXPECT_EQ(view.m_text->text(), "+1 xp");
    EXPECT_EQ(UI::Battle::XpInfoView::Notice(0.0f, 2.0f), "+2 gold");
    EXPECT_EQ(UI::Battle::XpInfoView::Notice(0.9f, 0.9f), "");
}

}  // namespace
}  // namespace RcTest

namespace RcTest {
namespace {

// With the level's mode rules: the prebattle countdown follows the timer
// only in the prebattle state, and a death starts the respawn countdown
// at the mode's spawn delay rounded up.
TEST(BattleHud, PrebattleAndRespawnCountdownsFromTheModeRules) {
    HudWorld h;
    SceneObject& levelObj = h.scene().CreateObject("World");
    auto& registry = levelObj.AddComponent<MMO::Client::Vantor::World::Scene>();
    auto& rulesObj = h.scene().CreateObject("ModeRules");
    auto& mode = rulesObj.AddComponent<MMO::Client::Vantor::World::Rules::ModeRules>();
    // The same rules fill all six entries, so the lookup finds them whichever of these the game
    // uses.
    registry.m_rules.assign(6, &mode);
    registry.SetGame(&h.w.net());
    h.w.net().SetActiveScene(&registry);
    // Rounded up, 2.5 s gives a countdown from 3.
    mode.spawnDelay = 2.5f;
    mode.state = 0;  // PRE_BATTLE
    h.hud->SetRoundTimer(9);
    EXPECT_EQ(h.hud->m_prebattleTimer->text(), "9");
    mode.state = 1;
    h.hud->SetRoundTimer(8);
    EXPECT_EQ(h.hud->m_prebattleTimer->text(), "9") << "in battle only onTimer";

    h.ConnectLocal();
    // Spawning first closes the waiting panel, so the death that follows opens it anew and starts
    // the countdown.
    h.w.game.OnSpawnLocalPlayer();
    h.w.game.OnDeathLocalPlayer();
    EXPECT_TRUE(h.respDlg->Object().ActiveInHierarchy());
    EXPECT_EQ(h.respDlg->m_text->text(), "3");
    h.ui.Step(8, 0.125f);
    EXPECT_EQ(h.respDlg->m_text->text(), "2");
    // 24 steps in all make 3 s: the countdown runs for the rounded time, not for 2.5 s.
    h.ui.Step(16, 0.125f);
    EXPECT_FALSE(h.respDlg->Object().ActiveSelf());
    // The connection must let go of the registry before its object is destroyed, or it would keep
    // a pointer to a dead scene.
    h.w.net().SetActiveScene(nullptr);
    // The registry holds the connection it was given: it goes first.
    h.scene().Destroy(levelObj);
}

}  // namespace
}  // namespace RcTest

namespace RcTest {
namespace {

// Escape opens the battle menu; U hides the whole HUD for good.
TEST(BattleHud, EscapeOpensTheMenuAndUHidesTheHud) {
    HudWorld h;
    SceneObject& menu = h.Node("Menu", h.hud->Object(), {0, 0}, {400, 300});
    menu.SetActive(false);
    h.hud->m_battleMenu = &menu;
    // Down and up fall in separate frames, so the HUD sees the key go down in a frame of its own.
    h.ui.GetInput().InjectKeyDown(KeyCode::Escape);
    h.ui.Step();
    h.ui.GetInput().InjectKeyUp(KeyCode::Escape);
    h.ui.Step();
    EXPECT_TRUE(menu.ActiveSelf());
    h.ui.GetInput().InjectKeyDown(KeyCode::U);
    h.ui.Step();
    h.ui.GetInput().InjectKeyUp(KeyCode::U);
    h.ui.Step(3);
    // The root itself is switched off, so everything below it, the open menu included, is hidden
    // with it.
    EXPECT_FALSE(h.hud->Object().ActiveSelf());
}

}  // namespace
}  // namespace RcTest
