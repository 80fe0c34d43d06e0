#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/render/DrawInputs.h"
#include "engine/render/RenderDevice.h"

namespace Oradun::Engine::Render {

#define RC_RENDER_CALL_LIST(X) \
    X(CreateTexture, 0)        \
    X(DestroyTexture, 1)       \
    X(CreateTarget, 2)         \
    X(DestroyTarget, 3)        \
    X(CreateBuffer, 4)         \
    X(UpdateBuffer, 5)         \
    X(DestroyBuffer, 6)        \
    X(CreateProgram, 7)        \
    X(DestroyProgram, 8)       \
    X(BeginPass, 9)            \
    X(SetViewport, 10)         \
    X(SetPipelineState, 11)    \
    X(Draw, 12)                \
    X(Blit, 13)                \
    X(ReadPixels, 14)          \
    X(UpdateTexture, 15)
RC_ENUM(RenderCall, int32_t, RC_RENDER_CALL_LIST)

// One device call as data; the fields its kind uses are set.
struct RecordedCall {
    RenderCall kind = RenderCall::Draw;
    uint32_t id = 0;       // the resource made or used; the target of a pass, the source of a blit or read
    uint32_t otherId = 0;  // the destination of a blit
    TextureDesc texture;
    TargetDesc target;
    ProgramDesc program;
    ClearAction clear;
    RectInt rect;       // viewport, read-back rect, blit source rect, texture update rect
    RectInt otherRect;  // blit destination rect
    PipelineState state;
    DrawCall draw;          // with the uniforms and textures the program received (globals resolved)
    size_t bytes = 0;       // of a buffer upload or texture upload
    bool succeeded = true;  // of a read-back
};

// A device that draws nothing and records every call. It checks what the GL
// device checks (ids, formats against the capability table, rects) and
// models a target's contents as its last clear colour, so read-backs return
// data.
class RecordingRenderDevice : public RenderDevice {
public:
    explicit RecordingRenderDevice(ShaderDialect dialect = ShaderDialect::Gl33) : dialect_(dialect) {}

    const std::vector<RecordedCall>& Calls() const { return calls_; }
    std::vector<RecordedCall> CallsOf(RenderCall kind) const;
    void ClearCalls() { calls_.clear(); }
    // The full text a program's stages would be compiled from.
    std::string VertexText(ProgramId program) const;
    std::string FragmentText(ProgramId program) const;
    size_t LiveTextures() const { return textures_.size(); }
    size_t LiveTargets() const { return targets_.size(); }

    ShaderDialect Dialect() const override { return dialect_; }
    TextureId CreateTexture(const TextureDesc& desc, std::span<const uint8_t> pixels) override;
    void DestroyTexture(TextureId texture) override;
    void UpdateTexture(TextureId texture, const RectInt& rect, std::span<const uint8_t> pixels) override;
    TargetId CreateTarget(const TargetDesc& desc) override;
    void DestroyTarget(TargetId target) override;
    TextureId ColorTexture(TargetId target) const override;
    TextureId DepthTexture(TargetId target) const override;
    RectInt TargetRect(TargetId target) const override;
    void SetDefaultFramebufferSize(int width, int height) override;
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
    struct Target {
        TargetDesc desc;
        TextureId color = 0;
        TextureId depth = 0;
        std::array<float, 4> contents{0, 0, 0, 0};
    };
    struct Program {
        ProgramDesc desc;
        std::vector<ProgramInput> inputs;
    };
    const Target& FindTarget(TargetId id) const;
    Target& FindTarget(TargetId id);
    RecordedCall& Record(RenderCall kind, uint32_t id = 0);

    ShaderDialect dialect_;
    uint32_t nextId_ = 1;
    std::map<TextureId, TextureDesc> textures_;
    std::map<TargetId, Target> targets_;
    struct Buffer {
        BufferKind kind = BufferKind::Vertex;
        size_t size = 0;
        std::vector<uint16_t> indices;  // of an index buffer
    };
    void Store(Buffer& buffer, std::span<const uint8_t> bytes);
    std::map<BufferId, Buffer> buffers_;
    std::map<ProgramId, Program> programs_;
    Target defaultTarget_;
    TargetId current_ = 0;
    bool inPass_ = false;
    std::vector<RecordedCall> calls_;
};

}  // namespace Oradun::Engine::Render
