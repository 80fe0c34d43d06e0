// The GL device. It calls only what OpenGL 3.3 core and OpenGL ES 3.0 share
// (no glDrawBuffer, glTexStorage2D, multisampled textures or polygon mode),
// so one code path serves both; entry points come from libepoxy.
#include "engine/render/GlRenderDevice.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "engine/render/DrawInputs.h"
#include "engine/render/EglHeadlessContext.h"

namespace Oradun::Engine::Render {

namespace {

struct GlFormat {
    GLenum internal;
    GLenum format;
    GLenum type;
};

// Pairs each format with a client layout that both dialects accept, since ES 3.0 allows only
// listed combinations. TextureFormat::None, or a value outside the enum, leaves the switch and
// throws, so no caller gets an empty triple.
GlFormat FormatOf(TextureFormat f) {
    switch (f) {
        case TextureFormat::RGBA8:
            return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        case TextureFormat::R8:
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        case TextureFormat::RG16F:
            return {GL_RG16F, GL_RG, GL_HALF_FLOAT};
        case TextureFormat::RGB565:
            return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        case TextureFormat::Depth16:
            return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT};
        case TextureFormat::Depth24:
            return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
        case TextureFormat::Depth32F:
            return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT};
        case TextureFormat::None:
            break;
    }
    throw RenderError("texture without a format");
}

// Table lookup by the enum's numeric value, so kFuncs has to stay in the order CompareFunc is
// declared in. The mask keeps the index inside the eight entries: a stray 9 becomes 1, GL_LESS.
GLenum CompareOf(CompareFunc f) {
    static constexpr GLenum kFuncs[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                        GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return kFuncs[static_cast<int>(f) & 7];
}

// Indexed by enum value as in CompareOf, but ten entries are no power of two, so the index is
// clamped: a stray 12 gives entry 9, GL_ONE_MINUS_DST_ALPHA.
GLenum BlendFactorOf(BlendFactor f) {
    static constexpr GLenum kFactors[] = {GL_ZERO,      GL_ONE,
                                          GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                          GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                          GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                          GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
    return kFactors[std::clamp(static_cast<int>(f), 0, 9)];
}

GLenum BlendOpOf(BlendOp op) {
    static constexpr GLenum kOps[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN,
                                      GL_MAX};
    return kOps[std::clamp(static_cast<int>(op), 0, 4)];
}

GLenum StencilOpOf(StencilOp op) {
    static constexpr GLenum kOps[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                      GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return kOps[static_cast<int>(op) & 7];
}

GLenum PrimitiveOf(Primitive p) {
    switch (p) {
        case Primitive::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case Primitive::Lines:
            return GL_LINES;
        case Primitive::Points:
            return GL_POINTS;
        case Primitive::Triangles:
            break;
    }
    return GL_TRIANGLES;
}

// Tells CreateProgram which active uniforms take a texture unit instead of a value. A sampler type
// absent from this list is reported as a plain uniform, so a new kind of sampler has to be added
// here.
bool IsSamplerType(GLenum type) {
    switch (type) {
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW:
        case GL_SAMPLER_3D:
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_2D_ARRAY:
        case GL_SAMPLER_2D_ARRAY_SHADOW:
        case GL_SAMPLER_CUBE_SHADOW:
        case GL_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_2D:
            return true;
        default:
            return false;
    }
}

// glGetError also returns errors raised by earlier calls, so where names the method that noticed
// the error, not surely the one that caused it. A GL_INVALID_OPERATION seen in Blit reads "GL
// error 0x0502 in Blit".
void CheckGl(const char* where) {
    GLenum e = glGetError();
    if (e != GL_NO_ERROR) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(e));
        throw RenderError(std::string("GL error ") + code + " in " + where);
    }
}

// The error text in Draw repeats this number, so change both together.
constexpr int kMaxTextureUnits = 16;
constexpr size_t kMaxLogChars = 4000;

// RenderDevice over one GL context. Callers hold integer ids, and the maps below turn them into GL
// names and the descriptions needed for checking. Pipeline state is mirrored in state_ so that
// unchanged groups cost no GL call; code that changes such state outside ApplyState has to put it
// back, or the mirror goes stale.
class GlRenderDevice : public RenderDevice {
public:
    // context_ is initialized before Start runs, so when Start throws, an owned context is
    // destroyed along with its GL objects. With a null context, the one current on this thread is
    // used.
    GlRenderDevice(ShaderDialect dialect, std::unique_ptr<EglHeadlessContext> context)
        : context_(std::move(context)), dialect_(dialect) {
        Start();
    }
    ~GlRenderDevice() override;

    ShaderDialect Dialect() const override { return dialect_; }
    TextureId CreateTexture(const TextureDesc& desc, std::span<const uint8_t> pixels) override;
    void DestroyTexture(TextureId texture) override;
    void UpdateTexture(TextureId texture, const RectInt& rect, std::span<const uint8_t> pixels) override;
    TargetId CreateTarget(const TargetDesc& desc) override;
    void DestroyTarget(TargetId target) override;
    TextureId ColorTexture(TargetId target) const override { return FindTarget(target).color; }
    TextureId DepthTexture(TargetId target) const override { return FindTarget(target).depth; }
    RectInt TargetRect(TargetId target) const override {
        const Target& t = FindTarget(target);
        return {0, 0, t.desc.width, t.desc.height};
    }
    void SetDefaultFramebufferSize(int width, int height) override {
        defaultTarget_.desc.width = std::max(0, width);
        defaultTarget_.desc.height = std::max(0, height);
    }
    BufferId CreateBuffer(BufferKind kind, std::span<const uint8_t> bytes) override;
    void UpdateBuffer(BufferId buffer, std::span<const uint8_t> bytes) override;
    void DestroyBuffer(BufferId buffer) override;
    ProgramId CreateProgram(const ProgramDesc& desc) override;
    void DestroyProgram(ProgramId program) override;
    void BeginPass(TargetId target, const ClearAction& clear) override;
    void SetViewport(const RectInt& viewport) override;
    void SetPipelineState(const PipelineState& state) override;
    void Draw(const DrawCall& draw, const ShaderGlobals& globals) override;
    void Blit(TargetId src, const RectInt& srcRect, TargetId dst, const RectInt& dstRect,
              TextureFilter filter) override;
    bool ReadPixels(TargetId target, const RectInt& rect, std::vector<uint8_t>& out) override;

private:
    struct Texture {
        GLuint name = 0;
        TextureDesc desc;
    };
    // A framebuffer and what is attached to it. A multisampled target fills colorBuffer and
    // depthBuffer, a single-sampled one fills color and depth with ids from textures_. Unused
    // names stay 0, which the GL delete calls ignore.
    struct Target {
        TargetDesc desc;
        GLuint fbo = 0;
        GLuint colorBuffer = 0;  // renderbuffers of a multisampled target
        GLuint depthBuffer = 0;
        TextureId color = 0;
        TextureId depth = 0;
    };
    struct Buffer {
        GLuint name = 0;
        BufferKind kind = BufferKind::Vertex;
        size_t size = 0;
        // An index buffer's indices, and the largest index of the ranges
        // drawn from it so far (first, count), so a draw's vertex reads are
        // checked against the vertices it really uses.
        std::vector<uint16_t> indices;
        std::map<std::pair<int, int>, int> rangeMax;
    };
    // What was found after linking: inputs feeds ResolveInputs in Draw, and locations gives
    // SetUniform both the place and the declared type to check a value against.
    struct Program {
        GLuint name = 0;
        std::vector<ProgramInput> inputs;
        std::map<std::string, std::pair<GLint, GLenum>> locations;  // location, type
    };

    void Start();
    // A headless device's context current (another device may have run last).
    void Bind() {
        if (context_) {
            context_->EnsureCurrent();
        }
    }
    const Target& FindTarget(TargetId id) const;
    Texture& FindTexture(TextureId id);
    Buffer& FindBuffer(BufferId id);
    GLuint MakeTexture(const TextureDesc& desc, const void* pixels);
    void ApplyState(const PipelineState& s, bool force);
    void MeasureCaps();
    void SetUniform(const Program& p, const Uniform& u);

    std::unique_ptr<EglHeadlessContext> context_;  // none on an adopted context
    ShaderDialect dialect_;
    // One counter serves textures, targets, buffers and programs, so ids of different kinds do not
    // coincide. It starts at 1 because 0 stands for the default framebuffer, or for no texture.
    uint32_t nextId_ = 1;
    std::map<TextureId, Texture> textures_;
    std::map<TargetId, Target> targets_;
    std::map<BufferId, Buffer> buffers_;
    std::map<ProgramId, Program> programs_;
    // Target 0. Its fbo stays 0, GL's own default framebuffer, and its size is set through
    // SetDefaultFramebufferSize.
    Target defaultTarget_;
    // The target of the latest BeginPass. Methods that bind another framebuffer for a while use it
    // to find the one to bind again.
    TargetId current_ = 0;
    // Set by BeginPass and cleared when the current target is destroyed; Draw refuses to run
    // without it.
    bool inPass_ = false;
    GLuint vao_ = 0;
    uint32_t enabledAttributes_ = 0;
    PipelineState state_;
};

void GlRenderDevice::Start() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version) {
        throw RenderError("no GL context is current");
    }
    bool es = !epoxy_is_desktop_gl();
    int v = epoxy_gl_version();
    // The kind of context must match the dialect, while the version is a minimum. epoxy gives it
    // as ten times major plus minor, so desktop 4.6 is 46 and passes the test against 33; an ES
    // 3.2 context fails for the desktop dialect.
    if (es != (dialect_ == ShaderDialect::Es30) || v < (es ? 30 : 33)) {
        throw RenderError(std::string("the current context (") + version + ") is not " +
                          (dialect_ == ShaderDialect::Es30 ? "OpenGL ES 3.0" : "OpenGL 3.3") + " or later");
    }
    // Core profile draws need a bound vertex array; this single one is reused and re-pointed by
    // each Draw.
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    // Rows in pixel spans are packed without padding. With GL's default alignment of 4, an R8 row
    // of 3 pixels would be read as 4 bytes and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFrontFace(GL_CCW);
    // Forced because GL's actual state is unknown, above all on an adopted context: it is made
    // equal to state_, after which comparisons are valid.
    ApplyState(state_, true);
    MeasureCaps();
    CheckGl("device start");
}

void GlRenderDevice::MeasureCaps() {
    GLint maxSize = 0;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    caps_.maxTextureSize = maxSize;
    caps_.maxSamples = std::max(1, maxSamples);
    caps_.depthTextures = true;  // both dialects have them
    caps_.colorRenderable.clear();
    // A format is renderable when a framebuffer with it is complete.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Each format is probed with a 4x4 texture rather than assumed: ES 3.0, for one, does not
    // require RG16F to be renderable.
    for (TextureFormat f :
         {TextureFormat::RGBA8, TextureFormat::R8, TextureFormat::RG16F, TextureFormat::RGB565}) {
        GlFormat g = FormatOf(f);
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(g.internal), 4, 4, 0, g.format, g.type, nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
        // glGetError comes first so that it also clears the error of a refused format, which would
        // otherwise surface in the CheckGl at the end of Start.
        if (glGetError() == GL_NO_ERROR &&
            glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            caps_.colorRenderable.push_back(f);
        }
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glDeleteTextures(1, &tex);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Uses MakeCurrent and not EnsureCurrent, since a destructor must not throw. context_ is a member
// and so outlives this body: GL objects are deleted while their context still exists. An adopted
// context has to be kept current by the caller until the device is gone.
GlRenderDevice::~GlRenderDevice() {
    if (context_ && !context_->MakeCurrent()) {
        return;  // the context goes with the objects
    }
    for (auto& [id, p] : programs_) {
        glDeleteProgram(p.name);
    }
    for (auto& [id, b] : buffers_) {
        glDeleteBuffers(1, &b.name);
    }
    // Textures attached to targets are entries of textures_ too, so the next loop deletes them.
    for (auto& [id, t] : targets_) {
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteRenderbuffers(1, &t.colorBuffer);
        glDeleteRenderbuffers(1, &t.depthBuffer);
    }
    for (auto& [id, t] : textures_) {
        glDeleteTextures(1, &t.name);
    }
    glDeleteVertexArrays(1, &vao_);
}

// Id 0 always resolves, to the default framebuffer; other ids have to be in targets_. The
// reference points into the map and is good until that target is erased.
const GlRenderDevice::Target& GlRenderDevice::FindTarget(TargetId id) const {
    if (id == 0) {
        return defaultTarget_;
    }
    auto it = targets_.find(id);
    if (it == targets_.end()) {
        throw RenderError("unknown target " + std::to_string(id));
    }
    return it->second;
}

GlRenderDevice::Texture& GlRenderDevice::FindTexture(TextureId id) {
    auto it = textures_.find(id);
    if (it == textures_.end()) {
        throw RenderError("unknown texture " + std::to_string(id));
    }
    return it->second;
}

GlRenderDevice::Buffer& GlRenderDevice::FindBuffer(BufferId id) {
    auto it = buffers_.find(id);
    if (it == buffers_.end()) {
        throw RenderError("unknown buffer " + std::to_string(id));
    }
    return it->second;
}

// Creates the GL texture with level 0 only and leaves recording the name to the caller. A null
// pixels pointer allocates storage with undefined contents, which is how CreateTarget uses it.
GLuint GlRenderDevice::MakeTexture(const TextureDesc& desc, const void* pixels) {
    GlFormat g = FormatOf(desc.format);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(g.internal), desc.width, desc.height, 0, g.format,
                 g.type, pixels);
    // ES filters a depth texture only when it compares.
    bool linear = desc.filter == TextureFilter::Linear &&
                  (!IsDepthFormat(desc.format) || desc.compare != CompareFunc::Never);
    // Neither filter uses mipmaps: GL's default minification filter does, and a texture with a
    // single level would then be incomplete.
    GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    GLint wrap = desc.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // With comparison on, a shadow sampler's lookup returns the result of the depth test and not
    // the stored depth. CompareFunc::Never stands for no comparison here.
    if (IsDepthFormat(desc.format) && desc.compare != CompareFunc::Never) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(CompareOf(desc.compare)));
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    try {
        CheckGl("CreateTexture");
    } catch (...) {
        glDeleteTextures(1, &name);
        throw;
    }
    return name;
}

TextureId GlRenderDevice::CreateTexture(const TextureDesc& desc, std::span<const uint8_t> pixels) {
    Bind();
    // Both checks run before MakeTexture, so a rejected description creates no GL object and uses
    // up no id.
    CheckTextureDesc(desc, caps_);
    CheckTexturePixels(desc, pixels.size());
    GLuint name = MakeTexture(desc, pixels.empty() ? nullptr : pixels.data());
    TextureId id = nextId_++;
    textures_[id] = {name, desc};
    return id;
}

void GlRenderDevice::UpdateTexture(TextureId texture, const RectInt& rect, std::span<const uint8_t> pixels) {
    Bind();
    Texture& t = FindTexture(texture);
    // t.desc holds the size and format fixed at creation, so the rect and byte count are judged
    // against those.
    CheckTextureUpdate(t.desc, rect, pixels.size());
    GlFormat g = FormatOf(t.desc.format);
    glBindTexture(GL_TEXTURE_2D, t.name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x, rect.y, rect.width, rect.height, g.format, g.type,
                    pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    CheckGl("UpdateTexture");
}

void GlRenderDevice::DestroyTexture(TextureId texture) {
    Bind();
    Texture& t = FindTexture(texture);
    glDeleteTextures(1, &t.name);
    textures_.erase(texture);
}

// Builds a framebuffer with its attachments and registers it only once GL calls it complete. With
// samples above 1 the attachments are renderbuffers, which cannot be sampled and are resolved with
// Blit; otherwise they are textures with ids of their own, handed out by ColorTexture and
// DepthTexture.
TargetId GlRenderDevice::CreateTarget(const TargetDesc& desc) {
    Bind();
    CheckTargetDesc(desc, caps_);
    Target t;
    t.desc = desc;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    // Undoes what has been made so far and rebinds the pass's framebuffer. Names still 0 are
    // skipped by GL, and texture ids still 0 by the loop, so it serves each mix of attachments.
    auto fail = [&](const std::string& why) {
        glBindFramebuffer(GL_FRAMEBUFFER, FindTarget(current_).fbo);
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteRenderbuffers(1, &t.colorBuffer);
        glDeleteRenderbuffers(1, &t.depthBuffer);
        for (TextureId tex : {t.color, t.depth}) {
            if (tex != 0) {
                glDeleteTextures(1, &textures_[tex].name);
                textures_.erase(tex);
            }
        }
        throw RenderError(why);
    };
    if (desc.samples > 1) {
        auto storage = [&](GLuint& rb, TextureFormat f, GLenum attachment) {
            glGenRenderbuffers(1, &rb);
            glBindRenderbuffer(GL_RENDERBUFFER, rb);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, desc.samples, FormatOf(f).internal, desc.width,
                                             desc.height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, rb);
        };
        if (desc.color != TextureFormat::None) {
            storage(t.colorBuffer, desc.color, GL_COLOR_ATTACHMENT0);
        }
        if (desc.depth != TextureFormat::None) {
            storage(t.depthBuffer, desc.depth, GL_DEPTH_ATTACHMENT);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    } else {
        if (desc.color != TextureFormat::None) {
            TextureDesc td{desc.width, desc.height, desc.color, desc.filter};
            t.color = nextId_++;
            textures_[t.color] = {MakeTexture(td, nullptr), td};
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   textures_[t.color].name, 0);
        }
        if (desc.depth != TextureFormat::None) {
            // Depth clamps at the edge, and depthCompare decides in MakeTexture whether it is read
            // as a shadow map or as plain depth.
            TextureDesc td{desc.width,  desc.height,        desc.depth,
                           desc.filter, TextureWrap::Clamp, desc.depthCompare};
            t.depth = nextId_++;
            textures_[t.depth] = {MakeTexture(td, nullptr), td};
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D,
                                   textures_[t.depth].name, 0);
        }
    }
    // Draw and read buffers belong to the framebuffer object, so setting them once is enough. A
    // depth-only target names GL_NONE for both.
    GLenum draw = desc.color != TextureFormat::None ? GL_COLOR_ATTACHMENT0 : GL_NONE;
    glDrawBuffers(1, &draw);
    glReadBuffer(draw);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (glGetError() != GL_NO_ERROR || status != GL_FRAMEBUFFER_COMPLETE) {
        fail("target " + std::to_string(desc.width) + "x" + std::to_string(desc.height) + " " +
             std::string(EnumName(desc.color)) + "/" + std::string(EnumName(desc.depth)) + " x" +
             std::to_string(desc.samples) + " is incomplete");
    }
    TargetId id = nextId_++;
    targets_[id] = t;
    // Back to the pass in progress.
    glBindFramebuffer(GL_FRAMEBUFFER, FindTarget(current_).fbo);
    return id;
}

// Also destroys the attachment textures the target owns, so their ids become invalid with it.
void GlRenderDevice::DestroyTarget(TargetId target) {
    Bind();
    Target t = FindTarget(target);
    if (target == 0) {
        throw RenderError("the default framebuffer cannot be destroyed");
    }
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteRenderbuffers(1, &t.colorBuffer);
    glDeleteRenderbuffers(1, &t.depthBuffer);
    for (TextureId tex : {t.color, t.depth}) {
        if (tex != 0) {
            DestroyTexture(tex);
        }
    }
    targets_.erase(target);
    // Draws after this need a new BeginPass: the pass lost its target, and framebuffer 0 is bound
    // to match current_.
    if (current_ == target) {
        current_ = 0;
        inPass_ = false;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

BufferId GlRenderDevice::CreateBuffer(BufferKind kind, std::span<const uint8_t> bytes) {
    Bind();
    Buffer b;
    b.kind = kind;
    glGenBuffers(1, &b.name);
    BufferId id = nextId_++;
    // Registered first because UpdateBuffer looks the buffer up by id.
    buffers_[id] = b;
    UpdateBuffer(id, bytes);
    return id;
}

// Replaces the whole contents; the new size may differ from the old. An index buffer also keeps a
// copy in memory, as Draw needs the index values for its bounds checks.
void GlRenderDevice::UpdateBuffer(BufferId buffer, std::span<const uint8_t> bytes) {
    Bind();
    Buffer& b = FindBuffer(buffer);
    // The index buffer's binding belongs to the vertex array: bind it there.
    GLenum slot = b.kind == BufferKind::Index ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    glBindVertexArray(vao_);
    glBindBuffer(slot, b.name);
    glBufferData(slot, static_cast<GLsizeiptr>(bytes.size()), bytes.empty() ? nullptr : bytes.data(),
                 GL_DYNAMIC_DRAW);
    b.size = bytes.size();
    if (b.kind == BufferKind::Index) {
        // Indices are 16 bits wide, so 12 bytes make 6 entries; an odd last byte is dropped.
        b.indices.resize(bytes.size() / 2);
        std::memcpy(b.indices.data(), bytes.data(), b.indices.size() * 2);
        // Maxima of the old indices would let a draw with larger new ones through.
        b.rangeMax.clear();
    }
    CheckGl("UpdateBuffer");
}

void GlRenderDevice::DestroyBuffer(BufferId buffer) {
    Bind();
    Buffer& b = FindBuffer(buffer);
    glDeleteBuffers(1, &b.name);
    buffers_.erase(buffer);
}

// Compiles both stages, links them, then lists the active uniforms so that Draw can work by name.
// A compile or link failure deletes the shaders or program made so far and throws with the
// driver's log.
ProgramId GlRenderDevice::CreateProgram(const ProgramDesc& desc) {
    Bind();
    std::string preamble = StagePreamble(dialect_, desc.defines);
    auto compile = [&](GLenum stage, const std::string& body) {
        GLuint s = glCreateShader(stage);
        std::string text = preamble + body;
        const char* src = text.c_str();
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            std::string log(kMaxLogChars, '\0');
            GLsizei n = 0;
            glGetShaderInfoLog(s, static_cast<GLsizei>(log.size()), &n, log.data());
            log.resize(static_cast<size_t>(n));
            glDeleteShader(s);
            throw RenderError("shader " + desc.name + " (" +
                              (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                              ") does not compile: " + log);
        }
        return s;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, desc.vertex);
    GLuint fs = 0;
    try {
        fs = compile(GL_FRAGMENT_SHADER, desc.fragment);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Shaders attached to a program are only flagged by this and live as long as the program, so
    // it is right whether or not the link succeeded.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::string log(kMaxLogChars, '\0');
        GLsizei n = 0;
        glGetProgramInfoLog(p, static_cast<GLsizei>(log.size()), &n, log.data());
        log.resize(static_cast<size_t>(n));
        glDeleteProgram(p);
        throw RenderError("shader " + desc.name + " does not link: " + log);
    }
    Program prog;
    prog.name = p;
    GLint count = 0;
    glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p, static_cast<GLuint>(i), sizeof name, &len, &size, &type, name);
        std::string n(name, static_cast<size_t>(len));
        // GL reports arrays by their first element: "weights[0]", 10 characters, is cut to
        // "weights", 7, so lookups use the plain name.
        if (n.ends_with("[0]")) {
            n.resize(n.size() - 3);
        }
        GLint loc = glGetUniformLocation(p, n.c_str());
        if (loc < 0) {
            continue;  // a block member
        }
        prog.inputs.push_back({n, IsSamplerType(type)});
        prog.locations[n] = {loc, type};
    }
    CheckGl("CreateProgram");
    ProgramId id = nextId_++;
    programs_[id] = std::move(prog);
    return id;
}

void GlRenderDevice::DestroyProgram(ProgramId program) {
    Bind();
    auto it = programs_.find(program);
    if (it == programs_.end()) {
        throw RenderError("unknown program " + std::to_string(program));
    }
    glDeleteProgram(it->second.name);
    programs_.erase(it);
}

// Makes target current and starts a pass; there is no matching end, as the next BeginPass simply
// replaces it. The viewport is reset to the whole target, so SetViewport has to come after this
// call. Pipeline state carries over from the previous pass.
void GlRenderDevice::BeginPass(TargetId target, const ClearAction& clear) {
    Bind();
    const Target& t = FindTarget(target);
    if (t.desc.width == 0 || t.desc.height == 0) {
        throw RenderError("pass into a target of no size (no default framebuffer here)");
    }
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, t.desc.width, t.desc.height);
    current_ = target;
    inPass_ = true;
    // Clears obey the write masks: open them, then put the state's back.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // The scissor rectangle limits clears as well, so it is off until they are done.
    glDisable(GL_SCISSOR_TEST);
    // A colour or depth clear is left out when the target lacks that attachment. Target 0 is
    // exempt from the test, as its formats are not recorded here.
    if (clear.clearColor && (target == 0 || t.desc.color != TextureFormat::None)) {
        glClearBufferfv(GL_COLOR, 0, clear.color.data());
    }
    if (clear.clearDepth && (target == 0 || t.desc.depth != TextureFormat::None)) {
        glClearBufferfv(GL_DEPTH, 0, &clear.depth);
    }
    if (clear.clearStencil) {
        GLint s = clear.stencil;
        glClearBufferiv(GL_STENCIL, 0, &s);
    }
    // The calls above went around ApplyState, so state_ still holds the wanted values; without
    // restoring them, later comparisons would skip needed calls.
    GLboolean c = state_.colorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(c, c, c, c);
    glDepthMask(state_.depthWrite ? GL_TRUE : GL_FALSE);
    glStencilMask(state_.stencil.writeMask);
    if (state_.scissor) glEnable(GL_SCISSOR_TEST);
}

// Held by GL alone and not part of state_, so it lasts until the next SetViewport or BeginPass.
// Negative sizes become 0, as GL rejects them.
void GlRenderDevice::SetViewport(const RectInt& viewport) {
    Bind();
    glViewport(viewport.x, viewport.y, std::max(0, viewport.width), std::max(0, viewport.height));
}

void GlRenderDevice::SetPipelineState(const PipelineState& state) {
    Bind();
    ApplyState(state, false);
}

// Sends GL the groups of s that differ from state_, then makes s the new mirror. A group goes out
// whole: a change of blend.src alone repeats the equation too. With force all groups are sent,
// which Start needs because there s and state_ are the same object and would compare equal.
void GlRenderDevice::ApplyState(const PipelineState& s, bool force) {
    auto toggle = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
    const PipelineState& o = state_;
    if (force || s.blend != o.blend) {
        toggle(GL_BLEND, s.blend.enabled);
        glBlendFunc(BlendFactorOf(s.blend.src), BlendFactorOf(s.blend.dst));
        glBlendEquation(BlendOpOf(s.blend.op));
    }
    if (force || s.depthTest != o.depthTest || s.depthFunc != o.depthFunc) {
        toggle(GL_DEPTH_TEST, s.depthTest);
        glDepthFunc(CompareOf(s.depthFunc));
    }
    if (force || s.depthWrite != o.depthWrite) {
        glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
    }
    if (force || s.stencil != o.stencil) {
        toggle(GL_STENCIL_TEST, s.stencil.enabled);
        glStencilFunc(CompareOf(s.stencil.func), s.stencil.ref, s.stencil.readMask);
        glStencilMask(s.stencil.writeMask);
        glStencilOp(StencilOpOf(s.stencil.fail), StencilOpOf(s.stencil.depthFail),
                    StencilOpOf(s.stencil.pass));
    }
    if (force || s.cull != o.cull) {
        toggle(GL_CULL_FACE, s.cull != CullMode::Off);
        glCullFace(s.cull == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    if (force || s.offsetFactor != o.offsetFactor || s.offsetUnits != o.offsetUnits) {
        // Offset has no switch of its own in PipelineState: it is on when either value is not
        // zero.
        toggle(GL_POLYGON_OFFSET_FILL, s.offsetFactor != 0.0f || s.offsetUnits != 0.0f);
        glPolygonOffset(s.offsetFactor, s.offsetUnits);
    }
    if (force || s.colorWrite != o.colorWrite) {
        GLboolean c = s.colorWrite ? GL_TRUE : GL_FALSE;
        glColorMask(c, c, c, c);
    }
    if (force || s.scissor != o.scissor || s.scissorRect != o.scissorRect) {
        toggle(GL_SCISSOR_TEST, s.scissor);
        glScissor(s.scissorRect.x, s.scissorRect.y, std::max(0, s.scissorRect.width),
                  std::max(0, s.scissorRect.height));
    }
    // Last, because o refers to state_ and the comparisons above need the old values.
    state_ = s;
}

// Works on the program in use, so Draw calls glUseProgram first. The value's C++ type has to fit
// the type the shader declares, or it throws; GL itself would just record an error.
void GlRenderDevice::SetUniform(const Program& p, const Uniform& u) {
    auto it = p.locations.find(u.name);
    // A name the program does not have is ignored, since GLSL compilers drop unused uniforms.
    if (it == p.locations.end()) {
        return;
    }
    auto [loc, type] = it->second;
    auto mismatch = [&] { throw RenderError("uniform " + u.name + " set with a value of another type"); };
    if (const float* f = std::get_if<float>(&u.value)) {
        type == GL_FLOAT ? glUniform1f(loc, *f) : mismatch();
    } else if (const int* i = std::get_if<int>(&u.value)) {
        type == GL_INT || type == GL_BOOL ? glUniform1i(loc, *i) : mismatch();
    } else if (const Vec4Value* v = std::get_if<Vec4Value>(&u.value)) {
        // Shorter vectors take the leading components: a vec2 gets the first two of the four.
        switch (type) {
            case GL_FLOAT_VEC2:
                glUniform2fv(loc, 1, v->data());
                break;
            case GL_FLOAT_VEC3:
                glUniform3fv(loc, 1, v->data());
                break;
            case GL_FLOAT_VEC4:
                glUniform4fv(loc, 1, v->data());
                break;
            default:
                mismatch();
        }
    } else if (const Mat4Value* m = std::get_if<Mat4Value>(&u.value)) {
        type == GL_FLOAT_MAT4 ? glUniformMatrix4fv(loc, 1, GL_FALSE, m->data()) : mismatch();
    }
}

// Checks index and vertex reads against the buffers' recorded contents, then points vao_ at the
// attributes, sets uniforms and textures, and issues the call. BeginPass must have run. The bounds
// checks come before the vertex state changes, so a draw refused by them leaves vao_ as it was.
void GlRenderDevice::Draw(const DrawCall& draw, const ShaderGlobals& globals) {
    Bind();
    if (!inPass_) {
        throw RenderError("draw outside a pass");
    }
    CheckDrawShape(draw);
    auto pit = programs_.find(draw.program);
    if (pit == programs_.end()) {
        throw RenderError("unknown program " + std::to_string(draw.program));
    }
    const Program& p = pit->second;
    // GL reads past a buffer's end without complaint: refuse such draws here.
    int64_t lastVertex = draw.count == 0 ? -1 : int64_t{draw.first} + draw.count - 1;
    // So far lastVertex is the highest vertex of a plain draw: first 3 and count 6 give 8, and
    // count 0 gives -1, no vertex. With indices it becomes the largest index used.
    if (draw.indexBuffer != 0) {
        Buffer& ib = FindBuffer(draw.indexBuffer);
        if (ib.kind != BufferKind::Index) {
            throw RenderError("draw with vertex buffer " + std::to_string(draw.indexBuffer) + " as indices");
        }
        // Summed in 64 bits so that large values cannot overflow: first 6 and count 6 need 12
        // indices.
        if (uint64_t(draw.first) + uint64_t(draw.count) > ib.indices.size()) {
            throw RenderError("draw reads past its index buffer");
        }
        if (draw.count > 0) {
            if (ib.rangeMax.size() >= 256) {
                ib.rangeMax.clear();  // a dynamic mesh's ever-new ranges
            }
            // The scan is skipped while a (first, count) pair stays cached. For indices 0 1 2 2 1
            // 3, first 3 and count 3 cover 2 1 3, so the maximum is 3 and per-vertex attributes
            // must hold 4 vertices.
            auto [it, fresh] = ib.rangeMax.try_emplace({draw.first, draw.count}, 0);
            if (fresh) {
                auto range = ib.indices.begin() + draw.first;
                it->second = *std::max_element(range, range + draw.count);
            }
            lastVertex = it->second;
        }
    }
    CheckAttributeReads(draw, lastVertex, [this](BufferId id) {
        Buffer& b = FindBuffer(id);
        return std::pair{b.kind, b.size};
    });
    glBindVertexArray(vao_);
    uint32_t enabled = 0;
    for (const VertexAttribute& a : draw.attributes) {
        Buffer& b = FindBuffer(a.buffer);
        GLuint loc = static_cast<GLuint>(a.location);
        // glVertexAttribPointer stores the buffer bound to GL_ARRAY_BUFFER at that moment, so the
        // bind has to come first.
        glBindBuffer(GL_ARRAY_BUFFER, b.name);
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, a.components, a.type == AttributeType::Float ? GL_FLOAT : GL_UNSIGNED_BYTE,
                              a.type == AttributeType::UNorm8 ? GL_TRUE : GL_FALSE, a.stride,
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(a.offset)));
        glVertexAttribDivisor(loc, static_cast<GLuint>(a.divisor));
        enabled |= 1u << a.location;
    }
    // vao_ outlives the draw, so attributes left on by the last one are switched off, or they
    // would be read from buffers this draw did not check. Before 0b0111, now 0b0011: the
    // difference is 0b0100 and location 2 is disabled.
    for (int loc = 0; loc < 16; ++loc) {
        if ((enabledAttributes_ & ~enabled) & (1u << loc)) {
            glDisableVertexAttribArray(static_cast<GLuint>(loc));
        }
    }
    enabledAttributes_ = enabled;
    glUseProgram(p.name);
    ResolvedInputs in = ResolveInputs(p.inputs, draw, globals);
    for (const Uniform& u : in.uniforms) {
        SetUniform(p, u);
    }
    if (in.textures.size() > kMaxTextureUnits) {
        throw RenderError("draw with more than 16 textures");
    }
    // Textures take units 0, 1, 2 and so on in the order resolved, and each sampler uniform is
    // told its unit.
    for (size_t unit = 0; unit < in.textures.size(); ++unit) {
        Texture& t = FindTexture(in.textures[unit].texture);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, t.name);
        glUniform1i(p.locations.at(in.textures[unit].name).first, static_cast<GLint>(unit));
    }
    // The other methods bind textures on whichever unit is active, so unit 0 is made active again.
    glActiveTexture(GL_TEXTURE0);
    GLenum mode = PrimitiveOf(draw.primitive);
    if (draw.indexBuffer != 0) {
        // This binding is stored in vao_, which is bound by now. The draw takes a byte offset into
        // it: index 6, at 2 bytes each, starts at byte 12.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, FindBuffer(draw.indexBuffer).name);
        glDrawElementsInstanced(mode, draw.count, GL_UNSIGNED_SHORT,
                                reinterpret_cast<const void*>(static_cast<uintptr_t>(draw.first) * 2),
                                draw.instances);
    } else {
        glDrawArraysInstanced(mode, draw.first, draw.count, draw.instances);
    }
}

// Copies colour only, scaling when the rects differ in size. From a multisampled source it
// resolves the samples, which is limited to equal sizes.
void GlRenderDevice::Blit(TargetId src, const RectInt& srcRect, TargetId dst, const RectInt& dstRect,
                          TextureFilter filter) {
    Bind();
    const Target& s = FindTarget(src);
    const Target& d = FindTarget(dst);
    if (!RectInside(srcRect, s.desc.width, s.desc.height) ||
        !RectInside(dstRect, d.desc.width, d.desc.height)) {
        throw RenderError("blit rect outside its target");
    }
    if (s.desc.samples > 1 && (srcRect.width != dstRect.width || srcRect.height != dstRect.height)) {
        throw RenderError("a multisampled blit must keep its size");
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.fbo);
    // The scissor would clip what is written to dst.
    glDisable(GL_SCISSOR_TEST);
    // GL takes corners, not sizes: a rect at 10,20 of 30x40 becomes 10,20 to 40,60. A multisampled
    // source falls back to GL_NEAREST even when Linear is asked for.
    glBlitFramebuffer(srcRect.x, srcRect.y, srcRect.x + srcRect.width, srcRect.y + srcRect.height, dstRect.x,
                      dstRect.y, dstRect.x + dstRect.width, dstRect.y + dstRect.height, GL_COLOR_BUFFER_BIT,
                      filter == TextureFilter::Linear && s.desc.samples == 1 ? GL_LINEAR : GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, FindTarget(current_).fbo);
    if (state_.scissor) glEnable(GL_SCISSOR_TEST);
    CheckGl("Blit");
}

// Returns false with out empty when the target cannot be read this way or the rect does not fit;
// an unknown target throws. A multisampled target has to be blitted into a single-sampled one
// first.
bool GlRenderDevice::ReadPixels(TargetId target, const RectInt& rect, std::vector<uint8_t>& out) {
    Bind();
    out.clear();
    const Target& t = FindTarget(target);
    // RG16F is left out because ES reads float attachments as floats, not as bytes.
    bool readable =
        t.desc.samples == 1 &&
        (target == 0 || (t.desc.color != TextureFormat::None && t.desc.color != TextureFormat::RG16F));
    if (!readable || !RectInside(rect, t.desc.width, t.desc.height)) {
        return false;
    }
    // Four bytes for each pixel whatever the format, as the read asks for RGBA: 2x3 pixels take 24
    // bytes.
    out.resize(size_t(rect.width) * size_t(rect.height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
    glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, FindTarget(current_).fbo);
    CheckGl("ReadPixels");
    return true;
}

}  // namespace

// The device owns its context, and failure is reported as null with error set. Its constructor
// throws RenderError where Create returns null, so that is turned into the same form here; other
// exceptions pass through.
std::unique_ptr<RenderDevice> CreateHeadlessGlDevice(ShaderDialect dialect, std::string& error) {
    auto context = EglHeadlessContext::Create(dialect, error);
    if (!context) {
        return nullptr;
    }
    try {
        return std::make_unique<GlRenderDevice>(dialect, std::move(context));
    } catch (const RenderError& e) {
        error = e.what();
        return nullptr;
    }
}

// The caller's context has to be current now and at each later call that reaches GL, since Bind
// does nothing without an owned context. Unlike the headless variant this throws on failure. The
// size describes the caller's framebuffer, and a resize has to be told through
// SetDefaultFramebufferSize.
std::unique_ptr<RenderDevice> CreateGlDeviceOnCurrentContext(ShaderDialect dialect, int width, int height) {
    auto device = std::make_unique<GlRenderDevice>(dialect, nullptr);
    device->SetDefaultFramebufferSize(width, height);
    return device;
}

}  // namespace Oradun::Engine::Render
