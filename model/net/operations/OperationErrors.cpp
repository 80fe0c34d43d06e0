/*
 * Turns operation results and the exception being handled into log text.
 */
#include "model/net/operations/OperationErrors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "model/net/operations/EOpRet.h"

namespace MMO::Common {

const char* ToString(EOpRet ret) {
    switch (ret) {
        case EOpRet::SUCCESS:
            return "SUCCESS";
        case EOpRet::FAULED:
            return "FAULED";
        case EOpRet::SUCCESS_NO_RESPONCE:
            return "SUCCESS_NO_RESPONCE";
        case EOpRet::CLOSE_CONNECT:
            return "CLOSE_CONNECT";
    }
    return "Unknown";
}

ErrorText ErrorText::OfCurrent() {
    ErrorText text;
    std::string type = "unknown exception";
    if (const std::type_info* info = abi::__cxa_current_exception_type()) {
        int status = 0;
        // The ABI call allocates the name with malloc, hence the free below; "St13runtime_error"
        // becomes "std::runtime_error".
        char* name = abi::__cxa_demangle(info->name(), nullptr, nullptr, &status);
        type = status == 0 && name ? name : info->name();
        std::free(name);
    }
    try {
        // Rethrowing gives access to what() without knowing the type. With no exception being
        // handled, this line would end the process through std::terminate.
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

}  // namespace MMO::Common
