/*
 * Passes battle events on to the HUD root, and drops them while none is set. Of the ruler events
 * only the timer gets through; its value comes out of the event's property table by way of a
 * static helper that needs no rules object, so the health bar uses it too.
 */
#include "screens/battle/BattleRules.h"

#include <limits>
#include <type_traits>
#include <variant>

#include "screens/battle/BattleUi.h"

namespace Rules {

void GameRules::OnLocalHit(int32_t chankId, const Oradun::Physics::RaycastHit& hit,
                           const Oradun::Engine::Vector3& vRayDir) {
    if (m_canvas) m_canvas->OnLocalHit(chankId, hit, vRayDir);
}

void GameRules::OnGameRulerEvent(int32_t eventId, const MMO::Common::PropertyTable& parameters) {
    if (eventId != ON_SYNCH_TIMER) return;
    int32_t timer = 0;
    // Without a readable "timer" the HUD keeps its last time.
    if (m_canvas && TryReadValue("timer", parameters, timer)) m_canvas->SetRoundTimer(timer);
}

void GameRules::OnPlayerDamageInfo(MMO::Client::Vantor::Item* caster,
                                   const MMO::Common::Events::Sv2Cl_DamageInfo& data) {
    if (m_canvas) m_canvas->OnPlayerDamageInfo(caster, data);
}

bool GameRules::TryReadValue(const std::string& name, const MMO::Common::PropertyTable& table,
                             int32_t& value) {
    const MMO::Common::PropertyValue* stored = table.Find(name);
    if (!stored) return false;
    // Any integer kind that fits; a float, a text or a bool counts as absent.
    return std::visit(
        [&value](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // bool is an integral type in C++, so it has to be shut out by name.
            if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
                if constexpr (sizeof(T) > sizeof(int32_t)) {
                    // A signed 64-bit 3000000000 is refused and value stays untouched.
                    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                        return false;
                }
                value = static_cast<int32_t>(v);
                return true;
            } else {
                return false;
            }
        },
        *stored);
}

}  // namespace Rules
