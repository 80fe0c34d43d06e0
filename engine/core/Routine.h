#pragma once
// Routines: C++20 coroutines that the frame loop resumes after waits.
//
//   Routine Blink(Lamp& l) {
//       for (;;) {
//           l.On();
//           co_await WaitForSeconds{0.5f};
//           l.Off();
//           co_await NextFrame{};
//       }
//   }
//   ctx.Routines().Start(owner, Blink(lamp), "Blink");
//
// A routine may await only the waits below (NextFrame, WaitForSeconds,
// WaitForEndOfFrame, WaitUntil, a RoutineHandle or another Routine), so each
// resumption happens on the main thread in a known phase of the frame.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace Oradun::Engine {

class RoutineScheduler;

// Resume in the routine phase of the next frame.
struct NextFrame {};
// Resume in the routine phase once seconds of game time have passed, no
// earlier than the next frame. [Units: s] negative or NaN counts as 0.
struct WaitForSeconds {
    float seconds = 0;
};
// Resume at the end of this frame (after rendering); awaited during the
// end-of-frame pass, at the end of the next frame.
struct WaitForEndOfFrame {};
// Resume in the routine phase of the first frame after this one in which
// condition() is true. A condition that throws ends the routine (logged).
struct WaitUntil {
    std::function<bool()> condition;
};

// Refers to a started routine; stays valid (reading as not running) after
// the routine ends. Awaiting it waits until that routine has ended.
struct RoutineHandle {
    uint32_t slot = 0;
    uint32_t generation = 0;  // 0: no routine
    bool Valid() const { return generation != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // The wait for another routine, over at once when that one has ended.
    struct Awaiter {
        bool ready;
        bool await_ready() const noexcept { return ready; }
        void await_suspend(Handle) const noexcept {}
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        uint32_t slot = 0;
        uint32_t generation = 0;
        bool running = false;
        bool stopRequested = false;
        std::exception_ptr error;

        // Frames come from a per-thread cache of freed frames by size
        // class, so starting routines in a steady game does not reach the
        // general heap.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        // An ending routine parks no wait.
        void return_void() noexcept;
        void unhandled_exception() noexcept;

        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(WaitForSeconds w);
        std::suspend_always await_transform(WaitForEndOfFrame);
        std::suspend_always await_transform(WaitUntil w);
        Awaiter await_transform(RoutineHandle h);
        // Starts the routine under this routine's owner and waits for its end.
        Awaiter await_transform(Routine r);
    };

    Routine(Routine&& o) noexcept : m_h(std::exchange(o.m_h, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (m_h) m_h.destroy();
            m_h = std::exchange(o.m_h, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    // A routine never started is dropped without running.
    ~Routine() {
        if (m_h) m_h.destroy();
    }

    Handle Release() { return std::exchange(m_h, {}); }

private:
    explicit Routine(Handle h) : m_h(h) {}
    Handle m_h;
};

}  // namespace Oradun::Engine
