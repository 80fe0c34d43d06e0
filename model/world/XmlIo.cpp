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
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, end);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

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
    if (!(c >= '0' && c <= '9') && c != '.') return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::general);
    return ec == std::errc() && p == text.data() + text.size();
}

pugi::xml_node XmlIo::NewDocument(pugi::xml_document& doc, const char* rootName) {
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
    doc.save(os, "  ", pugi::format_indent, pugi::encoding_utf8);
    return os.str();
}

void XmlIo::Save(const pugi::xml_document& doc, const std::string& path) {
    namespace fs = std::filesystem;
    std::string text = ToString(doc);
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw XmlFileError("cannot create " + tmp);
        out.write(text.data(), std::streamsize(text.size()));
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

void XmlIo::Load(const std::string& path, pugi::xml_document& doc, size_t maxBytes) {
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
    if (static_cast<uint64_t>(size) > maxBytes)
        throw XmlFileError(path + " is larger than " + std::to_string(maxBytes) + " bytes");
    in.seekg(0, std::ios::beg);
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), size);
    if (in.gcount() != size) throw XmlFileError("cannot read " + path);
    pugi::xml_parse_result r =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    if (!r) throw XmlFileError(path + ": " + r.description() + " at offset " + std::to_string(r.offset));
}

}  // namespace MMO::Common::World
