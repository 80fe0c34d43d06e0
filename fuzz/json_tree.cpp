// Parses arbitrary bytes with the linear tree builder into both tree kinds
// and checks it against the library's own parser: the same tree (members in
// the same order, a repeated key in its first place with its last value)
// whenever the library accepts the text within the depth limit, a refusal
// otherwise, a NUL byte always refused, and a reason that stays short.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/JsonTreeBuilder.h"

namespace {

constexpr int kDepth = 16;

// Arrays and objects nested inside each other, counted without recursion.
template <class Json>
int Depth(const Json& root) {
    int deepest = 0;
    std::vector<std::pair<const Json*, int>> todo{{&root, 0}};
    while (!todo.empty()) {
        auto [node, above] = todo.back();
        todo.pop_back();
        if (!node->is_structured()) continue;
        deepest = std::max(deepest, above + 1);
        for (const auto& child : *node) todo.emplace_back(&child, above + 1);
    }
    return deepest;
}

template <class Json>
void Check(std::string_view text) {
    Oradun::JsonTree::ParseFailure failure;
    const std::optional<Json> ours = Oradun::JsonTree::Parse<Json>(text, kDepth, &failure);
    if (!ours && failure.reason.size() > 400) std::abort();
    if (text.find('\0') != std::string_view::npos) {
        if (ours || failure.fault != Oradun::JsonTree::ParseFault::NulByte) std::abort();
        return;
    }
    const Json theirs = Json::parse(text.begin(), text.end(), nullptr, false);
    if (theirs.is_discarded()) {
        if (ours) std::abort();
        return;
    }
    if (Depth(theirs) > kDepth) {
        if (ours || failure.fault != Oradun::JsonTree::ParseFault::TooDeep) std::abort();
        return;
    }
    if (!ours || *ours != theirs) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check<nlohmann::json>(text);
    Check<nlohmann::ordered_json>(text);
    return 0;
}
