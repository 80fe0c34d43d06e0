#pragma once
// The baseline of bench_render: a frame's draws replayed as a bare loop of
// GL calls. Right after the device issues a draw, Capture reads back from GL
// what it was given (program, vertex inputs, index buffer, every active
// uniform's value, bound textures, the fixed-function state) and keeps it in
// a vertex array of its own; Run then issues glUseProgram, glBindVertexArray,
// glUniform* and glDrawElements per draw with nothing in between but state
// toggles where two draws differ. The GL context of the device must be
// current for all calls.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/RenderTypes.h"

namespace RcBench {

class BareGlDraws {
public:
    BareGlDraws();
    ~BareGlDraws();
    BareGlDraws(const BareGlDraws&) = delete;
    BareGlDraws& operator=(const BareGlDraws&) = delete;

    // The draw GL has just been given by the device (its shape comes from call).
    void Capture(const Oradun::Engine::Render::DrawCall& call);
    size_t Size() const;

    // Binds the framebuffer and viewport current at the first capture,
    // clears colour and depth, and issues every captured draw in order. GL's
    // state afterwards is the last draw's (as after the device's frame),
    // with the vertex array current at the first capture bound again.
    void Run(const std::array<float, 4>& clearColor);

    // A frame of several passes (shadow maps, masks, intermediate targets,
    // copies): besides the draws, the device's passes, viewports and blits
    // as GL's framebuffer ids, captured in order right after the device
    // made them; RunSteps replays the whole of it.
    void CapturePass(const Oradun::Engine::Render::ClearAction& clear);
    void CaptureViewport();
    void CaptureBlit(unsigned srcFramebuffer, const Oradun::Engine::Render::RectInt& srcRect,
                     unsigned dstFramebuffer, const Oradun::Engine::Render::RectInt& dstRect, bool linear);
    void RunSteps();
    size_t Passes() const;
    size_t Blits() const;
    // GL's draw framebuffer now (after the device bound a target).
    static unsigned CurrentDrawFramebuffer();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace RcBench
