/*
 * Does the parts of JSON conversion that need no target type: parsing text into a bounded tree,
 * reading leaves as text, resolving class tags and raising errors. Text enters through ParseTree,
 * which enforces the size and depth limits before other code walks the tree. Messages about a
 * mismatched node quote it through Preview, which stops near a fixed length, so a huge node costs
 * little to report.
 */
#include "database/json/JSON.h"

#include <optional>
#include <string>

#include "base/JsonTreeBuilder.h"
#include "base/QuotePrefix.h"

namespace MMO::DbProxy {

namespace JsonDetail {

// The number 12 gives "12" and true gives "true", so unquoted scalars read as text too; an array
// or object gives empty text.
std::string TextValue(const Node& node) {
    switch (node.type()) {
        case Node::value_t::string:
            return node.get_ref<const std::string&>();
        case Node::value_t::null:
            return "null";
        case Node::value_t::boolean:
        case Node::value_t::number_integer:
        case Node::value_t::number_unsigned:
        case Node::value_t::number_float:
            return node.dump();
        default:
            return {};
    }
}

bool IsLeaf(const Node& node) {
    return !node.is_array() && !node.is_object();
}

bool IsNull(const Node& node) {
    if (node.is_null()) return true;
    if (!node.is_string()) return false;
    const auto& s = node.get_ref<const std::string&>();
    if (s.size() != 4) return false;
    // Setting bit 0x20 lowers ASCII letters, so the texts NULL and Null count as null too; a
    // padded " null" already failed the size test.
    for (size_t i = 0; i < 4; ++i)
        if ((s[i] | 0x20) != "null"[i]) return false;
    return true;
}

Node ParseTree(std::string_view text) {
    if (text.size() > JSON::kMaxTextBytes)
        throw JsonLimitError("JSON text of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                             std::to_string(JSON::kMaxTextBytes) + " bytes");
    // The depth limit protects the walks over the tree (conversion,
    // printing) from deep recursion; the parser keeps its own stack.
    Oradun::JsonTree::ParseFailure failure;
    std::optional<Node> tree = Oradun::JsonTree::Parse<Node>(text, kMaxDepth, &failure);
    if (tree) return std::move(*tree);
    // Too much nesting is raised as a limit error, like oversized text; every other fault carries
    // the parser's own reason.
    if (failure.fault == Oradun::JsonTree::ParseFault::TooDeep) ThrowTooDeep();
    throw JsonError(failure.reason);
}

namespace {

// Compact JSON of node until out holds more than limit bytes; long texts
// are cut before they are escaped, so the cost stays with the limit.
void PreviewInto(const Node& node, std::string& out, size_t limit) {
    if (out.size() > limit) return;
    switch (node.type()) {
        case Node::value_t::string: {
            const auto& s = node.get_ref<const std::string&>();
            // One byte past the limit is enough to end the walk: with limit 4, abcdefgh is cut to
            // abcde. The cut may split a UTF-8 character, which the replace handler prints as
            // U+FFFD instead of throwing.
            out += Node(s.substr(0, limit + 1)).dump(-1, ' ', false, Node::error_handler_t::replace);
            return;
        }
        case Node::value_t::array: {
            out += '[';
            bool first = true;
            for (const Node& e : node) {
                // Leaves the bracket open: the text is already over the limit and serves only as a
                // quoted prefix.
                if (out.size() > limit) return;
                if (!first) out += ',';
                first = false;
                PreviewInto(e, out, limit);
            }
            out += ']';
            return;
        }
        case Node::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = node.begin(); it != node.end(); ++it) {
                if (out.size() > limit) return;
                if (!first) out += ',';
                first = false;
                // The key is wrapped in a node so that it is quoted and escaped like a text value.
                PreviewInto(Node(it.key().substr(0, limit + 1)), out, limit);
                out += ':';
                PreviewInto(it.value(), out, limit);
            }
            out += '}';
            return;
        }
        default:
            out += node.dump();
            return;
    }
}

}  // namespace

std::string Preview(const Node& node) {
    std::string out;
    PreviewInto(node, out, Oradun::kQuotedPrefixBytes);
    return Oradun::QuotePrefix(out);
}

DateTime ParseDateTime(std::string_view text) {
    if (auto exact = JsonScalarText::ParseExactDateTime(text)) return *exact;
    if (auto general = JsonScalarText::ParseGeneralDateTime(text)) return *general;
    throw JsonError("'" + Oradun::QuotePrefix(text) + "' is not a valid date-time");
}

void ThrowExpectedArray(const Node& node) {
    throw JsonError("Type mismatch - expected an array but found " + Preview(node));
}

void ThrowExpectedClass(const Node& node) {
    throw JsonError("Type mismatch - expected a class node but found " + Preview(node));
}

void ThrowTooDeep() {
    throw JsonLimitError("JSON nests deeper than " + std::to_string(kMaxDepth) + " arrays and objects");
}

void ThrowCannotAssign(std::string_view fieldType, const JsonTypeInfo& incoming) {
    throw JsonError("Type mismatch - field with type " + std::string(fieldType) +
                    " cannot be assigned from incoming type " + incoming.qualifiedName + " (" +
                    incoming.simpleName + ")");
}

void ThrowAbstract(std::string_view type) {
    throw JsonError("Cannot create an instance of the abstract type " + std::string(type));
}

// Returns null when the requested type itself is to be built: no tag, a tag naming it, or a name
// the registry maps to it. Otherwise gives the single registered type of that name; an unknown or
// ambiguous name throws. Whether that type can stand in for the requested one is not checked here.
const JsonTypeInfo* ResolveTag(const Node& node, std::string_view simple, std::string_view qualified,
                               std::type_index requested, const JsonTypeRegistry& registry) {
    auto tag = node.find(kClassNameField);
    if (tag == node.end()) return nullptr;
    const std::string name = TextValue(*tag);
    // The requested type itself needs no registry entry: nothing else is made.
    if (name == simple || name == qualified) return nullptr;
    const std::vector<const JsonTypeInfo*> types = registry.GetAllTypesByName(name);
    if (types.empty())
        throw JsonError("Cannot find requested type to deserialize - " + Oradun::QuotePrefix(name));
    if (types.size() > 1)
        throw JsonError("Class name ambiguity: found " + std::to_string(types.size()) + " types with name " +
                        Oradun::QuotePrefix(name));
    return types.front()->type == requested ? nullptr : types.front();
}

}  // namespace JsonDetail

JSON::NString JSON::Format(const NString& json) {
    // Empty text is not valid JSON, so without this return Parse would throw.
    if (!json || json->empty()) return json;
    return Print(Parse(std::string_view(*json)), 4);
}

std::string JSON::Print(const Node& node, int indent) {
    // Indent -1 prints on one line; the false keeps non-ASCII characters as they are instead of
    // writing them as escapes.
    return node.dump(indent, ' ', false, Node::error_handler_t::replace);
}

}  // namespace MMO::DbProxy
