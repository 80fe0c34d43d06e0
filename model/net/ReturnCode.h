#pragma once

#include <cstdint>

#include "base/EnumList.h"

namespace MMO::Common {

// Outcome of one exchange, carried as one byte in the response frame. Any
// value other than Ok means the exchange failed and the frame has no body.
// A received byte outside the named values is kept as it is.
#define RC_RETURN_CODE_LIST(X)       \
    X(Ok, 0)                         \
    X(Fatal, 1)                      \
    X(CloseConnect, 2)               \
    X(ParameterOutOfRange, 51)       \
    X(OperationNotSupported, 52)     \
    X(InvalidOperationParameter, 53) \
    X(InvalidOperation, 54)          \
    X(ItemAccessDenied, 55)          \
    X(InterestAreaNotFound, 56)      \
    X(InterestAreaAlreadyExists, 57) \
    X(WorldAlreadyExists, 101)       \
    X(WorldNotFound, 102)            \
    X(ItemAlreadyExists, 103)        \
    X(ItemNotFound, 104)             \
    X(OnNoResponce, 105)
RC_ENUM(ReturnCode, int32_t, RC_RETURN_CODE_LIST)

// The member's name, or the number for a value without a name.
const char* ToString(ReturnCode code);

}  // namespace MMO::Common
