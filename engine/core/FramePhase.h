#pragma once
// The phases of one frame, in the order they run (docs/ENGINE.md).
#include <cstdint>

#include "base/EnumList.h"

namespace Oradun::Engine {

#define RC_FRAME_PHASE_LIST(X) \
    X(None, 0)                 \
    X(FixedUpdate, 1)          \
    X(LoaderCompletions, 2)    \
    X(Timers, 3)               \
    X(Update, 4)               \
    X(Routines, 5)             \
    X(Animation, 6)            \
    X(LateUpdate, 7)           \
    X(Render, 8)               \
    X(EndOfFrame, 9)
RC_ENUM(EFramePhase, int32_t, RC_FRAME_PHASE_LIST)

}  // namespace Oradun::Engine
