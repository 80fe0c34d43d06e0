#pragma once

#include <cstdint>

namespace MMO::Common {

// Outcome of one exchange, carried as one byte in the response frame. Any
// value other than Ok means the exchange failed and the frame has no body.
// A received byte outside the named values is kept as it is.
enum class ReturnCode : int32_t {
    Ok = 0,
    Fatal = 1,
    CloseConnect = 2,
    ParameterOutOfRange = 51,
    OperationNotSupported = 52,
    InvalidOperationParameter = 53,
    InvalidOperation = 54,
    ItemAccessDenied = 55,
    InterestAreaNotFound = 56,
    InterestAreaAlreadyExists = 57,
    WorldAlreadyExists = 101,
    WorldNotFound = 102,
    ItemAlreadyExists = 103,
    ItemNotFound = 104,
    OnNoResponce = 105,
};

// The member's name, or the number for a value without a name.
const char* ToString(ReturnCode code);

}  // namespace MMO::Common
