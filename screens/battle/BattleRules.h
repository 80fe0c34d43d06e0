#pragma once
// The battle-mode view of the battle screens: the mode views derive from it.
// Over the game's base it turns the round-timer event into the HUD's round
// timer and hands local hits and damage reports to the HUD root it names.
#include <cstdint>
#include <string>

#include "app/game/GameRules.h"

namespace UI::Battle {
class BattleUi;
}

namespace Rules {

class GameRules : public ::GameRules {
public:
    // Base::EEvents.
    static constexpr int32_t ON_KILL = 0;
    static constexpr int32_t ON_SYNCH_TIMER = 1;
    static constexpr int32_t ON_START_GAME = 2;
    static constexpr int32_t ON_SYNCH_ALIVE = 3;
    static constexpr int32_t _CHILDS_EVENTS_BEGIN = 4;

    // The HUD root of this battle scene; none: the reports go nowhere.
    UI::Battle::BattleUi* m_canvas = nullptr;

    void OnLocalHit(int32_t chankId, const Oradun::Physics::RaycastHit& hit,
                    const Oradun::Engine::Vector3& vRayDir) override;
    // ON_SYNCH_TIMER with an integer "timer": the HUD's round timer.
    void OnGameRulerEvent(int32_t eventId, const MMO::Common::PropertyTable& parameters) override;
    void OnPlayerDamageInfo(MMO::Client::Vantor::Item* caster,
                            const MMO::Common::Events::Sv2Cl_DamageInfo& data) override;

    // The integer parameter name; false when absent or not an integer.
    static bool TryReadValue(const std::string& name, const MMO::Common::PropertyTable& table,
                             int32_t& value);
};

}  // namespace Rules
