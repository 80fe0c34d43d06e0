/*
 * Converts numbers to and from XML text, builds and saves documents, and loads files under limits.
 * For reading, ReadText returns the raw bytes and CheckShape scans them before a parser sees them.
 * For writing, NewDocument prepares the root, ToString serialises the tree, and Save passes that
 * text to SaveText. File and limit failures throw XmlFileError, while the number parsers report
 * failure through their return value.
 */
#include "model/world/XmlIo.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <system_error>

namespace MMO::Common::World {

namespace {
std::string_view Trim(std::string_view s) {
    const char* ws = " \t\r\n";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}
}  // namespace

std::string XmlIo::FormatFloat(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    // The shortest form of a float fits easily in 32 characters, so ec is not examined. The
    // exponent letter is then raised to a capital: 1e20f becomes "1E+20".
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, end);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

// from_chars does not accept a leading plus, so it is removed first: " +42 " gives 42. The end
// pointer must reach the end of the text, which refuses "12x". In that case out has already been
// set to 12, so callers must not use out after a false result.
bool XmlIo::ParseInt(std::string_view text, int32_t& out) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

bool XmlIo::ParseFloat(std::string_view text, float& out) {
    text = Trim(text);
    if (text == "INF" || text == "+INF") {
        out = INFINITY;
        return true;
    }
    if (text == "-INF") {
        out = -INFINITY;
        return true;
    }
    if (text == "NaN") {
        out = NAN;
        return true;
    }
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    // from_chars also reads "inf" and "nan", which XML numbers do not allow.
    char c = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
    // Tests the first character after an optional minus: "-.5" goes on to from_chars, "-inf" and a
    // lone "-" stop here.
    if (!(c >= '0' && c <= '9') && c != '.') return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::general);
    return ec == std::errc() && p == text.data() + text.size();
}

pugi::xml_node XmlIo::NewDocument(pugi::xml_document& doc, const char* rootName) {
    // Nodes obtained from doc earlier are invalid after this. The returned root is a handle into
    // doc and must not outlive it.
    doc.reset();
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    auto root = doc.append_child(rootName);
    root.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    root.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    return root;
}

std::string XmlIo::ToString(const pugi::xml_document& doc) {
    std::ostringstream os;
    // pugixml adds its own declaration when the document has none, so one made by NewDocument is
    // not doubled.
    doc.save(os, "  ", pugi::format_indent, pugi::encoding_utf8);
    return os.str();
}

void XmlIo::Save(const pugi::xml_document& doc, const std::string& path) {
    SaveText(ToString(doc), path);
}

void XmlIo::SaveText(std::string_view text, const std::string& path) {
    namespace fs = std::filesystem;
    // The temporary file sits in the same directory because a rename cannot cross file systems.
    // The process id keeps two processes that save the same path from writing into one temporary
    // file.
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw XmlFileError("cannot create " + tmp);
        out.write(text.data(), std::streamsize(text.size()));
        // Closing flushes the buffer, so a full disk may show up only here. The stream is tested
        // after the close and before the rename, which keeps a partly written file from replacing
        // the old one.
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(tmp, ec);
            throw XmlFileError("cannot write " + tmp);
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        throw XmlFileError("cannot replace " + path + ": " + ec.message());
    }
}

std::string XmlIo::ReadText(const std::string& path, size_t maxBytes) {
    // Only plain files: opening a FIFO would wait for a writer, and a device
    // or a directory has no size to check against maxBytes.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (!std::filesystem::exists(path, ec)) throw XmlFileError("cannot open " + path);
        throw XmlFileError(path + " is not a regular file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw XmlFileError("cannot open " + path);
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0) throw XmlFileError("cannot read " + path);
    // A file of exactly maxBytes is accepted. The check comes before the string is allocated, so
    // the cap also bounds memory.
    if (static_cast<uint64_t>(size) > maxBytes)
        throw XmlFileError(path + " is larger than " + std::to_string(maxBytes) + " bytes");
    in.seekg(0, std::ios::beg);
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), size);
    // Fewer bytes than measured means the file shrank or a read failed; the partial text is not
    // returned.
    if (in.gcount() != size) throw XmlFileError("cannot read " + path);
    return text;
}

void XmlIo::CheckShape(std::string_view text, const XmlShapeLimits& limits, const std::string& what) {
    auto refuse = [&](const std::string& why) { throw XmlFileError(what + ": " + why); };
    // Skips to the end of the construct that opened at i; npos when the text
    // ends first (the parser reports that).
    auto skipPast = [&](size_t i, std::string_view end) {
        size_t at = text.find(end, i);
        return at == std::string_view::npos ? at : at + end.size();
    };
    // depth rises at a start tag and falls at an end tag or a self-closing one. With maxDepth 2,
    // <a><b/><c/></a> passes because b and c each return to depth 1, while <a><b><c/></b></a> is
    // refused at c.
    int depth = 0;
    int64_t elements = 0;
    size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        std::string_view rest = text.substr(i);
        // Comments and CDATA must be recognised before the general "<!" case, which refuses
        // whatever reaches it. Their contents are skipped, so a '<' inside them is not counted as
        // an element.
        if (rest.starts_with("<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i = skipPast(i + 9, "]]>");
        } else if (rest.starts_with("<!")) {
            refuse("document type declarations are not allowed");
        } else if (rest.starts_with("<?")) {
            i = skipPast(i + 2, "?>");
        } else if (rest.starts_with("</")) {
            --depth;
            i = skipPast(i + 2, ">");
        } else {
            if (++depth > limits.maxDepth)
                refuse("elements nest deeper than " + std::to_string(limits.maxDepth));
            if (++elements > limits.maxElements)
                refuse("more than " + std::to_string(limits.maxElements) + " elements");
            // Through the start tag; '>' inside a quoted value does not end it.
            int attributes = 0;
            size_t j = i + 1;
            bool selfClosing = false;
            for (; j < text.size() && text[j] != '>'; ++j) {
                const char c = text[j];
                if (c == '=') {
                    if (++attributes > limits.maxAttributes)
                        refuse("an element has more than " + std::to_string(limits.maxAttributes) +
                               " attributes");
                } else if (c == '"' || c == '\'') {
                    const size_t close = text.find(c, j + 1);
                    // An unclosed value is measured to the end of the text, so it is still held to
                    // the byte limit before the scan gives up and leaves the error to the parser.
                    const size_t length = (close == std::string_view::npos ? text.size() : close) - j - 1;
                    if (length > limits.maxAttributeBytes)
                        refuse("an attribute value is longer than " +
                               std::to_string(limits.maxAttributeBytes) + " bytes");
                    if (close == std::string_view::npos) return;
                    // Jumping to the closing quote keeps '=' and '>' inside the value from being
                    // counted or ending the tag.
                    j = close;
                }
            }
            if (j < text.size() && text[j - 1] == '/') selfClosing = true;
            if (selfClosing) --depth;
            i = j == text.size() ? std::string_view::npos : j + 1;
        }
        if (i == std::string_view::npos) return;
    }
}

}  // namespace MMO::Common::World
