#include "engine/core/GameClock.h"

#include <algorithm>
#include <cmath>

namespace Oradun::Engine {

GameClock::GameClock(std::shared_ptr<ITimeSource> source)
    : m_source(source ? std::move(source) : std::make_shared<SteadyTimeSource>()) {
    m_start = m_source->Now();
}

void GameClock::SetFixedDeltaTime(float seconds) {
    if (std::isnan(seconds)) return;
    m_fixedDelta = std::clamp(seconds, kMinStep, kMaxStep);
}

void GameClock::SetMaximumDeltaTime(float seconds) {
    if (std::isnan(seconds)) return;
    m_maxDelta = std::clamp(seconds, kMinStep, kMaxStep);
}

void GameClock::BeginFrame(double rawDelta) {
    if (!(rawDelta > 0)) rawDelta = 0;  // also NaN
    m_rawDelta = float(rawDelta);
    double d = std::min(rawDelta, double(m_maxDelta));
    m_delta = float(d);
    m_time += double(m_delta);
    m_accumulator += double(m_delta);
    ++m_frame;
    m_inFixed = false;
}

bool GameClock::NextFixedStep() {
    // A microsecond of tolerance: float steps such as 0.1f are a little
    // longer than their decimal, and ten of them must still fit in 1 s.
    const double step = double(m_fixedDelta);
    if (m_accumulator + 1e-6 >= step) {
        m_accumulator = std::max(0.0, m_accumulator - step);
        m_fixedTime += step;
        m_inFixed = true;
        return true;
    }
    m_inFixed = false;
    return false;
}

}  // namespace Oradun::Engine
