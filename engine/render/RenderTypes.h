#pragma once

// The value types of the render device: formats, resource descriptions,
// pipeline state and draw calls. No GL type appears here.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "base/EnumList.h"

namespace Oradun::Engine::Render {

// A device call that cannot be carried out (no context, a shader that does
// not compile, an incomplete target, a format the capability table lacks).
class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which GL the device writes to; both run the same shader source behind
// their own dialect header.
#define RC_RENDER_DIALECT_LIST(X) X(Gl33, 0) X(Es30, 1)
RC_ENUM(ShaderDialect, int32_t, RC_RENDER_DIALECT_LIST)

#define RC_TEXTURE_FORMAT_LIST(X) \
    X(None, 0)                    \
    X(RGBA8, 1)                   \
    X(R8, 2)                      \
    X(RG16F, 3)                   \
    X(RGB565, 4)                  \
    X(Depth16, 5)                 \
    X(Depth24, 6)                 \
    X(Depth32F, 7)
RC_ENUM(TextureFormat, int32_t, RC_TEXTURE_FORMAT_LIST)

bool IsDepthFormat(TextureFormat format);
// Bytes per texel of the upload layout (RG16F: two halves; Depth24: 4).
int BytesPerTexel(TextureFormat format);

// Ids are never 0 and never reused, so a stale id is detected (an unknown id
// is refused with a RenderError). 0 names "none" (the default framebuffer
// for targets).
using TextureId = uint32_t;
using TargetId = uint32_t;
using BufferId = uint32_t;
using ProgramId = uint32_t;

#define RC_TEXTURE_FILTER_LIST(X) X(Nearest, 0) X(Linear, 1)
RC_ENUM(TextureFilter, int32_t, RC_TEXTURE_FILTER_LIST)
#define RC_TEXTURE_WRAP_LIST(X) X(Clamp, 0) X(Repeat, 1)
RC_ENUM(TextureWrap, int32_t, RC_TEXTURE_WRAP_LIST)
#define RC_COMPARE_FUNC_LIST(X) \
    X(Never, 0)                 \
    X(Less, 1)                  \
    X(Equal, 2)                 \
    X(LessEqual, 3)             \
    X(Greater, 4)               \
    X(NotEqual, 5)              \
    X(GreaterEqual, 6)          \
    X(Always, 7)
RC_ENUM(CompareFunc, int32_t, RC_COMPARE_FUNC_LIST)

struct TextureDesc {
    int width = 0;   // [Limit: 1..Caps().maxTextureSize]
    int height = 0;  // [Limit: 1..Caps().maxTextureSize]
    TextureFormat format = TextureFormat::RGBA8;
    TextureFilter filter = TextureFilter::Linear;
    TextureWrap wrap = TextureWrap::Clamp;
    // Depth formats only: sampling compares the reference against the stored
    // depth (a shadow sampler) with this function; Never means plain reads.
    CompareFunc compare = CompareFunc::Never;
};

// A target with a colour texture, a depth texture or both. With samples > 1
// the attachments are multisampled buffers that cannot be sampled: resolve
// them with Blit into a single-sampled target.
struct TargetDesc {
    int width = 0;
    int height = 0;
    TextureFormat color = TextureFormat::RGBA8;  // None: depth only
    TextureFormat depth = TextureFormat::None;   // None: no depth
    int samples = 1;                             // [Limit: 1..Caps().maxSamples]
    TextureFilter filter = TextureFilter::Linear;
    CompareFunc depthCompare = CompareFunc::Never;  // of the depth texture
};

#define RC_BUFFER_KIND_LIST(X) X(Vertex, 0) X(Index, 1)
RC_ENUM(BufferKind, int32_t, RC_BUFFER_KIND_LIST)

struct RectInt {
    int x = 0;
    int y = 0;  // from the bottom row, as GL counts
    int width = 0;
    int height = 0;
    bool operator==(const RectInt&) const = default;
};

// True when rect lies wholly inside a width x height image and is not empty.
bool RectInside(const RectInt& rect, int width, int height);

struct ClearAction {
    bool clearColor = true;
    std::array<float, 4> color{0.0f, 0.0f, 0.0f, 1.0f};
    bool clearDepth = true;
    float depth = 1.0f;
    bool clearStencil = false;
    int stencil = 0;
    bool operator==(const ClearAction&) const = default;
};

#define RC_BLEND_FACTOR_LIST(X) \
    X(Zero, 0)                  \
    X(One, 1)                   \
    X(SrcColor, 2)              \
    X(OneMinusSrcColor, 3)      \
    X(SrcAlpha, 4)              \
    X(OneMinusSrcAlpha, 5)      \
    X(DstColor, 6)              \
    X(OneMinusDstColor, 7)      \
    X(DstAlpha, 8)              \
    X(OneMinusDstAlpha, 9)
RC_ENUM(BlendFactor, int32_t, RC_BLEND_FACTOR_LIST)
#define RC_BLEND_OP_LIST(X) X(Add, 0) X(Subtract, 1) X(ReverseSubtract, 2) X(Min, 3) X(Max, 4)
RC_ENUM(BlendOp, int32_t, RC_BLEND_OP_LIST)
#define RC_CULL_MODE_LIST(X) X(Off, 0) X(Back, 1) X(Front, 2)
RC_ENUM(CullMode, int32_t, RC_CULL_MODE_LIST)
#define RC_STENCIL_OP_LIST(X) \
    X(Keep, 0)                \
    X(ZeroOut, 1)             \
    X(Replace, 2)             \
    X(IncrSat, 3)             \
    X(DecrSat, 4)             \
    X(Invert, 5)              \
    X(IncrWrap, 6)            \
    X(DecrWrap, 7)
RC_ENUM(StencilOp, int32_t, RC_STENCIL_OP_LIST)

struct BlendState {
    bool enabled = false;
    BlendFactor src = BlendFactor::One;
    BlendFactor dst = BlendFactor::Zero;
    BlendOp op = BlendOp::Add;
    bool operator==(const BlendState&) const = default;
};

struct StencilState {
    bool enabled = false;
    CompareFunc func = CompareFunc::Always;
    int ref = 0;
    uint32_t readMask = 0xFF;
    uint32_t writeMask = 0xFF;
    StencilOp fail = StencilOp::Keep;
    StencilOp depthFail = StencilOp::Keep;
    StencilOp pass = StencilOp::Keep;
    bool operator==(const StencilState&) const = default;
};

// Everything a draw fixes besides its program and inputs.
struct PipelineState {
    BlendState blend;
    bool depthTest = true;
    bool depthWrite = true;
    CompareFunc depthFunc = CompareFunc::LessEqual;
    StencilState stencil;
    CullMode cull = CullMode::Back;  // counter-clockwise faces are front
    // glPolygonOffset(factor, units); both 0 switches the offset off.
    float offsetFactor = 0.0f;
    float offsetUnits = 0.0f;
    bool colorWrite = true;
    // Draws only inside scissorRect (target pixels) when set; clears and
    // blits are never clipped.
    bool scissor = false;
    RectInt scissorRect;
    bool operator==(const PipelineState&) const = default;
};

#define RC_ATTRIBUTE_TYPE_LIST(X) X(Float, 0) X(UNorm8, 1)
RC_ENUM(AttributeType, int32_t, RC_ATTRIBUTE_TYPE_LIST)

// One vertex input: read from buffer at offset + i * stride, i the vertex
// (divisor 0) or the instance divided by divisor.
struct VertexAttribute {
    int location = 0;    // [Limit: 0..15] layout(location = n) in the shader
    int components = 3;  // [Limit: 1..4]
    AttributeType type = AttributeType::Float;
    BufferId buffer = 0;
    int stride = 0;  // [Units: bytes]
    int offset = 0;  // [Units: bytes]
    int divisor = 0;
    bool operator==(const VertexAttribute&) const = default;
};

#define RC_PRIMITIVE_LIST(X) X(Triangles, 0) X(TriangleStrip, 1) X(Lines, 2) X(Points, 3)
RC_ENUM(Primitive, int32_t, RC_PRIMITIVE_LIST)

using Vec4Value = std::array<float, 4>;
// Column-major, as GL reads it.
using Mat4Value = std::array<float, 16>;
using UniformValue = std::variant<float, int, Vec4Value, Mat4Value>;

struct Uniform {
    std::string name;
    UniformValue value;
    bool operator==(const Uniform&) const = default;
};

struct TextureBinding {
    std::string name;  // the sampler uniform
    TextureId texture = 0;
    bool operator==(const TextureBinding&) const = default;
};

struct DrawCall {
    ProgramId program = 0;
    Primitive primitive = Primitive::Triangles;
    std::vector<VertexAttribute> attributes;
    BufferId indexBuffer = 0;  // 0: non-indexed; indices are uint16
    int first = 0;             // first vertex or index
    int count = 0;             // vertices or indices
    int instances = 1;         // [Limit: >= 1]
    std::vector<Uniform> uniforms;
    std::vector<TextureBinding> textures;
};

// A program's two stages as our shader files write them (no #version line)
// and the #define lines of its variant.
struct ProgramDesc {
    std::string name;
    std::string vertex;
    std::string fragment;
    std::vector<std::string> defines;  // keyword names, sorted
};

// What the device offers; the GL device measures it at start and tests put
// their own in its place.
struct RenderCaps {
    int maxTextureSize = 2048;
    int maxSamples = 4;
    bool depthTextures = true;
    // Formats a target may use as its colour attachment.
    std::vector<TextureFormat> colorRenderable{TextureFormat::RGBA8, TextureFormat::R8, TextureFormat::RG16F,
                                               TextureFormat::RGB565};

    bool IsColorRenderable(TextureFormat format) const;
    // The first of the candidates the device renders to, None when none.
    TextureFormat FirstColorRenderable(std::initializer_list<TextureFormat> candidates) const;
};

}  // namespace Oradun::Engine::Render
