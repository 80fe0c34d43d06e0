#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/render/RenderTypes.h"
#include "engine/render/ShaderGlobals.h"

namespace Oradun::Engine::Render {

// The GPU as the renderer sees it: resources named by ids, passes into
// targets, pipeline state and draws. One device per client context, used on
// the thread that made it. Calls with an unknown id throw RenderError.
class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    virtual ShaderDialect Dialect() const = 0;
    // The capability table the device decides by; SetCaps replaces it (tests
    // hide a format to exercise a fallback).
    const RenderCaps& Caps() const { return caps_; }
    void SetCaps(RenderCaps caps) { caps_ = std::move(caps); }

    // pixels: width * height * BytesPerTexel(format) bytes, bottom row first,
    // or empty for undefined contents.
    virtual TextureId CreateTexture(const TextureDesc& desc, std::span<const uint8_t> pixels) = 0;
    virtual void DestroyTexture(TextureId texture) = 0;
    // Replaces rect of a colour texture: rect.width * rect.height *
    // BytesPerTexel rows, in the same row order as CreateTexture's.
    virtual void UpdateTexture(TextureId texture, const RectInt& rect, std::span<const uint8_t> pixels) = 0;

    virtual TargetId CreateTarget(const TargetDesc& desc) = 0;
    virtual void DestroyTarget(TargetId target) = 0;
    // The colour or depth texture of a single-sampled target (0 when it has
    // none or is multisampled).
    virtual TextureId ColorTexture(TargetId target) const = 0;
    virtual TextureId DepthTexture(TargetId target) const = 0;
    // The size of a target; target 0 is the framebuffer of the context the
    // device runs on (a window), sized by SetDefaultFramebufferSize.
    virtual RectInt TargetRect(TargetId target) const = 0;
    virtual void SetDefaultFramebufferSize(int width, int height) = 0;

    virtual BufferId CreateBuffer(BufferKind kind, std::span<const uint8_t> bytes) = 0;
    virtual void UpdateBuffer(BufferId buffer, std::span<const uint8_t> bytes) = 0;  // replaces contents
    virtual void DestroyBuffer(BufferId buffer) = 0;

    // Prepends the dialect header and one "#define NAME" line per define.
    virtual ProgramId CreateProgram(const ProgramDesc& desc) = 0;
    virtual void DestroyProgram(ProgramId program) = 0;

    // Binds target (0: the default framebuffer) with its whole area as the
    // viewport, then clears.
    virtual void BeginPass(TargetId target, const ClearAction& clear) = 0;
    virtual void SetViewport(const RectInt& viewport) = 0;
    virtual void SetPipelineState(const PipelineState& state) = 0;
    // Uniforms the draw does not set take the globals' values of that name.
    virtual void Draw(const DrawCall& draw, const ShaderGlobals& globals) = 0;
    // Copies the colour of src's rect into dst's rect (a multisampled src is
    // resolved; then both rects must have the same size).
    virtual void Blit(TargetId src, const RectInt& srcRect, TargetId dst, const RectInt& dstRect,
                      TextureFilter filter) = 0;

    // RGBA8 rows, bottom row first, of a colour target's rect; false (and out
    // empty) when rect is not inside the target or it cannot be read as
    // 8-bit colour (RG16F, depth only, multisampled).
    virtual bool ReadPixels(TargetId target, const RectInt& rect, std::vector<uint8_t>& out) = 0;

protected:
    RenderCaps caps_;
};

// The whole of target as a PNG file (rows top first); false with error set
// when it cannot be read or written.
bool SaveScreenshot(RenderDevice& device, TargetId target, const std::string& path, std::string& error);
// rgba: width * height * 4 bytes, bottom row first.
bool WritePng(const std::string& path, int width, int height, std::span<const uint8_t> rgba,
              std::string& error);

}  // namespace Oradun::Engine::Render
