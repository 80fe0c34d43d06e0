#pragma once
// The root of the battle HUD, one per battle scene (BattleUi::Instance of
// its client). It ties the game singleton's battle events to the HUD's
// panels: the controls, the waiting/death panel, the prebattle countdown,
// the connection-lost panel; keeps the ping and frame-rate line; flashes on
// a health drop and turns the hit-direction marker towards an attacker;
// holds the team scores and the round timer the mode panels listen to; and
// writes its touch buttons into the battle world's stick values. The panels
// are scene objects whose links the scene (or a test) sets.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/helpers/Event.h"
#include "engine/core/Event.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"

namespace Oradun::Engine {
class EngineContext;
class Image;
class SceneObject;
class Text;
}  // namespace Oradun::Engine

namespace Oradun::Physics {
struct RaycastHit;
}

namespace MMO::Client::Vantor {
class Item;
}
namespace MMO::Common::Events {
class Sv2Cl_DamageInfo;
}

namespace UI::Battle {

class Reticle;
class RespTimeDlg;
class XpInfoView;

class BattleUi : public Oradun::Engine::Component {
public:
    using SceneObject = Oradun::Engine::SceneObject;
    using Vector3 = Oradun::Engine::Vector3;

    // [Units: s]
    static constexpr float kPingInterval = 0.5f;
    static constexpr float kFlashStep = 0.05f;
    // A health drop above this fraction flashes.
    static constexpr float kFlashDrop = 0.01f;
    static constexpr int kTargetFrameRate = 60;

    BattleUi() : Component(0, Oradun::Engine::kPassUpdate) {}

    // The HUD of ctx's running battle; null when none lives.
    static BattleUi* Instance(Oradun::Engine::EngineContext& ctx);

    // Scene links; any may be absent.
    // The in-battle menu's panel.
    SceneObject* m_battleMenu = nullptr;
    Oradun::Engine::Text* m_textPing = nullptr;
    SceneObject* m_gameControlls = nullptr;
    SceneObject* m_map = nullptr;
    SceneObject* m_inGameGui = nullptr;
    Oradun::Engine::Image* m_blood = nullptr;
    Reticle* m_reticle = nullptr;
    Oradun::Engine::Image* m_bloodTarget = nullptr;
    SceneObject* m_connectionLostDlg = nullptr;
    SceneObject* m_networkProblems = nullptr;
    SceneObject* m_lablesRoot = nullptr;
    SceneObject* m_prebattleState = nullptr;
    Oradun::Engine::Text* m_prebattleTimer = nullptr;
    SceneObject* m_deathMenu = nullptr;
    SceneObject* m_attackButton = nullptr;
    SceneObject* m_autoAttackDisable = nullptr;
    SceneObject* m_autoAttackEnable = nullptr;
    // The respawn countdown on the death panel.
    RespTimeDlg* m_respTimeDlg = nullptr;
    // The reward notice of damage the local player dealt.
    XpInfoView* m_xpView = nullptr;

    Utils::Event<int32_t> onTimer{"BattleUi.onTimer"};
    Utils::Event<int32_t, int32_t> onChangeScore{"BattleUi.onChangeScore"};

    int32_t m_iAccumPing = 0;
    int32_t m_iMaxPing = 0;
    float m_oldPlayerHp = 1.0f;
    int32_t MyTeamScore = 0;
    int32_t EnemyTeamScore = 0;

    // From the battle-mode view.
    void SetRoundTimer(int32_t timeFromSv);
    void SetTeamScores(int32_t myScore, int32_t enemyScore);
    virtual void OnLocalHit(int32_t chankId, const Oradun::Physics::RaycastHit& hit, const Vector3& vRayDir);
    void OnPlayerDamageInfo(MMO::Client::Vantor::Item* caster,
                            const MMO::Common::Events::Sv2Cl_DamageInfo& data);

    // Scene controls.
    void OnShowBattleMenu();
    void OnHoldAttackBtn();
    void OnHoldSprintBtn();
    void OnHoldJumpBtn();
    void OnChangeViewBtn();
    void OnPressShowMap();
    // Flips the stored auto-attack option (absent reads as off) and its
    // options-dialog copy, saves, and raises the settings' change event.
    void OnPressAutoAttack();
    // Ends the battle connection, loads "Start" and disconnects the
    // reception client.
    void OnPressGameExit();

    // "h:" only past an hour; minutes zero-padded only then; seconds always two digits.
    static std::string Time2Str(int32_t iTime);
    // The marker's rotation about the screen axis [Units: deg] for a hit from
    // casterPos on a player at playerPos facing forward; none when either
    // vector has no horizontal part (a hit from straight above or below).
    static std::optional<float> HitDirectionAngle(const Vector3& forward, const Vector3& playerPos,
                                                  const Vector3& casterPos);

    // The marker's and the flash's alpha; below 0 once faded.
    float BloodTargetAlpha() const { return m_bloodTargetAlpha; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnLocalPlayerConnected();
    void OnLocalPlayerDeath();
    void OnLocalPlayerSpawn();
    void OnConnectingResult(bool connect);
    void OnChangeAutoAttack();
    void OnGameEndResult(int32_t winnerTeam);
    void PingStep();
    void UpdateFlash(float dt);
    void UpdateMarker(float dt);
    int RulesState() const;
    void SetStick(const char* name, float v);

    std::vector<Oradun::Engine::Subscription> m_subs;
    bool m_pingStarted = false;
    double m_nextPing = 0.0;
    bool m_flashing = false;
    float m_bloodAlpha = 0.0f;
    double m_nextFlashStep = 0.0;
    bool m_markerFading = false;
    float m_bloodTargetAlpha = -1.0f;
    bool m_networkProblemsShown = false;
};

// The respawn countdown: shows the count, then every second one less; at 0
// it hides itself (0 is never shown).
class RespTimeDlg : public Oradun::Engine::Component {
public:
    RespTimeDlg() : Component(0, Oradun::Engine::kPassUpdate) {}
    Oradun::Engine::Text* m_text = nullptr;
    void ShowTimer(int32_t iCount);
    int32_t Count() const { return m_count; }

protected:
    void Update() override;

private:
    int32_t m_count = 0;
    double m_next = 0.0;
};

}  // namespace UI::Battle
