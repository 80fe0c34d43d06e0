#pragma once

#include <exception>
#include <stdexcept>
#include <string>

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

// How an error is written to the network log. C++ exceptions carry no stack
// trace, so the trace line names the exception's type.
struct ErrorText {
    std::string Message;     // what()
    std::string FullText;    // "<type>: <message>"
    std::string StackTrace;  // "at <type>"

    // Describes the exception being handled; call inside a catch block.
    static ErrorText OfCurrent();
};

}  // namespace MMO::Common
