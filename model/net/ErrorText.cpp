/*
 * Turns the exception being handled into text by throwing it again and catching it locally, while
 * the C++ runtime's record of the current exception supplies the type name. Both LogCurrent forms
 * build on OfCurrent and differ in whether a limiter decides if the two lines are written.
 */
#include "model/net/ErrorText.h"

#include <cxxabi.h>

#include <exception>
#include <typeinfo>

#include "model/net/LogLimiter.h"
#include "model/net/NetCore.h"
#include "model/serializer/TypeName.h"

namespace MMO::Common {

ErrorText ErrorText::OfCurrent() {
    ErrorText text;
    std::string type = "unknown exception";
    if (const std::type_info* info = abi::__cxa_current_exception_type())
        type = Oradun::ReadableTypeName(*info);
    try {
        // With no exception being handled, this rethrow ends the process through std::terminate.
        throw;
    } catch (const std::exception& e) {
        text.Message = e.what();
    } catch (...) {
        text.Message = "unknown error";
    }
    text.FullText = type + ": " + text.Message;
    text.StackTrace = "at " + type;
    return text;
}

void ErrorText::LogCurrent() {
    const auto error = OfCurrent();
    auto log = MMO::Network::NetCore::Log();
    log->Error(error.Message);
    log->Error(error.StackTrace);
}

void ErrorText::LogCurrent(MMO::Network::LogLimiter& limiter, std::string_view source) {
    const auto error = OfCurrent();
    // The trace line goes with its message line, never alone.
    if (limiter.Error(source, error.StackTrace, error.Message))
        MMO::Network::NetCore::Log()->Error(error.StackTrace);
}

}  // namespace MMO::Common
