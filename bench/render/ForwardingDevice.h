/*
 * Passes device calls to a wrapped device and returns its results unchanged, so a subclass can
 * record the few calls it cares about while the rest behave as before. Ids come from the wrapped
 * device without translation and mean the same on either one. A subclass that overrides a call has
 * to hand it on through inner_ itself, or the wrapped device never receives it.
 */
#pragma once
// A render device that hands every call to another one; the benchmark's
// capturing devices override the calls they record.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/RenderDevice.h"

namespace RcBench {

class ForwardingDevice : public Oradun::Engine::Render::RenderDevice {
public:
    using TextureId = Oradun::Engine::Render::TextureId;
    using TargetId = Oradun::Engine::Render::TargetId;
    using BufferId = Oradun::Engine::Render::BufferId;
    using ProgramId = Oradun::Engine::Render::ProgramId;
    using RectInt = Oradun::Engine::Render::RectInt;

    explicit ForwardingDevice(Oradun::Engine::Render::RenderDevice& inner) : inner_(inner) {
        // Copied once here, so a later change in the wrapped device's caps isn't seen through this
        // one.
        caps_ = inner.Caps();
    }

    Oradun::Engine::Render::ShaderDialect Dialect() const override { return inner_.Dialect(); }
    TextureId CreateTexture(const Oradun::Engine::Render::TextureDesc& d,
                            std::span<const uint8_t> p) override {
        return inner_.CreateTexture(d, p);
    }
    void DestroyTexture(TextureId t) override { inner_.DestroyTexture(t); }
    void UpdateTexture(TextureId t, const RectInt& r, std::span<const uint8_t> p) override {
        inner_.UpdateTexture(t, r, p);
    }
    // The target belongs to the wrapped device; this class keeps no list and destroys nothing on
    // its own.
    TargetId CreateTarget(const Oradun::Engine::Render::TargetDesc& d) override {
        return inner_.CreateTarget(d);
    }
    void DestroyTarget(TargetId t) override { inner_.DestroyTarget(t); }
    TextureId ColorTexture(TargetId t) const override { return inner_.ColorTexture(t); }
    TextureId DepthTexture(TargetId t) const override { return inner_.DepthTexture(t); }
    RectInt TargetRect(TargetId t) const override { return inner_.TargetRect(t); }
    void SetDefaultFramebufferSize(int w, int h) override { inner_.SetDefaultFramebufferSize(w, h); }
    BufferId CreateBuffer(Oradun::Engine::Render::BufferKind k, std::span<const uint8_t> b) override {
        return inner_.CreateBuffer(k, b);
    }
    void UpdateBuffer(BufferId id, std::span<const uint8_t> b) override { inner_.UpdateBuffer(id, b); }
    void DestroyBuffer(BufferId id) override { inner_.DestroyBuffer(id); }
    ProgramId CreateProgram(const Oradun::Engine::Render::ProgramDesc& d) override {
        return inner_.CreateProgram(d);
    }
    void DestroyProgram(ProgramId p) override { inner_.DestroyProgram(p); }
    // This and the four calls after it, up to Blit, are what CommandCapture overrides.
    void BeginPass(TargetId t, const Oradun::Engine::Render::ClearAction& c) override {
        inner_.BeginPass(t, c);
    }
    void SetViewport(const RectInt& v) override { inner_.SetViewport(v); }
    void SetPipelineState(const Oradun::Engine::Render::PipelineState& s) override {
        inner_.SetPipelineState(s);
    }
    void Draw(const Oradun::Engine::Render::DrawCall& d,
              const Oradun::Engine::Render::ShaderGlobals& g) override {
        inner_.Draw(d, g);
    }
    void Blit(TargetId s, const RectInt& sr, TargetId d, const RectInt& dr,
              Oradun::Engine::Render::TextureFilter f) override {
        inner_.Blit(s, sr, d, dr, f);
    }
    // Not recorded by CommandCapture, so the read-back that ends each frame doesn't become part of
    // a replay.
    bool ReadPixels(TargetId t, const RectInt& r, std::vector<uint8_t>& out) override {
        return inner_.ReadPixels(t, r, out);
    }

protected:
    // Protected so that a subclass can reach the wrapped device directly, as a replay does to
    // avoid its own overrides. Not owned: it must outlive this object.
    Oradun::Engine::Render::RenderDevice& inner_;
};

}  // namespace RcBench
