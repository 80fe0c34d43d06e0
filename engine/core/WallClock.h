#pragma once
// Calendar time: UTC now and the local offset from UTC. Tests install a
// ManualWallClock.
#include <cstdint>

#include "model/serializer/VorbValues.h"

namespace Oradun::Engine {

class IWallClock {
public:
    virtual ~IWallClock() = default;
    // Kind Utc.
    virtual Vorb::DateTime UtcNow() const = 0;
    // Local time minus UTC time now, in seconds. [Limit: +-18 h]
    virtual int32_t LocalOffsetSeconds() const = 0;

    // Local time minus UTC time in whole minutes, truncated toward zero.
    int32_t LocalOffsetMinutes() const { return LocalOffsetSeconds() / 60; }
    // Kind Local: UtcNow() shifted by the local offset.
    Vorb::DateTime LocalNow() const;
};

// The operating system's clock and time zone.
class SystemWallClock final : public IWallClock {
public:
    Vorb::DateTime UtcNow() const override;
    int32_t LocalOffsetSeconds() const override;
};

// A fixed calendar time that tests set and move.
class ManualWallClock final : public IWallClock {
public:
    Vorb::DateTime UtcNow() const override { return {m_ticks, Vorb::DateTime::Kind::Utc}; }
    int32_t LocalOffsetSeconds() const override { return m_offsetSeconds; }

    // ticks: 100 ns units since 0001-01-01, clamped to the DateTime range.
    void SetUtc(int64_t ticks);
    void AdvanceSeconds(double seconds);
    // Clamped to +-18 h.
    void SetLocalOffsetSeconds(int32_t seconds);

private:
    int64_t m_ticks = 0;
    int32_t m_offsetSeconds = 0;
};

}  // namespace Oradun::Engine
