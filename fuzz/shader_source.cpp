// Reads arbitrary text as a shader file. A read either fails with
// RenderError or yields sorted, unique, well-formed keywords and two stages
// that keep every line of the file (compiler messages name file lines);
// anything else is a fault.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/render/DrawInputs.h"
#include "engine/render/Shader.h"

using Oradun::Engine::Render::DeclaredUniforms;
using Oradun::Engine::Render::RenderError;
using Oradun::Engine::Render::ShaderSource;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ShaderSource s;
    try {
        s = ShaderSource::Parse(text, "fuzz.shader");
    } catch (const RenderError&) {
        return 0;
    }
    if (!std::is_sorted(s.keywords.begin(), s.keywords.end()) ||
        std::adjacent_find(s.keywords.begin(), s.keywords.end()) != s.keywords.end()) {
        std::abort();
    }
    for (const std::string& k : s.keywords) {
        if (k.empty() || k.find_first_of(" \t\n") != std::string::npos) std::abort();
    }
    const auto lines = [](const std::string& t) { return std::count(t.begin(), t.end(), '\n'); };
    if (lines(s.vertex) != lines(s.fragment)) std::abort();
    DeclaredUniforms(s.vertex);
    DeclaredUniforms(s.fragment);
    return 0;
}
