#pragma once

#include <string>

namespace MMO::Common {

// How an error is written to the network log. C++ exceptions carry no stack
// trace, so the trace line names the exception's type.
struct ErrorText {
    std::string Message;     // what()
    std::string FullText;    // "<type>: <message>"
    std::string StackTrace;  // "at <type>"

    // Describes the exception being handled; call inside a catch block.
    static ErrorText OfCurrent();
    // Logs the exception being handled as two error lines, message then
    // trace (the form of the server's work items and jobs).
    static void LogCurrent();
};

}  // namespace MMO::Common
