/*
 * Turns a type_info into display text through the C++ ABI demangler.
 */
#include "model/serializer/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Oradun {

std::string ReadableTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler returns a malloc'ed buffer, so std::free must release it.
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(type.name());
}

}  // namespace Oradun
