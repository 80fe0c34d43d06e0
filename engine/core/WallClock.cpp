/*
 * Supplies calendar time in 100 ns ticks, either from the operating system or from a value set by
 * hand. LocalNow is built on the two virtual calls, so both clocks share one conversion, and it
 * clamps the shifted sum so that an offset cannot push a time near either end out of the DateTime
 * range.
 */
#include "engine/core/WallClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace Oradun::Engine {

namespace {

constexpr int64_t kUnixEpochTicks = 621355968000000000LL;  // 1970-01-01 in DateTime ticks
constexpr int32_t kMaxOffsetSeconds = 18 * 3600;

int64_t ClampTicks(int64_t t) {
    return std::clamp<int64_t>(t, Vorb::DateTime::MinTicks, Vorb::DateTime::MaxTicks);
}

}  // namespace

Vorb::DateTime IWallClock::LocalNow() const {
    Vorb::DateTime utc = UtcNow();
    int64_t shift = int64_t(LocalOffsetSeconds()) * Vorb::DateTime::TicksPerSecond;
    return {ClampTicks(utc.ticks + shift), Vorb::DateTime::Kind::Local};
}

Vorb::DateTime SystemWallClock::UtcNow() const {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    int64_t ticks100ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    return {ClampTicks(kUnixEpochTicks + ticks100ns), Vorb::DateTime::Kind::Utc};
}

int32_t SystemWallClock::LocalOffsetSeconds() const {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // On failure the offset is 0, so local time equals UTC. tm_gmtoff is seconds east of UTC with
    // daylight saving included.
    if (!localtime_r(&now, &local)) return 0;
    return std::clamp<int32_t>(int32_t(local.tm_gmtoff), -kMaxOffsetSeconds, kMaxOffsetSeconds);
}

void ManualWallClock::SetUtc(int64_t ticks) {
    m_ticks = ClampTicks(ticks);
}

void ManualWallClock::AdvanceSeconds(double seconds) {
    if (!std::isfinite(seconds)) return;
    // The step in ticks on its own: a double cannot hold today's tick count
    // exactly.
    const double limit = double(Vorb::DateTime::MaxTicks);
    // Bounded before rounding, so llround gets a value that fits int64_t and -d below cannot
    // overflow.
    const double step = std::clamp(seconds * double(Vorb::DateTime::TicksPerSecond), -limit, limit);
    const int64_t d = int64_t(std::llround(step));
    // Compares against the room left instead of adding first, so the sum cannot overflow. With
    // m_ticks at 5, a step of -1 s gives 0.
    m_ticks = d >= 0 ? (m_ticks > Vorb::DateTime::MaxTicks - d ? Vorb::DateTime::MaxTicks : m_ticks + d)
                     : (m_ticks < -d ? 0 : m_ticks + d);
}

void ManualWallClock::SetLocalOffsetSeconds(int32_t seconds) {
    m_offsetSeconds = std::clamp(seconds, -kMaxOffsetSeconds, kMaxOffsetSeconds);
}

}  // namespace Oradun::Engine
