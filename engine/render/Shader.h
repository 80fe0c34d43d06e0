#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/RenderDevice.h"

namespace Oradun::Engine::Render {

// A shader file of content/shaders/: GLSL of the common subset with three
// directives, each on a line of its own:
//
//   @keywords FOG SHADOWS     keywords the shader declares (any number of lines)
//   @tag RenderType Opaque    a tag and its value (replacement shaders pick by them)
//   @vertex                   the vertex stage follows
//   @fragment                 the fragment stage follows
//
// Lines before the first stage are common to both stages.
struct ShaderSource {
    std::string name;
    std::vector<std::string> keywords;  // declared, sorted, unique
    std::map<std::string, std::string> tags;
    std::string vertex;    // common lines + vertex stage
    std::string fragment;  // common lines + fragment stage

    // Larger files are refused.
    static constexpr size_t kMaxBytes = 256 * 1024;

    // Throws RenderError naming the file and line on a malformed file.
    static ShaderSource Parse(std::string_view text, const std::string& name);
    static ShaderSource Load(const std::string& path);
};

// A shader and its compiled variants. A variant is named by the keywords the
// shader declares that are enabled (globally or by the draw); keywords it
// does not declare do not make new variants.
class Shader {
public:
    explicit Shader(ShaderSource source) : source_(std::move(source)) {}
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    const ShaderSource& Source() const { return source_; }

    // The declared keywords enabled by either set, sorted.
    std::vector<std::string> VariantKeywords(const std::set<std::string>& global,
                                             const std::set<std::string>& local) const;
    // The program of that variant, compiled on first use and cached.
    ProgramId Variant(RenderDevice& device, const std::set<std::string>& global,
                      const std::set<std::string>& local = {});
    size_t VariantCount() const { return variants_.size(); }
    // Destroys every compiled variant on device.
    void Release(RenderDevice& device);

private:
    ShaderSource source_;
    std::map<std::vector<std::string>, ProgramId> variants_;
};

}  // namespace Oradun::Engine::Render
