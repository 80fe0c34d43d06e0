#pragma once

#include <cstdint>

#include "base/EnumList.h"

namespace Oradun::Engine {

// The keys the game reads (movement, the handful of bound actions).
// The list macro takes KEY_ since X is itself a key.
// clang-format off
#define RC_KEY_CODE_LIST(KEY_) \
    KEY_(None, 0) \
    KEY_(Backspace, 8) \
    KEY_(Tab, 9) \
    KEY_(Return, 13) \
    KEY_(Escape, 27) \
    KEY_(Space, 32) \
    KEY_(Alpha0, 48) \
    KEY_(Alpha1, 49) \
    KEY_(Alpha2, 50) \
    KEY_(Alpha3, 51) \
    KEY_(Alpha4, 52) \
    KEY_(Alpha5, 53) \
    KEY_(Alpha6, 54) \
    KEY_(Alpha7, 55) \
    KEY_(Alpha8, 56) \
    KEY_(Alpha9, 57) \
    KEY_(A, 97) \
    KEY_(B, 98) \
    KEY_(C, 99) \
    KEY_(D, 100) \
    KEY_(E, 101) \
    KEY_(F, 102) \
    KEY_(G, 103) \
    KEY_(H, 104) \
    KEY_(I, 105) \
    KEY_(J, 106) \
    KEY_(K, 107) \
    KEY_(L, 108) \
    KEY_(M, 109) \
    KEY_(N, 110) \
    KEY_(O, 111) \
    KEY_(P, 112) \
    KEY_(Q, 113) \
    KEY_(R, 114) \
    KEY_(S, 115) \
    KEY_(T, 116) \
    KEY_(U, 117) \
    KEY_(V, 118) \
    KEY_(W, 119) \
    KEY_(X, 120) \
    KEY_(Y, 121) \
    KEY_(Z, 122) \
    KEY_(UpArrow, 273) \
    KEY_(DownArrow, 274) \
    KEY_(RightArrow, 275) \
    KEY_(LeftArrow, 276) \
    KEY_(F1, 282) \
    KEY_(F2, 283) \
    KEY_(F3, 284) \
    KEY_(F4, 285) \
    KEY_(LeftShift, 304) \
    KEY_(RightShift, 303) \
    KEY_(LeftControl, 306) \
    KEY_(RightControl, 305) \
    KEY_(LeftAlt, 308) \
    KEY_(RightAlt, 307)
// clang-format on
RC_ENUM(KeyCode, int32_t, RC_KEY_CODE_LIST)

}  // namespace Oradun::Engine
