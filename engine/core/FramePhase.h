#pragma once
// The phases of one frame, in the order they run (docs/ENGINE.md).
#include <cstdint>

#include "base/EnumList.h"

namespace Oradun::Engine {

#define RC_FRAME_PHASE_LIST(X) \
    X(None, 0)                 \
    X(Input, 1)                \
    X(FixedUpdate, 2)          \
    X(LoaderCompletions, 3)    \
    X(Timers, 4)               \
    X(Update, 5)               \
    X(Routines, 6)             \
    X(Animation, 7)            \
    X(LateUpdate, 8)           \
    X(Render, 9)               \
    X(EndOfFrame, 10)
RC_ENUM(EFramePhase, int32_t, RC_FRAME_PHASE_LIST)

}  // namespace Oradun::Engine
