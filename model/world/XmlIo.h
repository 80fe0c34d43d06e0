#pragma once
// Shared plumbing of the level and grid files: number text in the C locale
// (XML Schema forms), whole-file reading with a size cap, and writing through
// a temporary file that is renamed into place.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace MMO::Common::World {

// A file that cannot be read, written or parsed, or holds values out of range.
class XmlFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a file format can hold at most, checked on the raw text before any
// document is built, so that a hostile file cannot make the parser allocate
// far beyond its size.
struct XmlShapeLimits {
    int maxDepth = 0;                   // element nesting [Limit: >= 1]
    std::size_t maxAttributeBytes = 0;  // raw text of one attribute value [Units: bytes]
    int maxAttributes = 0;              // attributes of one element
    int64_t maxElements = 0;            // elements in the whole file
};

struct XmlIo {
    // Shortest text that reads back to the same float; "INF", "-INF", "NaN".
    static std::string FormatFloat(float v);
    static const char* FormatBool(bool v) { return v ? "true" : "false"; }
    // Strict parses of attribute text (surrounding XML whitespace allowed);
    // false on anything else.
    static bool ParseInt(std::string_view text, int32_t& out);
    static bool ParseFloat(std::string_view text, float& out);

    // Empties doc and gives it the UTF-8 declaration and a root element with
    // the schema-instance and schema namespaces; returns the root.
    static pugi::xml_node NewDocument(pugi::xml_document& doc, const char* rootName);
    // The document as UTF-8 text with a declaration and two-space indents.
    static std::string ToString(const pugi::xml_document& doc);
    // Writes doc to a temporary file beside path, then renames it over path.
    static void Save(const pugi::xml_document& doc, const std::string& path);
    // The same for a document's text.
    static void SaveText(std::string_view text, const std::string& path);
    // The whole file at path; refuses files above maxBytes before reading them.
    static std::string ReadText(const std::string& path, size_t maxBytes);
    // Throws XmlFileError (naming what) when text nests, counts or sizes
    // beyond limits or holds a document type declaration. Text that is not
    // well-formed passes when within the limits: the parser refuses it.
    static void CheckShape(std::string_view text, const XmlShapeLimits& limits, const std::string& what);
};

}  // namespace MMO::Common::World
