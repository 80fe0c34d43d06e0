#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "model/net/ErrorText.h"

namespace MMO::Common {

// Raised by the members that a class leaves to its subclasses, and by the
// manager calls that one side of a connection does not support.
class NotImplementedError : public std::logic_error {
public:
    NotImplementedError() : std::logic_error("The method or operation is not implemented.") {}
};

// A received record of another type than the handler expects.
class RecordTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A received response that does not hold a record of the expected type:
// no record at all (its presence byte is not 0, or the body is empty), or
// bytes that do not decode. Raised before the completion step runs.
class UnreadableAnswerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace MMO::Common
