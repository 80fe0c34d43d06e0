/*
 * Reads GL's state back after each device call and keeps it, then issues the same work again as a
 * plain loop of GL calls. Capture turns a draw into a Draw record with a vertex array of its own;
 * passes, viewports and blits become further entries in one ordered step list, where a draw, pass
 * or blit step holds an index into the vector of its kind. Run replays the draws alone on one
 * framebuffer, while RunSteps follows the step list. Programs, buffers and textures are kept by
 * id, so they have to stay alive until the last replay.
 */
#include "bench/render/BareGlDraws.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace RcBench {

using Oradun::Engine::Render::DrawCall;
using Oradun::Engine::Render::Primitive;

namespace {

// GL 3.3 promises at least 16 vertex attributes, so Capture can query locations 0 to 15 on any
// such context.
constexpr GLuint kAttributes = 16;

// The fixed-function state the battle scene's draws use.
struct FixedState {
    // The defaults equal the initial state of a fresh GL context.
    bool blend = false;
    GLint blendSrc = GL_ONE, blendDst = GL_ZERO, blendOp = GL_FUNC_ADD;
    bool depthTest = false;
    GLint depthFunc = GL_LESS;
    bool depthWrite = true;
    bool cull = false;
    GLint cullFace = GL_BACK;
    bool colorWrite = true;

    bool operator==(const FixedState&) const = default;
};

// One uniform location with its value. Float types use f, whose 16 entries hold up to a 4x4
// matrix; ints, bools and samplers use i. An array becomes one record per element.
struct UniformValue {
    GLint location = -1;
    GLenum type = 0;
    float f[16] = {};
    GLint i = 0;
};

struct Draw {
    GLuint program = 0;
    GLuint vao = 0;
    GLenum mode = GL_TRIANGLES;
    bool indexed = false;
    // Counted in indices for an indexed draw and in vertices otherwise; Issue turns the former
    // into a byte offset.
    GLint first = 0;
    GLsizei count = 0;
    GLsizei instances = 1;
    FixedState state;
    std::vector<UniformValue> uniforms;
    std::vector<std::pair<GLenum, GLuint>> textures;  // unit, texture
};

// A type listed here makes Capture look up the texture on the sampler's unit as well as the unit
// number itself.
bool IsSampler(GLenum type) {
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

// Decides which getter Capture uses. It has to agree with SetUniform: types accepted here fill i
// and end in its default case, while the float cases read f.
bool IsIntegral(GLenum type) {
    return type == GL_INT || type == GL_BOOL || IsSampler(type);
}

bool Enabled(GLenum cap) {
    return glIsEnabled(cap) == GL_TRUE;
}

GLint Integer(GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

// The RGB blend factors and equation are enough for ApplyState, which sets colour and alpha
// together through glBlendFunc and glBlendEquation.
FixedState ReadState() {
    FixedState s;
    s.blend = Enabled(GL_BLEND);
    s.blendSrc = Integer(GL_BLEND_SRC_RGB);
    s.blendDst = Integer(GL_BLEND_DST_RGB);
    s.blendOp = Integer(GL_BLEND_EQUATION_RGB);
    s.depthTest = Enabled(GL_DEPTH_TEST);
    s.depthFunc = Integer(GL_DEPTH_FUNC);
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    s.depthWrite = mask == GL_TRUE;
    s.cull = Enabled(GL_CULL_FACE);
    s.cullFace = Integer(GL_CULL_FACE_MODE);
    GLboolean colour[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, colour);
    // The red flag stands for all four channels; ApplyState writes the one value back to each of
    // them.
    s.colorWrite = colour[0] == GL_TRUE;
    return s;
}

void Toggle(GLenum cap, bool on) {
    on ? glEnable(cap) : glDisable(cap);
}

// Issues a call just for the fields that differ from the previous draw's state. With force, every
// field is set and was is ignored, which is needed when GL's current state isn't known from a
// previous draw. Two draws that differ in blendSrc alone cost one glBlendFunc call.
void ApplyState(const FixedState& s, const FixedState& was, bool force) {
    if (force || s.blend != was.blend) Toggle(GL_BLEND, s.blend);
    if (force || s.blendSrc != was.blendSrc || s.blendDst != was.blendDst)
        glBlendFunc(static_cast<GLenum>(s.blendSrc), static_cast<GLenum>(s.blendDst));
    if (force || s.blendOp != was.blendOp) glBlendEquation(static_cast<GLenum>(s.blendOp));
    if (force || s.depthTest != was.depthTest) Toggle(GL_DEPTH_TEST, s.depthTest);
    if (force || s.depthFunc != was.depthFunc) glDepthFunc(static_cast<GLenum>(s.depthFunc));
    if (force || s.depthWrite != was.depthWrite) glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
    if (force || s.cull != was.cull) Toggle(GL_CULL_FACE, s.cull);
    if (force || s.cullFace != was.cullFace) glCullFace(static_cast<GLenum>(s.cullFace));
    if (force || s.colorWrite != was.colorWrite) {
        const GLboolean c = s.colorWrite ? GL_TRUE : GL_FALSE;
        glColorMask(c, c, c, c);
    }
}

// Writes to the program in use, so Issue binds the program first. The matrices go back
// untransposed because glGetUniformfv returned them in the same column-major order.
void SetUniform(const UniformValue& u) {
    switch (u.type) {
        case GL_FLOAT:
            glUniform1f(u.location, u.f[0]);
            break;
        case GL_FLOAT_VEC2:
            glUniform2fv(u.location, 1, u.f);
            break;
        case GL_FLOAT_VEC3:
            glUniform3fv(u.location, 1, u.f);
            break;
        case GL_FLOAT_VEC4:
            glUniform4fv(u.location, 1, u.f);
            break;
        case GL_FLOAT_MAT3:
            glUniformMatrix3fv(u.location, 1, GL_FALSE, u.f);
            break;
        case GL_FLOAT_MAT4:
            glUniformMatrix4fv(u.location, 1, GL_FALSE, u.f);
            break;
        default:
            glUniform1i(u.location, u.i);
    }
}

GLenum ModeOf(Primitive p) {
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
    // Triangles leaves the switch by break, so it shares this return with any value that has no
    // case above.
    return GL_TRIANGLES;
}

// One captured draw: its program, inputs, uniforms and textures, then the call.
void Issue(const Draw& d) {
    // The fixed-function state isn't touched here: both replay loops call ApplyState before Issue.
    // The index buffer needs no bind of its own, because the vertex array carries it.
    glUseProgram(d.program);
    glBindVertexArray(d.vao);
    for (const UniformValue& u : d.uniforms) SetUniform(u);
    for (const auto& [unit, texture] : d.textures) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    // Leaves unit 0 active, as Capture does; a draw without textures never moved it.
    if (!d.textures.empty()) glActiveTexture(GL_TEXTURE0);
    // With a bound element buffer the pointer argument is a byte offset. Indices are 16 bits wide,
    // so a first of 6 becomes offset 12. The value is ignored by the non-indexed calls.
    const void* offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(d.first) * 2);
    if (d.indexed && d.instances == 1)
        glDrawElements(d.mode, d.count, GL_UNSIGNED_SHORT, offset);
    else if (d.indexed)
        glDrawElementsInstanced(d.mode, d.count, GL_UNSIGNED_SHORT, offset, d.instances);
    else if (d.instances == 1)
        glDrawArrays(d.mode, d.first, d.count);
    else
        glDrawArraysInstanced(d.mode, d.first, d.count, d.instances);
}

struct Pass {
    GLuint framebuffer = 0;
    GLint viewport[4] = {};
    Oradun::Engine::Render::ClearAction clear;
};
struct Blit {
    GLuint src = 0, dst = 0;
    Oradun::Engine::Render::RectInt srcRect, dstRect;
    bool linear = false;
};
// One step of a frame: a pass begun, a viewport, a draw or a blit (by index).
struct Step {
    enum Kind { kPass, kViewport, kDraw, kBlit } kind;
    // Position in the draws, passes or blits vector, chosen by kind. A viewport step leaves it 0
    // and carries its rectangle in viewport instead.
    size_t index = 0;
    GLint viewport[4] = {};
};

}  // namespace

struct BareGlDraws::Impl {
    std::vector<Draw> draws;
    std::vector<Pass> passes;
    std::vector<Blit> blits;
    // The order of the whole recording across all kinds; the other vectors each keep the order of
    // their own kind.
    std::vector<Step> steps;
    // The framebuffer and viewport are taken at the first captured draw and used by Run. RunSteps
    // takes its own from the passes and viewport steps.
    GLuint framebuffer = 0;
    GLint viewport[4] = {};
    GLuint deviceVao = 0;
};

BareGlDraws::BareGlDraws() : impl_(std::make_unique<Impl>()) {}

// The vertex arrays are the GL objects created here, so they are what gets deleted. Defined in
// this file because unique_ptr needs the complete Impl to destroy it.
BareGlDraws::~BareGlDraws() {
    for (const Draw& d : impl_->draws) glDeleteVertexArrays(1, &d.vao);
}

size_t BareGlDraws::Size() const {
    return impl_->draws.size();
}

void BareGlDraws::Capture(const DrawCall& call) {
    Impl& m = *impl_;
    // The first draw fixes where Run will draw and which vertex array gets bound again after each
    // capture and replay.
    if (m.draws.empty()) {
        m.framebuffer = static_cast<GLuint>(Integer(GL_DRAW_FRAMEBUFFER_BINDING));
        glGetIntegerv(GL_VIEWPORT, m.viewport);
        m.deviceVao = static_cast<GLuint>(Integer(GL_VERTEX_ARRAY_BINDING));
    }
    Draw d;
    d.program = static_cast<GLuint>(Integer(GL_CURRENT_PROGRAM));
    d.mode = ModeOf(call.primitive);
    d.indexed = call.indexBuffer != 0;
    d.first = call.first;
    d.count = call.count;
    d.instances = call.instances;
    d.state = ReadState();

    // The vertex inputs as the device's vertex array holds them now.
    struct Input {
        GLint buffer = 0, size = 0, type = 0, normalized = 0, stride = 0, divisor = 0;
        void* pointer = nullptr;
    };
    std::vector<std::pair<GLuint, Input>> inputs;
    for (GLuint loc = 0; loc < kAttributes; ++loc) {
        GLint on = 0;
        glGetVertexAttribiv(loc, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        // A disabled attribute is left out, and it stays disabled in the new vertex array because
        // that is how one starts.
        if (!on) continue;
        Input in;
        glGetVertexAttribiv(loc, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &in.buffer);
        glGetVertexAttribiv(loc, GL_VERTEX_ATTRIB_ARRAY_SIZE, &in.size);
        glGetVertexAttribiv(loc, GL_VERTEX_ATTRIB_ARRAY_TYPE, &in.type);
        glGetVertexAttribiv(loc, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &in.normalized);
        glGetVertexAttribiv(loc, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &in.stride);
        glGetVertexAttribiv(loc, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &in.divisor);
        glGetVertexAttribPointerv(loc, GL_VERTEX_ATTRIB_ARRAY_POINTER, &in.pointer);
        inputs.push_back({loc, in});
    }
    // The element buffer binding is part of the vertex array, so it has to be read while the
    // device's is still bound. After the switch below it would read as the new array's empty
    // binding.
    const GLuint elements = static_cast<GLuint>(Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING));

    // Every active uniform's value as the program holds it after the draw.
    GLint count = 0;
    glGetProgramiv(d.program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(d.program, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
        std::string base(name, static_cast<size_t>(length));
        // GL lists an array as one entry, named after its first element, with size as its length.
        // "lights[0]" of size 3 is cut to "lights", then queried as "lights[0]", "lights[1]" and
        // "lights[2]". With size 1 the bare name is used.
        if (base.ends_with("[0]")) base.resize(base.size() - 3);
        for (GLint element = 0; element < size; ++element) {
            const std::string n = size > 1 ? base + "[" + std::to_string(element) + "]" : base;
            UniformValue u;
            u.location = glGetUniformLocation(d.program, n.c_str());
            if (u.location < 0) continue;  // a block member
            u.type = type;
            if (IsIntegral(type))
                glGetUniformiv(d.program, u.location, &u.i);
            else
                glGetUniformfv(d.program, u.location, u.f);
            if (IsSampler(type)) {
                // Binding queries answer for the active unit, so the sampler's unit is selected
                // first: a sampler holding 2 reads from GL_TEXTURE0 + 2. Unit 0 is selected again
                // afterwards.
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.i));
                d.textures.push_back({GL_TEXTURE0 + static_cast<GLenum>(u.i),
                                      static_cast<GLuint>(Integer(GL_TEXTURE_BINDING_2D))});
                glActiveTexture(GL_TEXTURE0);
            }
            d.uniforms.push_back(u);
        }
    }

    // A private copy of the inputs, so the draw can be repeated after the device has set its own
    // vertex array up for something else.
    glGenVertexArrays(1, &d.vao);
    glBindVertexArray(d.vao);
    for (const auto& [loc, in] : inputs) {
        // glVertexAttribPointer stores whichever buffer is bound to GL_ARRAY_BUFFER at that
        // moment, so the bind comes before it for each input.
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(in.buffer));
        glVertexAttribPointer(loc, in.size, static_cast<GLenum>(in.type), in.normalized ? GL_TRUE : GL_FALSE,
                              in.stride, in.pointer);
        glVertexAttribDivisor(loc, static_cast<GLuint>(in.divisor));
        glEnableVertexAttribArray(loc);
    }
    // Recorded into d.vao, so it has to come before the device's array is bound again; afterwards
    // it would change the device's own.
    if (d.indexed) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
    glBindVertexArray(m.deviceVao);
    // GL keeps an error until it is asked for, so one raised by an earlier call can also surface
    // here. The throw comes before the pushes, so neither the steps nor the draws gain an entry.
    if (glGetError() != GL_NO_ERROR) throw std::runtime_error("bare draws: GL error while capturing");
    // The step is added first, while draws.size() is still the index the draw is about to get: the
    // third draw gets 2.
    m.steps.push_back({Step::kDraw, m.draws.size(), {}});
    m.draws.push_back(std::move(d));
}

unsigned BareGlDraws::CurrentDrawFramebuffer() {
    return static_cast<unsigned>(Integer(GL_DRAW_FRAMEBUFFER_BINDING));
}

void BareGlDraws::CapturePass(const Oradun::Engine::Render::ClearAction& clear) {
    Impl& m = *impl_;
    // A recording may start with a pass, before Capture has noted the vertex array, and RunSteps
    // binds it at its end.
    if (m.steps.empty()) m.deviceVao = static_cast<GLuint>(Integer(GL_VERTEX_ARRAY_BINDING));
    Pass p;
    p.framebuffer = CurrentDrawFramebuffer();
    // Call this after the device has begun its pass, so that both the framebuffer and the viewport
    // are the ones the pass set.
    glGetIntegerv(GL_VIEWPORT, p.viewport);
    p.clear = clear;
    m.steps.push_back({Step::kPass, m.passes.size(), {}});
    m.passes.push_back(p);
}

// Affects RunSteps alone; Run keeps the viewport of the first captured draw throughout.
void BareGlDraws::CaptureViewport() {
    Step s{Step::kViewport, 0, {}};
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    impl_->steps.push_back(s);
}

// Takes GL framebuffer ids, not the engine's target ids; RunSteps binds them as they are.
void BareGlDraws::CaptureBlit(unsigned srcFramebuffer, const Oradun::Engine::Render::RectInt& srcRect,
                              unsigned dstFramebuffer, const Oradun::Engine::Render::RectInt& dstRect,
                              bool linear) {
    Impl& m = *impl_;
    m.steps.push_back({Step::kBlit, m.blits.size(), {}});
    m.blits.push_back({srcFramebuffer, dstFramebuffer, srcRect, dstRect, linear});
}

size_t BareGlDraws::Passes() const {
    return impl_->passes.size();
}

size_t BareGlDraws::Blits() const {
    return impl_->blits.size();
}

// Walks the steps in recorded order. current follows the framebuffer of the latest pass so that a
// blit can return to it, and was points at the state of the draw before, or is null when the next
// draw must set everything.
void BareGlDraws::RunSteps() {
    const Impl& m = *impl_;
    const FixedState* was = nullptr;
    GLuint current = 0;
    for (const Step& step : m.steps) {
        switch (step.kind) {
            case Step::kPass: {
                const Pass& p = m.passes[step.index];
                current = p.framebuffer;
                glBindFramebuffer(GL_FRAMEBUFFER, current);
                glViewport(p.viewport[0], p.viewport[1], p.viewport[2], p.viewport[3]);
                // Clears obey the colour and depth masks, so a mask left closed by an earlier draw
                // would stop them. Both are opened first.
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glDepthMask(GL_TRUE);
                if (p.clear.clearColor) glClearBufferfv(GL_COLOR, 0, p.clear.color.data());
                if (p.clear.clearDepth) glClearBufferfv(GL_DEPTH, 0, &p.clear.depth);
                was = nullptr;  // the masks are open now: set every state again
                break;
            }
            case Step::kViewport:
                glViewport(step.viewport[0], step.viewport[1], step.viewport[2], step.viewport[3]);
                break;
            case Step::kBlit: {
                const Blit& b = m.blits[step.index];
                glBindFramebuffer(GL_READ_FRAMEBUFFER, b.src);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, b.dst);
                // GL wants two corners rather than a size: x 10 with width 100 becomes 10 and 110.
                // Colour is the one buffer copied.
                glBlitFramebuffer(b.srcRect.x, b.srcRect.y, b.srcRect.x + b.srcRect.width,
                                  b.srcRect.y + b.srcRect.height, b.dstRect.x, b.dstRect.y,
                                  b.dstRect.x + b.dstRect.width, b.dstRect.y + b.dstRect.height,
                                  GL_COLOR_BUFFER_BIT, b.linear ? GL_LINEAR : GL_NEAREST);
                // Binds both the read and the draw side to the pass's framebuffer again, so later
                // draws don't land in the blit's destination. was stays valid, since a blit
                // changes none of the tracked state.
                glBindFramebuffer(GL_FRAMEBUFFER, current);
                break;
            }
            case Step::kDraw: {
                const Draw& d = m.draws[step.index];
                // With no previous draw, d.state fills the second argument just to have something
                // to refer to; force makes ApplyState ignore it.
                ApplyState(d.state, was ? *was : d.state, was == nullptr);
                was = &d.state;
                Issue(d);
                break;
            }
        }
    }
    glBindVertexArray(m.deviceVao);
}

// Clears once, then plays the draws without looking at the steps, so recorded passes, viewport
// changes and blits have no effect here.
void BareGlDraws::Run(const std::array<float, 4>& clearColor) {
    const Impl& m = *impl_;
    glBindFramebuffer(GL_FRAMEBUFFER, m.framebuffer);
    glViewport(m.viewport[0], m.viewport[1], m.viewport[2], m.viewport[3]);
    // The masks must be open before the clears, as the last draw of an earlier replay may have
    // closed them.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearBufferfv(GL_COLOR, 0, clearColor.data());
    const GLfloat far = 1.0f;
    glClearBufferfv(GL_DEPTH, 0, &far);
    // Null at the start of every run, so the first draw sets its full state and a repeated run
    // doesn't depend on how the last one ended.
    const FixedState* was = nullptr;
    for (const Draw& d : m.draws) {
        ApplyState(d.state, was ? *was : d.state, was == nullptr);
        was = &d.state;
        Issue(d);
    }
    glBindVertexArray(m.deviceVao);
}

}  // namespace RcBench
