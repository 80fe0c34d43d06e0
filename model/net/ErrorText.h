#pragma once

#include <string>
#include <string_view>

namespace MMO::Network {
class LogLimiter;
}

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
    // The same through limiter, keyed by source and the exception's type:
    // for errors that a peer or a file can cause again and again.
    static void LogCurrent(MMO::Network::LogLimiter& limiter, std::string_view source);
};

}  // namespace MMO::Common
