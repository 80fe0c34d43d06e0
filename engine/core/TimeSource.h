#pragma once
// Where the frame loop reads real time from. The running client uses the
// monotonic clock; tests install a ManualTimeSource and step it by hand.
#include <chrono>

namespace Oradun::Engine {

class ITimeSource {
public:
    virtual ~ITimeSource() = default;
    // Seconds since an arbitrary fixed origin; never goes backwards.
    virtual double Now() const = 0;
    // Moves virtual time on by seconds; real time passes by itself, so the
    // steady source ignores it.
    virtual void Advance(double seconds) { (void)seconds; }
};

class SteadyTimeSource final : public ITimeSource {
public:
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

// Virtual time; starts at 0 and moves only through Advance.
class ManualTimeSource final : public ITimeSource {
public:
    double Now() const override { return m_now; }
    // Negative and NaN steps are ignored: time never runs backwards.
    void Advance(double seconds) override {
        if (seconds > 0) m_now += seconds;
    }

private:
    double m_now = 0;
};

}  // namespace Oradun::Engine
