/*
 * Turns shader text into two stage sources and compiles them into one program per set of enabled
 * keywords. Load reads a file and hands it to Parse, whose result a Shader keeps; Variant reduces
 * the enabled keywords to the declared ones and uses that list as the cache key. The cache does
 * not record the device, so Variant and Release must be given the same one for a Shader's
 * programs.
 */
#include "engine/render/Shader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace Oradun::Engine::Render {

namespace {

// Accepts 1 to 64 letters, digits or underscores, not starting with a digit: FOG_2 passes, 2FOG
// does not. Tag names and values go through the same test.
bool ValidKeyword(std::string_view k) {
    if (k.empty() || k.size() > 64 || (k[0] >= '0' && k[0] <= '9')) {
        return false;
    }
    return std::all_of(k.begin(), k.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    // Dropping the carriage return lets directives match in files with CRLF line ends.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

}  // namespace

ShaderSource ShaderSource::Parse(std::string_view text, const std::string& name) {
    if (text.size() > kMaxBytes) {
        throw RenderError("shader " + name + ": larger than " + std::to_string(kMaxBytes) + " bytes");
    }
    ShaderSource out;
    out.name = name;
    enum class Part { Common, Vertex, Fragment } part = Part::Common;
    std::string common;
    bool seenVertex = false;
    bool seenFragment = false;
    size_t lineNo = 0;
    // Throws, so parsing stops at the call; lineNo is captured by reference and gives the current
    // line.
    auto fail = [&](const std::string& why) {
        throw RenderError("shader " + name + " line " + std::to_string(lineNo) + ": " + why);
    };
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNo;
        std::string_view t = Trim(line);
        // A directive name must be followed by a blank or the line's end, so "@tagged" ends up as
        // an unknown directive.
        if (t.starts_with("@")) {
            if (t == "@vertex") {
                if (seenVertex) {
                    fail("a second @vertex");
                }
                seenVertex = true;
                part = Part::Vertex;
            } else if (t == "@fragment") {
                if (seenFragment) {
                    fail("a second @fragment");
                }
                seenFragment = true;
                part = Part::Fragment;
            } else if (t.starts_with("@keywords") && (t.size() == 9 || t[9] == ' ' || t[9] == '\t')) {
                if (part != Part::Common) {
                    fail("@keywords after a stage began");
                }
                std::istringstream words{std::string(t.substr(9))};
                std::string k;
                while (words >> k) {
                    if (!ValidKeyword(k)) {
                        fail("bad keyword \"" + k + "\"");
                    }
                    out.keywords.push_back(k);
                }
            } else if (t.starts_with("@tag") && (t.size() == 4 || t[4] == ' ' || t[4] == '\t')) {
                if (part != Part::Common) {
                    fail("@tag after a stage began");
                }
                std::istringstream words{std::string(t.substr(4))};
                std::string tag;
                std::string value;
                std::string extra;
                // Exactly two words must follow: reading a third has to fail, so both "@tag A" and
                // "@tag A B C" are refused.
                if (!(words >> tag >> value) || (words >> extra) || !ValidKeyword(tag) ||
                    !ValidKeyword(value)) {
                    fail("@tag needs a name and a value");
                }
                if (!out.tags.emplace(tag, value).second) {
                    fail("a second @tag " + tag);
                }
            } else {
                fail("unknown directive \"" + std::string(t) + "\"");
            }
            // Keep line numbers of compiler messages true: a blank line in place.
            line = {};
        }
        // The other stage gets a blank line, so both texts keep every line.
        if (part == Part::Common) {
            common.append(line);
            common.push_back('\n');
        } else {
            (part == Part::Vertex ? out.vertex : out.fragment).append(line);
            out.vertex.push_back('\n');
            out.fragment.push_back('\n');
        }
    }
    if (!seenVertex || !seenFragment) {
        lineNo = 0;
        fail("needs both @vertex and @fragment");
    }
    // unique removes only adjacent duplicates, so the sort must come first; VariantKeywords also
    // relies on this order.
    std::sort(out.keywords.begin(), out.keywords.end());
    out.keywords.erase(std::unique(out.keywords.begin(), out.keywords.end()), out.keywords.end());
    out.vertex = common + out.vertex;
    out.fragment = common + out.fragment;
    return out;
}

ShaderSource ShaderSource::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw RenderError("shader " + path + ": cannot be read");
    }
    std::string text;
    // One byte over the limit is enough for Parse to refuse a file that is too large, without
    // reading all of it.
    text.resize(kMaxBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    return Parse(text, name);
}

std::vector<std::string> Shader::VariantKeywords(const std::set<std::string>& global,
                                                 const std::set<std::string>& local) const {
    std::vector<std::string> on;
    // Walking the declared list keeps the result sorted and free of repeats. With FOG and SHADOWS
    // declared, global SHADOWS and DEBUG plus local FOG give FOG, SHADOWS.
    for (const std::string& k : source_.keywords) {
        if (global.contains(k) || local.contains(k)) {
            on.push_back(k);
        }
    }
    return on;
}

ProgramId Shader::Variant(RenderDevice& device, const std::set<std::string>& global,
                          const std::set<std::string>& local) {
    std::vector<std::string> key = VariantKeywords(global, local);
    auto it = variants_.find(key);
    if (it != variants_.end()) {
        return it->second;
    }
    // desc copies the key, which is moved into the cache only after CreateProgram returns; if that
    // throws, nothing is cached.
    ProgramDesc desc{source_.name, source_.vertex, source_.fragment, key};
    ProgramId id = device.CreateProgram(desc);
    variants_.emplace(std::move(key), id);
    return id;
}

void Shader::Release(RenderDevice& device) {
    for (auto& [key, id] : variants_) {
        device.DestroyProgram(id);
    }
    // Forgetting the destroyed ids makes a later Variant call compile again instead of returning a
    // stale one.
    variants_.clear();
}

}  // namespace Oradun::Engine::Render
