#pragma once
// Delayed and repeating calls by name, keyed by (owner, name). Several calls
// may share a key; cancelling by name cancels all of them. Calls come due
// against game time and run in the frame's timer phase, in the order they
// were scheduled; a repeating call whose period is shorter than a frame
// runs once for every period that has passed (see docs/ENGINE.md).
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/OwnerIndex.h"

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
    // Once and Repeating are pending; Ended: cancelled, run out, or a free
    // slot.
    enum class Kind : uint8_t { Ended, Once, Repeating };
    // What the pass reads, one slot per scheduled call.
    struct Timer {
        std::function<void()> fn;
        double due = 0;
        double period = 0;
        uint64_t seq = 0;  // scheduling order
        uint32_t slot = 0;
        Kind kind = Kind::Ended;
        bool Dead() const { return kind == Kind::Ended; }
    };
    struct Key {
        uint64_t owner = 0;
        std::string name;
    };
    struct Sleeper {
        double due;
        Timer* timer;
    };
    struct Pending {
        Timer timer;
        Key key;
    };

    static uint64_t OwnerId(const OwnerToken& owner);
    void Add(const OwnerToken& owner, std::string_view name, float delay, bool repeating, float period,
             std::function<void()> fn);
    void Place(Timer t, Key k);
    void End(Timer& t);
    template <class Match>
    void Cancel(uint64_t owner, const Match& match);
    template <class Match>
    bool Any(uint64_t owner, const Match& match) const;
    void Fire(Timer& t);
    void CatchUp(Timer& t, double now);
    void Wake(double now);
    void Sleep(Timer& t);
    void FreeSlot(Timer& t);
    void EndPass();
    void Compact();

    GameClock& m_clock;
    EngineLog& m_log;
    // Slots: a call keeps its slot from scheduling until the entry that
    // holds it (in m_due or m_sleepers) is dropped after its end. A deque,
    // so the entries may point at them.
    std::deque<Timer> m_timers;
    std::vector<Key> m_keys;
    std::vector<uint32_t> m_freeSlots;
    OwnerIndex m_owners;  // pending calls' slots by owner
    std::vector<uint32_t> m_cancelScratch;
    // Calls that were due at the last pass or are new, in scheduling order:
    // the pass walks only these, and one it finds not yet due goes to sleep
    // in the heap until its time.
    std::vector<Timer*> m_due;
    std::vector<Timer*> m_woken;
    std::vector<Timer*> m_merge;
    std::vector<Sleeper> m_sleepers;  // min-heap by due time
    // Calls scheduled during a pass wait here, so the pass never moves the
    // slot whose function is running.
    std::vector<Pending> m_added;
    // Cancelled during a pass: their functions go when it ends.
    std::vector<Timer*> m_cancelled;
    uint64_t m_nextSeq = 1;
    size_t m_live = 0;
    size_t m_stale = 0;  // entries in m_due and m_sleepers of ended calls
    bool m_inPass = false;
};

}  // namespace Oradun::Engine
