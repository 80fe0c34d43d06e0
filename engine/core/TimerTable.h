#pragma once
// Delayed and repeating calls by name, keyed by (owner, name). Several calls
// may share a key; cancelling by name cancels all of them. Calls come due
// against game time and run in the frame's timer phase, in the order they
// were scheduled; a repeating call whose period is shorter than a frame
// runs once for every period that has passed (see docs/ENGINE.md).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Oradun::Engine {

class EngineLog;
class GameClock;
class OwnerToken;

class TimerTable {
public:
    // Catch-up limit of one repeating call per frame; past it the missed
    // periods are dropped and the call keeps its rhythm from now.
    static constexpr int kMaxCallsPerFrame = 1000;

    TimerTable(GameClock& clock, EngineLog& log) : m_clock(clock), m_log(log) {}

    // fn once after delay game seconds [Limit: negative or NaN counts as 0].
    void Invoke(const OwnerToken& owner, std::string_view name, float delay, std::function<void()> fn);
    // fn after firstDelay, then every period game seconds. A period that is
    // not positive (or NaN) repeats once per frame.
    void InvokeRepeating(const OwnerToken& owner, std::string_view name, float firstDelay, float period,
                         std::function<void()> fn);
    // Cancels every call of owner under name.
    void CancelInvoke(const OwnerToken& owner, std::string_view name);
    // Cancels every call of owner.
    void CancelInvoke(const OwnerToken& owner) { CancelOwner(OwnerId(owner)); }
    void CancelOwner(uint64_t ownerId);
    // A call of owner under name is pending.
    bool IsInvoking(const OwnerToken& owner, std::string_view name) const;
    bool IsInvoking(const OwnerToken& owner) const;
    size_t Count() const;

    // Frame loop only: runs every call due at game time now.
    void RunDue(double now);

private:
    struct Timer {
        uint64_t owner = 0;
        std::string name;
        double due = 0;
        double period = 0;
        bool repeating = false;
        bool dead = false;
        std::function<void()> fn;
    };
    static uint64_t OwnerId(const OwnerToken& owner);
    void Add(const OwnerToken& owner, std::string_view name, float delay, bool repeating, float period,
             std::function<void()> fn);
    void Fire(Timer& t);

    GameClock& m_clock;
    EngineLog& m_log;
    std::vector<Timer> m_timers;
    // Calls scheduled during a pass wait here, so the pass never moves the
    // entry whose function is running.
    std::vector<Timer> m_added;
    bool m_inPass = false;
    size_t m_dead = 0;
};

}  // namespace Oradun::Engine
