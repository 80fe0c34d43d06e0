#pragma once
// Everything that belongs to one running client: the engine core (log,
// clocks, random source, timed calls, routines, frame loop) and, in its
// module table, the state and services of every later layer (the scene, the
// platform services, the client's connections). It is the one context of a
// client: nothing of it is process-wide, so a test runs two clients and a
// server in one process, each with its own context. The current context is
// a per-thread pointer that the frame loop sets around each frame and
// CurrentContextScope sets by hand; the Instance accessors of every layer
// read it.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameClock.h"
#include "engine/core/OwnerToken.h"
#include "engine/core/Random.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/TimeSource.h"
#include "engine/core/TimerTable.h"
#include "engine/core/WallClock.h"

namespace Oradun::Engine {

namespace detail {
// What an OwnerToken reaches when it dies; outlived by tokens, so they hold
// it weakly.
struct OwnerHub {
    RoutineScheduler* routines = nullptr;
    TimerTable* timers = nullptr;
    uint64_t nextId = 1;
};
}  // namespace detail

class EngineContext {
public:
    struct Options {
        // Real-time source; null: the monotonic clock.
        std::shared_ptr<ITimeSource> time;
        // Calendar clock; null: the system clock.
        std::shared_ptr<IWallClock> wall;
        uint32_t seed = 5489u;
    };

    EngineContext() : EngineContext(Options{}) {}
    explicit EngineContext(Options options);
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;
    ~EngineContext();

    // The context of the frame being run (or set by CurrentContextScope).
    static EngineContext* TryCurrent();
    // Same; terminates when none is current (a programming error).
    static EngineContext& Current();

    EngineLog& Log() { return m_log; }
    GameClock& Clock() { return m_clock; }
    IWallClock& Wall() { return *m_wall; }
    Random& Rand() { return m_random; }
    TimerTable& Timers() { return m_timers; }
    RoutineScheduler& Routines() { return m_routines; }
    FrameLoop& Loop() { return m_loop; }

    // A per-client module of a later layer (the scene, the update queue's
    // state), made on first use (with this context when T takes one) and
    // owned by the context. Modules are destroyed newest first, before
    // anything else of the context, so they may still log and stop their
    // routines and timed calls.
    template <class T>
    T& Module() {
        if (T* found = FindModule<T>()) return *found;
        std::shared_ptr<T> made;
        if constexpr (std::is_constructible_v<T, EngineContext&>)
            made = std::make_shared<T>(*this);
        else
            made = std::make_shared<T>();
        T& ref = *made;
        m_modules.push_back({&ModuleKey<T>::id, std::move(made)});
        return ref;
    }
    // Makes the context's T from args (a module that needs more than the
    // context: the services with their configuration, an upper layer's state
    // made from the services); throws std::logic_error when there is one.
    template <class T, class... Args>
    T& Emplace(Args&&... args) {
        if (FindModule<T>()) throw std::logic_error("the engine context has this module already");
        auto made = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *made;
        m_modules.push_back({&ModuleKey<T>::id, std::move(made)});
        return ref;
    }
    // The module of type T, or null when none was made (or it is gone).
    template <class T>
    T* FindModule() const {
        for (const auto& m : m_modules)
            if (m.key == &ModuleKey<T>::id) return static_cast<T*>(m.object.get());
        return nullptr;
    }

private:
    template <class T>
    struct ModuleKey {
        static inline const char id = 0;
    };
    struct ModuleEntry {
        const void* key;
        std::shared_ptr<void> object;
    };
    friend class OwnerToken;
    friend class CurrentContextScope;

    // Declared so that the log outlives everything that logs while dying.
    EngineLog m_log;
    GameClock m_clock;
    std::shared_ptr<IWallClock> m_wall;
    Random m_random;
    TimerTable m_timers;
    RoutineScheduler m_routines;
    FrameLoop m_loop;
    std::shared_ptr<detail::OwnerHub> m_hub;
    std::vector<ModuleEntry> m_modules;
};

// Makes ctx current for a scope and restores the previous one after.
class CurrentContextScope {
public:
    explicit CurrentContextScope(EngineContext& ctx);
    ~CurrentContextScope();
    CurrentContextScope(const CurrentContextScope&) = delete;
    CurrentContextScope& operator=(const CurrentContextScope&) = delete;

private:
    EngineContext* m_previous;
};

}  // namespace Oradun::Engine
