#pragma once
// A type's name as the source writes it ("std::runtime_error"), not the ABI's
// mangled form ("St13runtime_error"): what log lines and error texts show.
#include <string>
#include <typeinfo>

namespace Oradun {

// The mangled name when it cannot be demangled.
std::string ReadableTypeName(const std::type_info& type);

}  // namespace Oradun
