#pragma once
// The helpers' multicast event is the engine's (listeners held by scoped
// subscriptions, a throwing listener logged, never null).
#include "engine/core/Event.h"

namespace Utils {

template <class... Args>
using Event = Oradun::Engine::Event<Args...>;
using Oradun::Engine::Subscription;

}  // namespace Utils
