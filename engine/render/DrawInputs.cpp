/*
 * Prepares and checks what goes to a render device, without touching the device or keeping state
 * between calls. One part matches a program's declared inputs to values and builds or scans GLSL
 * text; the other rejects bad textures, targets and draws by throwing RenderError, and returns
 * silently when all is well. The size checks trust their description, so CheckTextureDesc belongs
 * before CheckTexturePixels and CheckTextureUpdate. CheckAttributeReads likewise relies on the
 * ranges that CheckDrawShape enforces.
 */
#include "engine/render/DrawInputs.h"

#include <algorithm>
#include <sstream>

namespace Oradun::Engine::Render {

// Results follow the order of inputs. Since a texture's unit is its index in the result, a sampler
// left out moves the later ones down: if the first of two samplers has no texture, the second gets
// unit 0.
ResolvedInputs ResolveInputs(const std::vector<ProgramInput>& inputs, const DrawCall& draw,
                             const ShaderGlobals& globals) {
    ResolvedInputs out;
    for (const ProgramInput& in : inputs) {
        if (in.sampler) {
            auto own = std::find_if(draw.textures.begin(), draw.textures.end(),
                                    [&](const TextureBinding& t) { return t.name == in.name; });
            // A binding on the draw hides the global even when its texture is 0; the sampler is
            // then left out rather than falling back.
            TextureId tex = own != draw.textures.end() ? own->texture : globals.FindTexture(in.name);
            if (tex != 0) {
                out.textures.push_back({in.name, tex});
            }
            continue;
        }
        auto own = std::find_if(draw.uniforms.begin(), draw.uniforms.end(),
                                [&](const Uniform& u) { return u.name == in.name; });
        if (own != draw.uniforms.end()) {
            // If the draw lists a name twice, the first entry wins.
            out.uniforms.push_back(*own);
        } else if (const UniformValue* g = globals.FindValue(in.name)) {
            out.uniforms.push_back({in.name, *g});
        }
    }
    return out;
}

// Splits the source into words instead of parsing it, and takes the type and name that follow each
// "uniform".
std::vector<ProgramInput> DeclaredUniforms(const std::string& source) {
    std::vector<ProgramInput> out;
    std::string spaced;
    spaced.reserve(source.size());
    for (char c : source) {
        // Splits the name from what follows it: "uColor[4];" becomes the words "uColor", "[4]" and
        // ";", so the array size never sticks to the name.
        if (c == ';' || c == '[') {
            spaced += ' ';
        }
        spaced += c;
    }
    std::istringstream words(spaced);
    std::string w;
    while (words >> w) {
        if (w != "uniform") {
            continue;
        }
        std::string type;
        words >> type;
        // A precision word may stand before the type, so the type is then the next word.
        if (type == "lowp" || type == "mediump" || type == "highp") {
            words >> type;
        }
        std::string name;
        words >> name;
        // name starts empty on each round, so source that ends early leaves it empty instead of
        // repeating the previous one.
        if (name.empty() || name == ";") {
            continue;
        }
        // The prefix covers sampler2D, sampler2DShadow and samplerCube alike.
        bool sampler = type.starts_with("sampler");
        // A uniform declared again, as when two stages share it, is listed once with its first
        // type.
        if (std::none_of(out.begin(), out.end(), [&](const ProgramInput& p) { return p.name == name; })) {
            out.push_back({name, sampler});
        }
    }
    return out;
}

std::string StagePreamble(ShaderDialect dialect, const std::vector<std::string>& defines) {
    // GLSL wants #version ahead of everything else, so the defines follow it. ES fragment shaders
    // have no default float precision, and sampler2DShadow has none in either stage, hence the
    // explicit lines.
    std::string out = dialect == ShaderDialect::Es30
                          ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                            "precision highp sampler2D;\nprecision highp sampler2DShadow;\n"
                          : "#version 330 core\n";
    for (const std::string& d : defines) {
        out += "#define " + d + "\n";
    }
    // Compiler messages count lines of the file from here.
    out += "#line 1\n";
    return out;
}

}  // namespace Oradun::Engine::Render

namespace Oradun::Engine::Render {

void CheckTexturePixels(const TextureDesc& desc, size_t bytes) {
    // Widening each factor first keeps the product from overflowing int on large textures.
    const size_t want = size_t(desc.width) * size_t(desc.height) * size_t(BytesPerTexel(desc.format));
    // Zero bytes means storage without initial content, so it passes.
    if (bytes != 0 && bytes != want) {
        throw RenderError("texture upload of " + std::to_string(bytes) + " bytes, expected " +
                          std::to_string(want));
    }
}

void CheckTextureDesc(const TextureDesc& desc, const RenderCaps& caps) {
    if (desc.width < 1 || desc.height < 1 || desc.width > caps.maxTextureSize ||
        desc.height > caps.maxTextureSize) {
        throw RenderError("texture size " + std::to_string(desc.width) + "x" + std::to_string(desc.height) +
                          " outside 1.." + std::to_string(caps.maxTextureSize));
    }
    // EnumDefined also catches a number cast to the enum that names no format.
    if (desc.format == TextureFormat::None || !EnumDefined(desc.format)) {
        throw RenderError("texture without a format");
    }
    if (IsDepthFormat(desc.format) && !caps.depthTextures) {
        throw RenderError("depth textures are not supported");
    }
    // Never stands for "no comparison" here, so ordinary textures pass with it.
    if (desc.compare != CompareFunc::Never && !IsDepthFormat(desc.format)) {
        throw RenderError("comparison sampling needs a depth format");
    }
}

void CheckTextureUpdate(const TextureDesc& desc, const RectInt& rect, size_t bytes) {
    if (IsDepthFormat(desc.format)) throw RenderError("texture update of a depth texture");
    if (rect.width < 1 || rect.height < 1 || !RectInside(rect, desc.width, desc.height)) {
        throw RenderError("texture update rect outside the texture");
    }
    const size_t want = size_t(rect.width) * size_t(rect.height) * size_t(BytesPerTexel(desc.format));
    // Unlike a whole-texture upload, zero bytes is refused here: an update without data has
    // nothing to write.
    if (bytes != want) {
        throw RenderError("texture update of " + std::to_string(bytes) + " bytes, expected " +
                          std::to_string(want));
    }
}

void CheckTargetDesc(const TargetDesc& desc, const RenderCaps& caps) {
    if (desc.width < 1 || desc.height < 1 || desc.width > caps.maxTextureSize ||
        desc.height > caps.maxTextureSize) {
        throw RenderError("target size " + std::to_string(desc.width) + "x" + std::to_string(desc.height) +
                          " outside 1.." + std::to_string(caps.maxTextureSize));
    }
    // Either attachment may be missing, as in a depth-only shadow target, but not both.
    if (desc.color == TextureFormat::None && desc.depth == TextureFormat::None) {
        throw RenderError("target with neither colour nor depth");
    }
    if (desc.color != TextureFormat::None && !caps.IsColorRenderable(desc.color)) {
        throw RenderError(std::string("colour format ") + std::string(EnumName(desc.color)) +
                          " is not renderable on this device");
    }
    if (desc.depth != TextureFormat::None && (!IsDepthFormat(desc.depth) || !caps.depthTextures)) {
        throw RenderError(std::string("depth format ") + std::string(EnumName(desc.depth)) +
                          " is not a depth target format here");
    }
    // A device that reports 0 samples still accepts a plain single-sample target.
    if (desc.samples < 1 || desc.samples > std::max(1, caps.maxSamples)) {
        throw RenderError("target samples " + std::to_string(desc.samples) + " outside 1.." +
                          std::to_string(caps.maxSamples));
    }
    if (desc.depthCompare != CompareFunc::Never && desc.depth == TextureFormat::None) {
        throw RenderError("depth comparison on a target without depth");
    }
}

void CheckDrawShape(const DrawCall& draw) {
    // A count of 0 is allowed and draws nothing, but at least one instance is required.
    if (draw.count < 0 || draw.first < 0 || draw.instances < 1) {
        throw RenderError("draw with count " + std::to_string(draw.count) + ", first " +
                          std::to_string(draw.first) + ", instances " + std::to_string(draw.instances));
    }
    for (const VertexAttribute& a : draw.attributes) {
        // Locations stop at 15 because GL 3.3 and ES 3.0 guarantee 16 attributes. Ruling out
        // negative offsets, strides and divisors here lets CheckAttributeReads cast them to
        // unsigned.
        if (a.location < 0 || a.location > 15 || a.components < 1 || a.components > 4 || a.stride < 0 ||
            a.offset < 0 || a.divisor < 0) {
            throw RenderError("vertex attribute at location " + std::to_string(a.location) + " is malformed");
        }
    }
}

void CheckAttributeReads(const DrawCall& draw, int64_t lastVertex, const BufferLookup& buffer) {
    for (const VertexAttribute& a : draw.attributes) {
        // Looked up even when the draw reads no vertex, so an unknown or wrong buffer is still
        // reported.
        auto [kind, size] = buffer(a.buffer);
        if (kind != BufferKind::Vertex) {
            throw RenderError("attribute at location " + std::to_string(a.location) + " reads index buffer " +
                              std::to_string(a.buffer));
        }
        // Divisor 0 steps per vertex; otherwise the element moves on once every divisor instances.
        // Ten instances with divisor 4 read up to element 9 / 4 = 2.
        int64_t last = a.divisor == 0 ? lastVertex : (int64_t{draw.instances} - 1) / a.divisor;
        uint64_t element = uint64_t(a.components) * (a.type == AttributeType::Float ? 4 : 1);
        // As in GL, stride 0 means tightly packed elements.
        uint64_t stride = a.stride == 0 ? element : uint64_t(a.stride);
        // The last element needs its own bytes but not a full stride: offset 12, stride 20, two
        // floats and last vertex 9 need 12 + 180 + 8 = 200 bytes, so a 200-byte buffer just
        // passes. Testing last first matters, since -1 cast to unsigned would be huge.
        if (last >= 0 && uint64_t(a.offset) + uint64_t(last) * stride + element > size) {
            throw RenderError("draw reads past vertex buffer " + std::to_string(a.buffer));
        }
    }
}

}  // namespace Oradun::Engine::Render
