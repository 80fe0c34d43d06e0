/*
 * Stands in for a graphics device without drawing: it checks each request against the objects
 * created so far and appends it to a log that can be read back. Requests that throw do so before
 * Record is reached, so the log holds accepted calls, plus pixel reads that reported failure. All
 * objects draw their ids from the one counter nextId_, so an id is not reused across kinds.
 * Instead of pixels, a target keeps one colour, set by clears and blits and returned by
 * ReadPixels. Draw needs a pass opened by BeginPass, which also sets the target that later entries
 * are logged under.
 */
#include "engine/render/RecordingRenderDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Oradun::Engine::Render {

namespace {

[[noreturn]] void Unknown(const char* what, uint32_t id) {
    throw RenderError(std::string("unknown ") + what + " " + std::to_string(id));
}

// Values outside 0..1 are clamped first, then rounded to nearest: 0.5 becomes 127.5 and so 128,
// and 1.2 becomes 255.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

// Appends the entry first and returns it for the caller to fill in, so callers run their checks
// before calling this.
RecordedCall& RecordingRenderDevice::Record(RenderCall kind, uint32_t id) {
    RecordedCall& c = calls_.emplace_back();
    c.kind = kind;
    c.id = id;
    return c;
}

// Returns copies in the order the calls were made, so the result does not change as more calls are
// logged.
std::vector<RecordedCall> RecordingRenderDevice::CallsOf(RenderCall kind) const {
    std::vector<RecordedCall> out;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
                 [&](const RecordedCall& c) { return c.kind == kind; });
    return out;
}

// The text is put together on request from the stored description, with the preamble for this
// device's dialect and the program's defines in front.
std::string RecordingRenderDevice::VertexText(ProgramId program) const {
    auto it = programs_.find(program);
    if (it == programs_.end()) {
        Unknown("program", program);
    }
    return StagePreamble(dialect_, it->second.desc.defines) + it->second.desc.vertex;
}

std::string RecordingRenderDevice::FragmentText(ProgramId program) const {
    auto it = programs_.find(program);
    if (it == programs_.end()) {
        Unknown("program", program);
    }
    return StagePreamble(dialect_, it->second.desc.defines) + it->second.desc.fragment;
}

// Only the description and the byte count are kept, not the pixels. The stored description is what
// UpdateTexture later checks its rectangle and data size against.
TextureId RecordingRenderDevice::CreateTexture(const TextureDesc& desc, std::span<const uint8_t> pixels) {
    CheckTextureDesc(desc, caps_);
    CheckTexturePixels(desc, pixels.size());
    TextureId id = nextId_++;
    textures_[id] = desc;
    RecordedCall& c = Record(RenderCall::CreateTexture, id);
    c.texture = desc;
    c.bytes = pixels.size();
    return id;
}

void RecordingRenderDevice::UpdateTexture(TextureId texture, const RectInt& rect,
                                          std::span<const uint8_t> pixels) {
    auto it = textures_.find(texture);
    if (it == textures_.end()) Unknown("texture", texture);
    CheckTextureUpdate(it->second, rect, pixels.size());
    RecordedCall& c = Record(RenderCall::UpdateTexture, texture);
    c.rect = rect;
    c.bytes = pixels.size();
}

void RecordingRenderDevice::DestroyTexture(TextureId texture) {
    if (textures_.erase(texture) == 0) {
        Unknown("texture", texture);
    }
    {
        RecordedCall& c = Record(RenderCall::DestroyTexture);
        c.id = texture;
    }
}

TargetId RecordingRenderDevice::CreateTarget(const TargetDesc& desc) {
    CheckTargetDesc(desc, caps_);
    Target t;
    t.desc = desc;
    // The attachments of a single-sampled target are entered as ordinary textures, so that Draw
    // accepts them as inputs. A multisampled target gets none.
    if (desc.samples == 1) {
        if (desc.color != TextureFormat::None) {
            t.color = nextId_++;
            textures_[t.color] = {desc.width, desc.height, desc.color, desc.filter};
        }
        if (desc.depth != TextureFormat::None) {
            t.depth = nextId_++;
            textures_[t.depth] = {desc.width,  desc.height,        desc.depth,
                                  desc.filter, TextureWrap::Clamp, desc.depthCompare};
        }
    }
    // The target takes its id after its textures: if the counter stands at 7, a target with colour
    // and depth gets colour 7, depth 8 and target 9.
    TargetId id = nextId_++;
    targets_[id] = t;
    {
        RecordedCall& c = Record(RenderCall::CreateTarget);
        c.id = id;
        c.target = desc;
    }
    return id;
}

void RecordingRenderDevice::DestroyTarget(TargetId target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) {
        Unknown("target", target);
    }
    // The attachments go with their target; a later draw that binds one of them is refused as an
    // unknown texture.
    textures_.erase(it->second.color);
    textures_.erase(it->second.depth);
    targets_.erase(it);
    // Destroying the target being drawn to also ends the pass, so the next Draw throws until
    // BeginPass is called again.
    if (current_ == target) {
        current_ = 0;
        inPass_ = false;
    }
    {
        RecordedCall& c = Record(RenderCall::DestroyTarget);
        c.id = target;
    }
}

// Id 0 is the default target, which is kept apart from the map and so is found without ever having
// been created.
const RecordingRenderDevice::Target& RecordingRenderDevice::FindTarget(TargetId id) const {
    if (id == 0) {
        return defaultTarget_;
    }
    auto it = targets_.find(id);
    if (it == targets_.end()) {
        Unknown("target", id);
    }
    return it->second;
}

// Shares the lookup of the const version. The const_cast removes only the const added on this
// line, as this overload runs on a non-const device.
RecordingRenderDevice::Target& RecordingRenderDevice::FindTarget(TargetId id) {
    return const_cast<Target&>(static_cast<const RecordingRenderDevice*>(this)->FindTarget(id));
}

TextureId RecordingRenderDevice::ColorTexture(TargetId target) const {
    return FindTarget(target).color;
}

TextureId RecordingRenderDevice::DepthTexture(TargetId target) const {
    return FindTarget(target).depth;
}

RectInt RecordingRenderDevice::TargetRect(TargetId target) const {
    const Target& t = FindTarget(target);
    return {0, 0, t.desc.width, t.desc.height};
}

// Negative sizes count as 0. The change is not logged, but later passes, blits and reads on target
// 0 use the new size.
void RecordingRenderDevice::SetDefaultFramebufferSize(int width, int height) {
    defaultTarget_.desc.width = std::max(0, width);
    defaultTarget_.desc.height = std::max(0, height);
}

// Index data is kept as values because Draw has to find the highest vertex it reaches; for other
// kinds the size is enough. Twelve bytes become six indices.
void RecordingRenderDevice::Store(Buffer& buffer, std::span<const uint8_t> bytes) {
    buffer.size = bytes.size();
    if (buffer.kind == BufferKind::Index) {
        buffer.indices.resize(bytes.size() / 2);
        std::memcpy(buffer.indices.data(), bytes.data(), buffer.indices.size() * 2);
    }
}

BufferId RecordingRenderDevice::CreateBuffer(BufferKind kind, std::span<const uint8_t> bytes) {
    BufferId id = nextId_++;
    Buffer& b = buffers_[id];
    // The kind has to be set before Store, which decides by it whether to keep the contents.
    b.kind = kind;
    Store(b, bytes);
    {
        RecordedCall& c = Record(RenderCall::CreateBuffer);
        c.id = id;
        c.bytes = bytes.size();
    }
    return id;
}

// The new data may differ in length from the old. The kind stays the one given at creation, so an
// index buffer has its indices replaced too.
void RecordingRenderDevice::UpdateBuffer(BufferId buffer, std::span<const uint8_t> bytes) {
    auto it = buffers_.find(buffer);
    if (it == buffers_.end()) {
        Unknown("buffer", buffer);
    }
    Store(it->second, bytes);
    {
        RecordedCall& c = Record(RenderCall::UpdateBuffer);
        c.id = buffer;
        c.bytes = bytes.size();
    }
}

void RecordingRenderDevice::DestroyBuffer(BufferId buffer) {
    if (buffers_.erase(buffer) == 0) {
        Unknown("buffer", buffer);
    }
    {
        RecordedCall& c = Record(RenderCall::DestroyBuffer);
        c.id = buffer;
    }
}

ProgramId RecordingRenderDevice::CreateProgram(const ProgramDesc& desc) {
    ProgramId id = nextId_++;
    // The uniforms of both stages are gathered once here and reused by every Draw. The line break
    // keeps the last line of the vertex text from running into the first line of the fragment
    // text.
    Program p{desc, DeclaredUniforms(desc.vertex + "\n" + desc.fragment)};
    programs_[id] = std::move(p);
    {
        RecordedCall& c = Record(RenderCall::CreateProgram);
        c.id = id;
        c.program = desc;
    }
    return id;
}

void RecordingRenderDevice::DestroyProgram(ProgramId program) {
    if (programs_.erase(program) == 0) {
        Unknown("program", program);
    }
    {
        RecordedCall& c = Record(RenderCall::DestroyProgram);
        c.id = program;
    }
}

// Without clearColor the target keeps the colour it had, as when drawing continues over an earlier
// pass. An unknown target throws before the current pass is changed.
void RecordingRenderDevice::BeginPass(TargetId target, const ClearAction& clear) {
    Target& t = FindTarget(target);
    if (clear.clearColor) {
        t.contents = clear.color;
    }
    current_ = target;
    inPass_ = true;
    {
        RecordedCall& c = Record(RenderCall::BeginPass);
        c.id = target;
        c.clear = clear;
        c.rect = {0, 0, t.desc.width, t.desc.height};
    }
}

// The rectangle is neither checked nor remembered outside the log; the entry carries the current
// target's id so that a reader can tell where it applied.
void RecordingRenderDevice::SetViewport(const RectInt& viewport) {
    {
        RecordedCall& c = Record(RenderCall::SetViewport);
        c.id = current_;
        c.rect = viewport;
    }
}

void RecordingRenderDevice::SetPipelineState(const PipelineState& state) {
    {
        RecordedCall& c = Record(RenderCall::SetPipelineState);
        c.id = current_;
        c.state = state;
    }
}

// All checks come before the log entry: an open pass, the shape of the call, the program, the
// index range, the attribute buffers and finally the textures.
void RecordingRenderDevice::Draw(const DrawCall& draw, const ShaderGlobals& globals) {
    if (!inPass_) {
        throw RenderError("draw outside a pass");
    }
    CheckDrawShape(draw);
    auto p = programs_.find(draw.program);
    if (p == programs_.end()) {
        Unknown("program", draw.program);
    }
    // The highest vertex the draw reads: first 6 and count 3 give 8, and -1 stands for a draw that
    // reads none. The sum is made in 64 bits so that large values do not wrap.
    int64_t lastVertex = draw.count == 0 ? -1 : int64_t{draw.first} + draw.count - 1;
    if (draw.indexBuffer != 0) {
        auto b = buffers_.find(draw.indexBuffer);
        if (b == buffers_.end() || b->second.kind != BufferKind::Index) {
            Unknown("index buffer", draw.indexBuffer);
        }
        const std::vector<uint16_t>& indices = b->second.indices;
        // For an indexed draw, first and count select entries of the index buffer, not vertices.
        if (uint64_t(draw.first) + uint64_t(draw.count) > indices.size()) {
            throw RenderError("draw reads past its index buffer");
        }
        if (draw.count > 0) {
            // Only the selected part counts: of the indices 0, 1, 2, 0, 2, 3, first 3 and count 3
            // select 0, 2, 3, so the last vertex is 3.
            auto range = indices.begin() + draw.first;
            lastVertex = *std::max_element(range, range + draw.count);
        }
    }
    // The lambda looks up the kind and byte size of a vertex buffer for the check, and throws if
    // the id is unknown.
    CheckAttributeReads(draw, lastVertex, [this](BufferId id) {
        auto b = buffers_.find(id);
        if (b == buffers_.end()) {
            Unknown("vertex buffer", id);
        }
        return std::pair{b->second.kind, b->second.size};
    });
    // Textures are checked after resolving, so the check covers the same list that goes into the
    // log entry.
    ResolvedInputs in = ResolveInputs(p->second.inputs, draw, globals);
    for (const TextureBinding& t : in.textures) {
        if (!textures_.contains(t.texture)) {
            Unknown("texture", t.texture);
        }
    }
    RecordedCall& c = Record(RenderCall::Draw, current_);
    // The entry keeps the draw as given, except that its uniforms and textures are replaced by the
    // resolved ones. A reader of the log thus sees the inputs the program was matched with.
    c.draw = draw;
    c.draw.uniforms = std::move(in.uniforms);
    c.draw.textures = std::move(in.textures);
}

void RecordingRenderDevice::Blit(TargetId src, const RectInt& srcRect, TargetId dst, const RectInt& dstRect,
                                 TextureFilter filter) {
    const Target& s = FindTarget(src);
    Target& d = FindTarget(dst);
    if (!RectInside(srcRect, s.desc.width, s.desc.height) ||
        !RectInside(dstRect, d.desc.width, d.desc.height)) {
        throw RenderError("blit rect outside its target");
    }
    // A multisampled source can be resolved but not scaled: 64x64 to 64x64 passes, 64x64 to 32x32
    // throws.
    if (s.desc.samples > 1 && (srcRect.width != dstRect.width || srcRect.height != dstRect.height)) {
        throw RenderError("a multisampled blit must keep its size");
    }
    (void)filter;
    // A target has a single colour, so even a blit into part of it replaces the whole. The filter
    // would make no difference to one even colour and is not logged.
    d.contents = s.contents;
    {
        RecordedCall& c = Record(RenderCall::Blit);
        c.id = src;
        c.otherId = dst;
        c.rect = srcRect;
        c.otherRect = dstRect;
    }
}

// An unknown target throws, but a target that cannot be read or a rectangle outside it returns
// false with out left empty. Multisampled, depth-only and RG16F targets cannot be read.
bool RecordingRenderDevice::ReadPixels(TargetId target, const RectInt& rect, std::vector<uint8_t>& out) {
    out.clear();
    const Target& t = FindTarget(target);
    bool readable =
        t.desc.samples == 1 &&
        (target == 0 || (t.desc.color != TextureFormat::None && t.desc.color != TextureFormat::RG16F));
    bool ok = readable && RectInside(rect, t.desc.width, t.desc.height);
    if (ok) {
        // Four bytes per pixel, all pixels alike: a 2x2 rectangle gives 16 bytes, the target's
        // colour four times over.
        out.resize(size_t(rect.width) * size_t(rect.height) * 4);
        for (size_t i = 0; i < out.size(); i += 4) {
            for (size_t k = 0; k < 4; ++k) {
                out[i + k] = ToByte(t.contents[k]);
            }
        }
    }
    {
        // Failed reads are logged too, with succeeded telling them apart.
        RecordedCall& c = Record(RenderCall::ReadPixels);
        c.id = target;
        c.rect = rect;
        c.succeeded = ok;
    }
    return ok;
}

}  // namespace Oradun::Engine::Render
