/*
 * Drives the battle HUD from three sides. Start subscribes to the game singleton's events, which
 * switch panels on and off; the battle rules push in the round timer, local hits and damage
 * reports; and Update polls the clock, the keys and the local player. A damage report or a health
 * drop only sets an alpha and a flag, and the fade steps called from Update do the rest. Awake
 * registers the HUD in a slot of the engine context, where Instance finds it until OnDestroy. The
 * respawn countdown is a component of its own that OnLocalPlayerDeath starts.
 */
#include "screens/battle/BattleUi.h"

#include <cmath>

#include "app/game/Game.h"
#include "app/game/GameRules.h"
#include "app/settings/GameSettings.h"
#include "battle/camera/Joystick.h"
#include "battle/player/Player.h"
#include "client/ClientContext.h"
#include "client/game/Item.h"
#include "client/game/NetGame.h"
#include "client/game/world/Scene.h"
#include "client/game/world/rules/SceneRules.h"
#include "client/reception/RcClient.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Quaternion.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/services/ClientServices.h"
#include "engine/ui/Graphic.h"
#include "model/events/BattleEvents.h"
#include "screens/battle/Reticle.h"
#include "screens/battle/XpInfoView.h"

using Oradun::Engine::EngineContext;
using Oradun::Engine::Vector3;

namespace UI::Battle {

namespace {

// The client's running HUD.
struct BattleUiSlot {
    BattleUi* instance = nullptr;
};

void Show(Oradun::Engine::SceneObject* obj, bool show) {
    if (obj) obj->SetActive(show);
}

Vector3 ToEngine(const MMO::Common::Vec3& v) {
    return {v.x, v.y, v.z};
}

}  // namespace

BattleUi* BattleUi::Instance(EngineContext& ctx) {
    auto* slot = ctx.FindModule<BattleUiSlot>();
    return slot ? slot->instance : nullptr;
}

void BattleUi::Awake() {
    GetScene().Context().Module<BattleUiSlot>().instance = this;
}

void BattleUi::Start() {
    EngineContext& ctx = GetScene().Context();
    Core::Game& game = Core::Game::Of(ctx);
    Show(m_inGameGui, false);
    m_subs.push_back(game.OnLocalPlayerDeath.AddListener([this] { OnLocalPlayerDeath(); }));
    m_subs.push_back(game.OnLocalPlayerSpawn.AddListener([this] { OnLocalPlayerSpawn(); }));
    m_subs.push_back(game.OnGameEndResult.AddListener(
        [this](int32_t winner, const std::vector<Core::Game::PlayerInfo>&) { OnGameEndResult(winner); }));
    m_subs.push_back(game.OnConnectingResult.AddListener([this](bool ok) { OnConnectingResult(ok); }));
    m_pingStarted = false;
    m_nextPing = ctx.Clock().TimeDouble();
    // The singleton keeps this queued until the local avatar itself has its
    // first full property set; another avatar's arriving first does not run it.
    Oradun::Engine::ObjectHandle self = Object().Handle();
    // This callback is not held in m_subs, so clearing them does not cancel it. It captures the
    // object's handle and the context to find out whether the HUD still exists before touching it.
    game.WaitPlayerConnected([this, self, &ctx](Core::Game::Item&) {
        // Gone meanwhile (the object, or this component alone): nothing.
        auto* obj = ctx.Module<Oradun::Engine::Scene>().Find(self);
        // The order matters: comparing the pointer does not dereference this, and Destroyed() is
        // called only once the component is known to be there.
        if (obj && obj->GetComponent<BattleUi>() == this && !Destroyed()) OnLocalPlayerConnected();
    });
    // Without the client's services (no stored options) there is no toggle.
    if (Oradun::Engine::Services::ClientServices::TryCurrent())
        m_subs.push_back(GameSettings::onChangeAutoAttack().AddListener([this] { OnChangeAutoAttack(); }));
    // The death panel doubles as the waiting panel until OnLocalPlayerSpawn hides it.
    Show(m_deathMenu, true);
}

void BattleUi::OnChangeAutoAttack() {
    const bool on = GameSettings::AutoAttackEnable();
    Show(m_attackButton, !on);
    Show(m_autoAttackDisable, !on);
    Show(m_autoAttackEnable, on);
}

void BattleUi::OnPressAutoAttack() {
    auto* services = Oradun::Engine::Services::ClientServices::TryCurrent();
    if (!services) return;
    // 0 is on; the new value means the opposite of the current one.
    const int32_t value = GameSettings::AutoAttackEnable() ? 1 : 0;
    auto& settings = services->Settings();
    settings.SetInt(GameSettings::AutoAttackKey, value);
    settings.SetInt(std::string("OptionsDlg") + GameSettings::AutoAttackKey, value);
    settings.Save();
    GameSettings::ApplyAutoAttack();
}

void BattleUi::OnDestroy() {
    m_subs.clear();
    auto& slot = GetScene().Context().Module<BattleUiSlot>();
    // A HUD that woke later may already hold the slot; clearing it regardless would leave Instance
    // without the live one.
    if (slot.instance == this) slot.instance = nullptr;
}

void BattleUi::OnLocalPlayerConnected() {
    Show(m_gameControlls, true);
    Show(m_inGameGui, true);
}

void BattleUi::OnLocalPlayerDeath() {
    Show(m_deathMenu, true);
    Show(m_gameControlls, false);
    // The countdown of the mode's respawn delay, when it has one.
    if (!m_respTimeDlg) return;
    auto* net = Core::Game::Of(GetScene().Context()).GetNetGame();
    auto* scene = net ? net->Scene() : nullptr;
    auto* rules =
        scene ? dynamic_cast<MMO::Client::Vantor::World::Rules::SceneRules*>(scene->Rules()) : nullptr;
    if (!rules) return;
    const float delay = rules->GetSpawnDelay();
    // Rounds up so the count does not end before the delay does: 2.3 s shows 3. The finiteness
    // test keeps infinity out of the integer cast, which would be undefined behaviour; NaN already
    // fails the first comparison.
    if (delay > 0.0f && std::isfinite(delay))
        m_respTimeDlg->ShowTimer(static_cast<int32_t>(std::ceil(delay)));
}

void BattleUi::OnLocalPlayerSpawn() {
    Show(m_deathMenu, false);
    Show(m_gameControlls, true);
}

void BattleUi::OnConnectingResult(bool connect) {
    if (!connect) Show(m_connectionLostDlg, true);
}

void BattleUi::OnGameEndResult(int32_t winnerTeam) {
    (void)winnerTeam;
    Show(m_inGameGui, false);
    Show(m_gameControlls, false);
    // A stick left at 1 would still read as held after the controls are hidden, so these four are
    // zeroed.
    for (const char* name : {"sprint", "jump", "attack", "move"}) SetStick(name, 0.0f);
    Show(m_lablesRoot, false);
}

void BattleUi::SetStick(const char* name, float v) {
    LevelObjects::Joystick::Table(GetScene().Context()).s_Values[name] = {v, v, v, v};
}

// Returns -1 when there is no net game, scene or rules, which keeps that case apart from state 0,
// the one that shows the prebattle panel and countdown.
int BattleUi::RulesState() const {
    auto* net = Core::Game::Of(GetScene().Context()).GetNetGame();
    auto* scene = net ? net->Scene() : nullptr;
    auto* rules = scene ? scene->Rules() : nullptr;
    return rules ? rules->State() : -1;
}

void BattleUi::SetRoundTimer(int32_t timeFromSv) {
    // Listeners get every value; the prebattle text takes it only in state 0.
    onTimer.Invoke(timeFromSv);
    if (RulesState() == 0 && m_prebattleTimer) m_prebattleTimer->SetText(std::to_string(timeFromSv));
}

void BattleUi::SetTeamScores(int32_t myScore, int32_t enemyScore) {
    MyTeamScore = myScore;
    EnemyTeamScore = enemyScore;
    onChangeScore.Invoke(myScore, enemyScore);
}

void BattleUi::OnLocalHit(int32_t chankId, const Oradun::Physics::RaycastHit& hit, const Vector3& vRayDir) {
    (void)chankId, (void)hit, (void)vRayDir;
    if (m_reticle) m_reticle->OnDamageToTarget();
}

// Flattens both vectors to the ground plane, takes the unsigned angle between the player's forward
// and the direction from attacker to player, and signs it by the vertical part of their cross
// product. With forward (0,0,1) and the player at the origin, an attacker ahead at (0,0,10) gives
// 360, one on the right at (10,0,0) gives 270, one behind gives 180 and one on the left gives 90.
std::optional<float> BattleUi::HitDirectionAngle(const Vector3& forward, const Vector3& playerPos,
                                                 const Vector3& casterPos) {
    const Vector3 f{forward.x, 0.0f, forward.z};
    // Normalised before y is dropped, so the length left over depends on steepness and not on
    // distance, and the test below means the same at any range.
    Vector3 d = (playerPos - casterPos).Normalized();
    d.y = 0.0f;
    // Straight above or below: the horizontal part is (nearly) nothing and
    // its angle would be NaN.
    constexpr float kTiny = 1e-6f;
    if (f.SqrMagnitude() < kTiny || d.SqrMagnitude() < kTiny) return std::nullopt;
    const float s = Vector3::Dot(Vector3::Cross(f, d), Vector3::Up()) > 0.0f ? 1.0f : -1.0f;
    const float angle = Vector3::Angle(f, d);
    if (!std::isfinite(angle)) return std::nullopt;
    return 180.0f - s * angle;
}

void BattleUi::OnPlayerDamageInfo(MMO::Client::Vantor::Item* caster,
                                  const MMO::Common::Events::Sv2Cl_DamageInfo& data) {
    if (!caster) return;
    auto& game = Core::Game::Of(GetScene().Context());
    auto* player = game.Rules ? game.Rules->LocalPlayer() : nullptr;
    if (!player) return;
    // Damage the local player dealt: the reward notice's, not the marker's.
    if (player->BoundItem().get() == caster) {
        if (m_xpView) m_xpView->ShowDamageInfo(data);
        return;
    }
    const Oradun::Engine::Transform& t = player->GetTransform();
    const auto angle = HitDirectionAngle(t.Forward(), t.Position(), ToEngine(caster->Position));
    if (!angle || !m_bloodTarget) return;
    m_bloodTarget->GetTransform().SetLocalRotation(Oradun::Engine::Quaternion::Euler(0.0f, 0.0f, *angle));
    m_bloodTarget->Object().SetActive(true);
    m_bloodTargetAlpha = 1.0f;
    m_markerFading = true;
}

void BattleUi::OnHoldAttackBtn() {
    SetStick("attack", 1.0f);
}

void BattleUi::OnHoldSprintBtn() {
    auto& game = Core::Game::Of(GetScene().Context());
    if (auto* pl = game.Rules ? dynamic_cast<LevelObjects::Player*>(game.Rules->LocalPlayer()) : nullptr)
        if (pl->InAim) OnChangeViewBtn();
    SetStick("sprint", 1.0f);
}

void BattleUi::OnHoldJumpBtn() {
    auto& game = Core::Game::Of(GetScene().Context());
    if (auto* pl = game.Rules ? dynamic_cast<LevelObjects::Player*>(game.Rules->LocalPlayer()) : nullptr)
        if (pl->InAim) OnChangeViewBtn();
    SetStick("jump", 1.0f);
}

void BattleUi::OnChangeViewBtn() {
    auto& game = Core::Game::Of(GetScene().Context());
    if (auto* pl = game.Rules ? dynamic_cast<LevelObjects::Player*>(game.Rules->LocalPlayer()) : nullptr)
        pl->OnChangeViewMode();
}

void BattleUi::OnShowBattleMenu() {
    Show(m_battleMenu, true);
}

void BattleUi::OnPressShowMap() {
    Show(m_map, true);
}

void BattleUi::OnPressGameExit() {
    EngineContext& ctx = GetScene().Context();
    // Leaving must not keep the battle's connection (and its seat) open.
    Core::Game::Of(ctx).EndGame();
    ctx.Module<Oradun::Engine::Scene>().LoadScene("Start");
    if (auto* client = ctx.FindModule<MMO::Client::Vantor::ClientState>())
        if (client->rcClient) client->rcClient->Disconnect();
}

// Splits off the hours, then the minutes: 3725 leaves 125 after one hour, so m is 2, s is 5 and
// the text is "1:02:05"; 65 gives "1:05" and 0 gives "0:00".
std::string BattleUi::Time2Str(int32_t iTime) {
    const int32_t h = iTime / 3600;
    int32_t rest = iTime % 3600;
    const int32_t m = rest / 60;
    const int32_t s = rest % 60;
    std::string out;
    if (h > 0) out = std::to_string(h) + ":";
    if (h > 0 && m < 10) out += "0";
    out += std::to_string(m) + ":";
    if (s < 10) out += "0";
    return out + std::to_string(s);
}

// Start makes the first call due at once. That call only seeds the average and the maximum, so the
// text line is written from the second call on.
void BattleUi::PingStep() {
    EngineContext& ctx = GetScene().Context();
    auto* net = Core::Game::Of(ctx).GetNetGame();
    const int ping = net ? net->PingTime() : 9999;
    if (!m_pingStarted) {
        m_pingStarted = true;
        m_iAccumPing = 0;
        m_iMaxPing = ping;
        return;
    }
    const float dt = ctx.Clock().DeltaTime();
    const int fps = dt > 0.0f ? static_cast<int>(1.0f / dt) : 0;
    if (m_textPing) m_textPing->SetText("Ping: " + std::to_string(ping) + "ms | fps:" + std::to_string(fps));
    // Moves the average a tenth of the way to the new ping: from 0, a steady 50 gives 5, 9, then
    // 13. Integer division drops the fraction, so a gap under 10 leaves it where it is.
    m_iAccumPing += (ping - m_iAccumPing) / 10;
    if (ping > m_iMaxPing) m_iMaxPing = ping;
}

// Fades on a fixed step and not by frame time: each 0.05 s takes 0.05 off the alpha, so a full
// flash lasts about one second.
void BattleUi::UpdateFlash(float) {
    if (!m_flashing || !m_blood) return;
    const double now = GetScene().Context().Clock().TimeDouble();
    // A long frame runs several steps at once to catch up; the small slack absorbs rounding in the
    // time comparison.
    while (m_flashing && now + 1e-9 >= m_nextFlashStep) {
        m_bloodAlpha -= kFlashStep;
        m_nextFlashStep += kFlashStep;
        if (m_bloodAlpha < 0.0f) {
            m_blood->Object().SetActive(false);
            m_flashing = false;
            return;
        }
        auto c = m_blood->color();
        c.a = m_bloodAlpha;
        m_blood->SetColor(c);
    }
}

// Draws the alpha before lowering it, so the marker is fully opaque on its first frame. Taking off
// dt makes it last about one second.
void BattleUi::UpdateMarker(float dt) {
    if (!m_markerFading || !m_bloodTarget) return;
    auto c = m_bloodTarget->color();
    c.a = m_bloodTargetAlpha;
    m_bloodTarget->SetColor(c);
    m_bloodTargetAlpha -= dt;
    if (m_bloodTargetAlpha < 0.0f) {
        m_bloodTarget->Object().SetActive(false);
        m_markerFading = false;
    }
}

void BattleUi::Update() {
    EngineContext& ctx = GetScene().Context();
    const double now = ctx.Clock().TimeDouble();
    const float dt = ctx.Clock().DeltaTime();
    if (now + 1e-9 >= m_nextPing) {
        PingStep();
        // Counted from now and not from the missed time, so a long pause causes one step instead
        // of a burst.
        m_nextPing = now + kPingInterval;
    }
    UpdateMarker(dt);
    UpdateFlash(dt);
    auto& input = ctx.Module<Oradun::Engine::Input>();
    if (input.GetKeyDown(Oradun::Engine::KeyCode::U)) {
        Object().SetActive(false);
        return;
    }
    if (input.GetKeyDown(Oradun::Engine::KeyCode::Escape) && m_battleMenu && !m_battleMenu->ActiveSelf())
        OnShowBattleMenu();
    auto& game = Core::Game::Of(ctx);
    auto* view = game.Rules ? game.Rules->LocalPlayer() : nullptr;
    if (!view) return;
    Show(m_prebattleState, RulesState() == 0);
    auto* pl = dynamic_cast<LevelObjects::Player*>(view);
    if (!pl) return;
    const float hp = pl->HpProgress;
    // m_oldPlayerHp moves only on a flash or a rise, so small losses add up: 1.0 to 0.995 does
    // nothing, but 0.985 next is 0.015 below the mark and flashes.
    if (m_oldPlayerHp - hp > kFlashDrop) {
        m_oldPlayerHp = hp;
        if (m_blood) {
            m_blood->Object().SetActive(true);
            auto c = m_blood->color();
            c.a = 1.0f;
            m_blood->SetColor(c);
            m_bloodAlpha = 1.0f;
            m_flashing = true;
            m_nextFlashStep = now + kFlashStep;
        }
    } else if (hp > m_oldPlayerHp) {
        m_oldPlayerHp = hp;
    }
    const bool problems = pl->MovementCtrl() && pl->m_movement.NetworkProblems();
    Show(m_networkProblems, problems);
    m_networkProblemsShown = problems;
}

// Restarts a count already running; zero or less hides the dialog and leaves Update idle.
void RespTimeDlg::ShowTimer(int32_t iCount) {
    m_count = iCount;
    if (m_count <= 0) {
        Object().SetActive(false);
        return;
    }
    Object().SetActive(true);
    if (m_text) m_text->SetText(std::to_string(m_count));
    m_next = GetScene().Context().Clock().TimeDouble() + 1.0;
}

void RespTimeDlg::Update() {
    if (m_count <= 0) return;
    const double now = GetScene().Context().Clock().TimeDouble();
    // Steps through each second that has passed: started with 3 at time 10 and next updated at
    // 12.5, it drops to 1 and is due again at 13.
    while (m_count > 0 && now + 1e-9 >= m_next) {
        --m_count;
        // Adds to the due time instead of starting from now, so late frames do not make the
        // countdown drift.
        m_next += 1.0;
        if (m_count == 0) {
            Object().SetActive(false);
            return;
        }
        if (m_text) m_text->SetText(std::to_string(m_count));
    }
}

}  // namespace UI::Battle
