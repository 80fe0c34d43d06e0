#pragma once
// A test that owns a connection pumps it as the app's entry object does: a
// repeating timed call every period of game time on the context's timers,
// ending with this object. Connections schedule no pump of their own.
#include <functional>
#include <utility>

#include "engine/core/EngineContext.h"
#include "engine/core/OwnerToken.h"

namespace RcTest {

class OwnerPump {
public:
    // period: [Units: s] of game time; the first call comes one period from now.
    OwnerPump(Oradun::Engine::EngineContext& ctx, float period, std::function<void()> pump) : m_owner(ctx) {
        ctx.Timers().InvokeRepeating(m_owner, "OwnerPump", period, period, std::move(pump));
    }

private:
    Oradun::Engine::OwnerToken m_owner;
};

}  // namespace RcTest
