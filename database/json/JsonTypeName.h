#pragma once
// Compile-time names of C++ types for the "__class" tag and the mapper's
// messages, taken from the compiler's own spelling of the template argument.
#include <string_view>

// At global scope: g++ spells names relative to the function's own
// namespace, so a function inside MMO::DbProxy would see "StaticData::vehicle".
// g++: "... [with T = NAME; ...]", clang: "... [T = NAME]".
template <class T>
constexpr std::string_view RcJsonQualifiedTypeName() {
    std::string_view f = __PRETTY_FUNCTION__;
    constexpr std::string_view key = "T = ";
    const size_t b = f.find(key) + key.size();
    const size_t e = f.find_first_of(";]", b);
    return f.substr(b, e - b);
}

namespace MMO::DbProxy {

// Qualified name as the compiler spells it ("MMO::DbProxy::StaticData::vehicle",
// "Zoz2Od::Variant<int>").
template <class T>
constexpr std::string_view QualifiedTypeName() {
    return RcJsonQualifiedTypeName<T>();
}

// The unqualified name without template arguments ("vehicle", "Variant").
constexpr std::string_view SimpleTypeName(std::string_view qualified) {
    // Drop trailing template arguments, matching nested brackets.
    if (!qualified.empty() && qualified.back() == '>') {
        int open = 0;
        for (size_t i = qualified.size(); i-- > 0;) {
            if (qualified[i] == '>') ++open;
            if (qualified[i] == '<' && --open == 0) {
                qualified = qualified.substr(0, i);
                break;
            }
        }
    }
    const size_t colon = qualified.rfind("::");
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 2);
}

template <class T>
constexpr std::string_view SimpleTypeName() {
    return SimpleTypeName(QualifiedTypeName<T>());
}

}  // namespace MMO::DbProxy
