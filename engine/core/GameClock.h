#pragma once
// The clocks of one running client, advanced by the frame loop only.
// Game time is the sum of the clamped frame deltas (it stands still while
// the application is paused); real time is read from the time source.
// Internally double so that hours of play keep sub-millisecond steps; the
// float readers are what game code uses.
#include <cstdint>
#include <memory>

#include "engine/core/TimeSource.h"

namespace Oradun::Engine {

class GameClock {
public:
    // Default frame-delta clamp: a stall of any length counts as 1/3 s.
    static constexpr float kDefaultMaximumDeltaTime = 1.0f / 3.0f;
    // Default fixed step (50 Hz).
    static constexpr float kDefaultFixedDeltaTime = 0.02f;
    // Limits of both settings; with them a frame runs at most 1000 fixed steps.
    static constexpr float kMinStep = 0.001f;
    static constexpr float kMaxStep = 1.0f;

    explicit GameClock(std::shared_ptr<ITimeSource> source);

    // Game seconds since start; inside a fixed step the fixed-step time.
    float Time() const { return float(InFixedStep() ? m_fixedTime : m_time); }
    double TimeDouble() const { return InFixedStep() ? m_fixedTime : m_time; }
    // Clamped seconds of this frame; inside a fixed step FixedDeltaTime().
    float DeltaTime() const { return InFixedStep() ? m_fixedDelta : m_delta; }
    // Frame delta before the clamp (never negative).
    float UnclampedDeltaTime() const { return m_rawDelta; }
    // Real seconds since this clock was made, from the time source.
    float RealTimeSinceStartup() const { return float(m_source->Now() - m_start); }
    double RealTimeSinceStartupDouble() const { return m_source->Now() - m_start; }
    // Frames begun since start; the first frame is 1.
    int64_t FrameCount() const { return m_frame; }

    float FixedDeltaTime() const { return m_fixedDelta; }
    // [Limit: kMinStep..kMaxStep] [Units: s]; NaN keeps the old value.
    void SetFixedDeltaTime(float seconds);
    float MaximumDeltaTime() const { return m_maxDelta; }
    // [Limit: kMinStep..kMaxStep] [Units: s]; NaN keeps the old value.
    void SetMaximumDeltaTime(float seconds);
    // Game seconds not yet consumed by fixed steps. [Limit: 0..FixedDeltaTime())
    double FixedAccumulator() const { return m_accumulator; }
    double FixedTime() const { return m_fixedTime; }
    bool InFixedStep() const { return m_inFixed; }

    ITimeSource& Source() { return *m_source; }

    // Frame loop only. Starts a frame with rawDelta real seconds: negative or
    // NaN counts as 0, more than MaximumDeltaTime() as that maximum.
    void BeginFrame(double rawDelta);
    // Frame loop only: true (and inside a fixed step) while another fixed
    // step is due this frame.
    bool NextFixedStep();

private:
    std::shared_ptr<ITimeSource> m_source;
    double m_start = 0;
    double m_time = 0;
    double m_fixedTime = 0;
    double m_accumulator = 0;
    float m_delta = 0;
    float m_rawDelta = 0;
    float m_fixedDelta = kDefaultFixedDeltaTime;
    float m_maxDelta = kDefaultMaximumDeltaTime;
    int64_t m_frame = 0;
    bool m_inFixed = false;
};

}  // namespace Oradun::Engine
