#pragma once
// Parsing JSON text into a tree (an nlohmann::basic_json of the caller's
// kind: nlohmann::json or nlohmann::ordered_json) in time linear in the text,
// whatever its shape. The nesting limit is one counter of open arrays and
// objects; the members of an insertion-ordered object are found through a
// hash index once it has more than a few, so a wide object costs no search
// per member. A NUL byte is an error, not the end of the text. Failures
// quote at most a short prefix of the input.
//
// The header names no nlohmann type: the tree type comes from the caller,
// who includes <nlohmann/json.hpp>.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/QuotePrefix.h"

namespace Oradun::JsonTree {

enum class ParseFault { None, Syntax, NulByte, TooDeep };

struct ParseFailure {
    ParseFault fault = ParseFault::None;
    // Offset of the byte where the text was refused (Syntax, NulByte).
    std::size_t byte = 0;
    // A short reason; quotes at most a prefix of the input.
    std::string reason;
};

namespace Detail {

// The parser's own message without its boilerplate, the token it quotes
// ("last read: '...'") cut to a prefix.
inline std::string ShortSyntaxReason(std::string_view what) {
    if (std::size_t at = what.find("syntax error"); at != std::string_view::npos) what.remove_prefix(at);
    constexpr std::string_view kLastRead = "; last read: '";
    std::size_t lr = what.find(kLastRead);
    std::string out;
    if (lr == std::string_view::npos) {
        out = std::string(what);
    } else {
        const std::size_t from = lr + kLastRead.size();
        std::size_t to = what.rfind("'; expected ");
        if (to == std::string_view::npos || to < from) to = what.size() - (what.ends_with('\'') ? 1 : 0);
        out = std::string(what.substr(0, from)) + QuotePrefix(what.substr(from, to - from)) +
              std::string(what.substr(to));
    }
    // The rest of the message is the parser's own words; a bound all the same.
    return QuotePrefix(out, 256);
}

}  // namespace Detail

// The SAX handler behind Parse; usable with BasicJson::sax_parse directly.
template <class BasicJson>
class TreeBuilder {
public:
    using number_integer_t = typename BasicJson::number_integer_t;
    using number_unsigned_t = typename BasicJson::number_unsigned_t;
    using number_float_t = typename BasicJson::number_float_t;
    using string_t = typename BasicJson::string_t;
    using binary_t = typename BasicJson::binary_t;
    using object_t = typename BasicJson::object_t;
    using array_t = typename BasicJson::array_t;

    explicit TreeBuilder(int maxDepth) : m_maxDepth(maxDepth) {}

    bool null() {
        Put(nullptr);
        return true;
    }
    bool boolean(bool v) {
        Put(v);
        return true;
    }
    bool number_integer(number_integer_t v) {
        Put(v);
        return true;
    }
    bool number_unsigned(number_unsigned_t v) {
        Put(v);
        return true;
    }
    bool number_float(number_float_t v, const string_t&) {
        Put(v);
        return true;
    }
    bool string(string_t& v) {
        Put(std::move(v));
        return true;
    }
    bool binary(binary_t& v) {
        Put(BasicJson::binary(std::move(v)));
        return true;
    }
    bool start_object(std::size_t) { return Open(BasicJson::object()); }
    bool start_array(std::size_t) { return Open(BasicJson::array()); }
    bool end_object() {
        m_stack.pop_back();
        return true;
    }
    bool end_array() {
        m_stack.pop_back();
        return true;
    }

    bool key(string_t& k) {
        Frame& top = m_stack.back();
        object_t& obj = *top.node->template get_ptr<object_t*>();
        if constexpr (requires { typename object_t::Container; }) {
            // Insertion-ordered: a vector underneath, whose own lookup is a
            // linear search. A repeated key keeps its first place and takes
            // the last value, as the library's own parser does.
            auto& members = static_cast<typename object_t::Container&>(obj);
            if (BasicJson* same = FindOrdered(top, members, k)) {
                m_slot = same;
                return true;
            }
            if (top.index) top.index->emplace(Hash(k), members.size());
            members.emplace_back(std::move(k), nullptr);
            m_slot = &members.back().second;
            if (!top.index && members.size() > kLinearMembers) {
                top.index = std::make_unique<Index>();
                for (std::size_t i = 0; i < members.size(); ++i)
                    top.index->emplace(Hash(members[i].first), i);
            }
        } else {
            m_slot = &obj[std::move(k)];
        }
        return true;
    }

    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& e) {
        m_failure.fault = ParseFault::Syntax;
        m_failure.byte = position;
        m_failure.reason = Detail::ShortSyntaxReason(e.what());
        return false;
    }

    bool TooDeep() const { return m_tooDeep; }
    const ParseFailure& Failure() const { return m_failure; }
    BasicJson Take() { return std::move(m_root); }

private:
    // Members searched one by one before an object gets its index.
    static constexpr std::size_t kLinearMembers = 8;
    using Index = std::unordered_multimap<std::size_t, std::size_t>;

    struct Frame {
        BasicJson* node;
        std::unique_ptr<Index> index;
    };

    static std::size_t Hash(const string_t& k) { return std::hash<std::string_view>{}(k); }

    template <class Members>
    static BasicJson* FindOrdered(Frame& top, Members& members, const string_t& k) {
        if (!top.index) {
            for (auto& m : members)
                if (m.first == k) return &m.second;
            return nullptr;
        }
        auto [from, to] = top.index->equal_range(Hash(k));
        for (auto it = from; it != to; ++it)
            if (members[it->second].first == k) return &members[it->second].second;
        return nullptr;
    }

    // Where a value goes: the root, the end of the open array, or the slot
    // of the key just read.
    template <class V>
    BasicJson* Put(V&& v) {
        if (m_stack.empty()) {
            m_root = BasicJson(std::forward<V>(v));
            return &m_root;
        }
        BasicJson* top = m_stack.back().node;
        if (top->is_array()) {
            array_t& items = *top->template get_ptr<array_t*>();
            items.emplace_back(std::forward<V>(v));
            return &items.back();
        }
        *m_slot = BasicJson(std::forward<V>(v));
        return m_slot;
    }

    bool Open(BasicJson&& empty) {
        if (static_cast<int>(m_stack.size()) >= m_maxDepth) {
            m_tooDeep = true;
            return false;
        }
        // The parent does not grow while this container is open, so the
        // pointer stays valid until its end.
        m_stack.push_back(Frame{Put(std::move(empty)), nullptr});
        return true;
    }

    int m_maxDepth;
    BasicJson m_root;
    std::vector<Frame> m_stack;
    BasicJson* m_slot = nullptr;
    bool m_tooDeep = false;
    ParseFailure m_failure;
};

// The tree of text, with at most maxDepth arrays and objects nested in each
// other; nothing, and the reason in failure when given, for anything else.
template <class BasicJson>
std::optional<BasicJson> Parse(std::string_view text, int maxDepth, ParseFailure* failure = nullptr) {
    auto fail = [&](ParseFault fault, std::size_t byte, std::string reason) {
        if (failure) *failure = ParseFailure{fault, byte, std::move(reason)};
        return std::nullopt;
    };
    // The library's reader takes a NUL byte for the end of the text; in JSON
    // it is never valid, so it is refused before parsing.
    if (std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        return fail(ParseFault::NulByte, nul, "NUL byte at byte " + std::to_string(nul));
    TreeBuilder<BasicJson> builder(maxDepth);
    if (BasicJson::sax_parse(text.begin(), text.end(), &builder)) return builder.Take();
    if (builder.TooDeep())
        return fail(ParseFault::TooDeep, 0, "nested deeper than " + std::to_string(maxDepth));
    ParseFailure f = builder.Failure();
    if (f.fault == ParseFault::None) f = ParseFailure{ParseFault::Syntax, 0, "not JSON"};
    if (failure) *failure = std::move(f);
    return std::nullopt;
}

}  // namespace Oradun::JsonTree
