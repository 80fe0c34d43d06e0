#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "model/server/IFiber.h"

namespace MMO::Network::Fibers {

// A periodic server job on its own thread: first after the start delay,
// then each interval after the previous run ended. A job that raises an
// error is logged and the fiber starts over on a new thread (start delay
// again). Never two runs at once; nothing runs once Dispose has returned.
// Never destroy a fiber from inside its own job: the worker still runs
// after the job returns.
class ScheduleFiber : public IFiber {
public:
    ScheduleFiber(std::function<void()> call, int32_t startDelayMs, int32_t intervalMs);
    ~ScheduleFiber() override;
    ScheduleFiber(const ScheduleFiber&) = delete;
    ScheduleFiber& operator=(const ScheduleFiber&) = delete;

    // Starts a worker thread; does nothing after Dispose.
    void Start() override;
    // Stops the fiber: a pending wait ends at once and the worker is joined
    // (from inside the job, the worker ends when the job returns and the
    // destructor joins it).
    virtual void Dispose();

protected:
    // After a failing job: starts again if the fiber has not been disposed.
    virtual void OnException();

private:
    void Run();
    // Sleeps ms unless disposed first; true when disposed.
    bool WaitAborted(int32_t ms);

    std::thread m_thred;  // under m_mutex
    std::function<void()> m_call;
    const int32_t m_startDelayMs;
    const int32_t m_intervalDelayMs;
    std::atomic<bool> m_abort{false};

    std::mutex m_mutex;
    std::condition_variable m_wake;
};

}  // namespace MMO::Network::Fibers
