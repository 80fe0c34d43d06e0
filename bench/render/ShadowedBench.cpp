// The battle scene as a battle at the best quality draws it, on llvmpipe at
// 640x360: the tile level loaded with its looks and sun, 16 robots, 100
// projectiles and 8 refracting shields, seen by a camera given the battle's
// passes (ApplyBattleRendering: the forward renderer with its opaque copy and
// refraction pass, the three shadow cascades and the screen-space mask with
// its blur). Against it the same frame as a bare loop of GL calls: every
// pass, viewport, draw and blit of one frame captured from GL right after
// the device made it (BareGlDraws) and issued again with nothing of ours in
// between. Each frame ends with a one-pixel read-back; CPU time is the main
// thread's, wall time holds llvmpipe's work.
#include "bench/render/ShadowedBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "battle/camera/BattleRendering.h"
#include "battle/tiles/TileLevel.h"
#include "battle/tiles/TileLevelFile.h"
#include "bench/render/BareGlDraws.h"
#include "bench/render/ForwardingDevice.h"
#include "bench/render/GlBenchWorld.h"
#include "engine/core/EngineContext.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "render/forward/CameraForwardRenderer.h"

using namespace Oradun::Engine;
using namespace Oradun::Engine::Render;

namespace {

// Forwards to the GL device; while capturing hands every pass, viewport,
// draw and blit to the bare replay, with the GL framebuffers of the targets.
class BareCapture : public RcBench::ForwardingDevice {
public:
    explicit BareCapture(RenderDevice& inner) : ForwardingDevice(inner) {}
    bool capturing = false;
    RcBench::BareGlDraws bare;
    size_t draws = 0, passes = 0, blits = 0;

    void BeginPass(TargetId t, const ClearAction& c) override {
        inner_.BeginPass(t, c);
        current_ = t;
        fbo_[t] = RcBench::BareGlDraws::CurrentDrawFramebuffer();
        if (!capturing) return;
        bare.CapturePass(c);
        ++passes;
    }
    void SetViewport(const RectInt& v) override {
        inner_.SetViewport(v);
        viewport_ = v;
        if (capturing) bare.CaptureViewport();
    }
    void Draw(const DrawCall& d, const ShaderGlobals& g) override {
        inner_.Draw(d, g);
        if (!capturing) return;
        bare.Capture(d);
        ++draws;
    }
    void Blit(TargetId s, const RectInt& sr, TargetId d, const RectInt& dr, TextureFilter f) override {
        if (capturing) {
            bare.CaptureBlit(FramebufferOf(s), sr, FramebufferOf(d), dr, f == TextureFilter::Linear);
            ++blits;
        }
        inner_.Blit(s, sr, d, dr, f);
    }

private:
    // A target never drawn into yet (a copy's destination) is bound once to
    // learn its framebuffer; the pass drawn before is bound again.
    unsigned FramebufferOf(TargetId t) {
        if (auto it = fbo_.find(t); it != fbo_.end()) return it->second;
        ClearAction none;
        none.clearColor = false;
        none.clearDepth = false;
        const TargetId was = current_;
        const RectInt viewport = viewport_;
        inner_.BeginPass(t, none);
        const unsigned id = RcBench::BareGlDraws::CurrentDrawFramebuffer();
        fbo_[t] = id;
        inner_.BeginPass(was, none);
        inner_.SetViewport(viewport);
        current_ = was;
        return id;
    }

    std::map<TargetId, unsigned> fbo_;
    TargetId current_ = 0;
    RectInt viewport_;
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ShadowedWorld : RcBench::GlBenchWorld<BareCapture> {
    bool Make() {
        if (!MakeContext(" for the shadowed rows")) return false;
        RenderScene& rs = Rs();
        Scene& scene = ctx->Module<Scene>();
        const std::string levelPath = std::string(RC_CONTENT_DIR) + "/Levels/Split.json";
        Battle::LoadTileLevel(scene, Battle::ParseTileLevelAsset(ReadText(levelPath), levelPath));
        Build(rs, scene);
        // Starts the components (the shadows build their cameras at start).
        ctx->Loop().RunFrames(2, 1.0f / 30.0f);
        return true;
    }

    void Build(RenderScene& rs, Scene& scene) {
        auto lit = rs.FindShader("Lit");
        std::vector<std::shared_ptr<Material>> colours;
        for (Color c : {Color{0.6f, 0.6f, 0.6f, 1}, Color{0.8f, 0.3f, 0.2f, 1}, Color{0.2f, 0.5f, 0.8f, 1},
                        Color{0.9f, 0.8f, 0.1f, 1}}) {
            colours.push_back(std::make_shared<Material>(lit));
            colours.back()->SetMainColor(c);
        }
        auto shield = std::make_shared<Material>(rs.FindShader("Refract"));
        shield->SetMainColor({0.8f, 0.9f, 1.0f, 1.0f});
        shield->SetFloat("_Distortion", 0.02f);
        shield->MakeTransparent();
        auto add = [&](std::shared_ptr<Mesh> mesh, Vector3 at, Vector3 scale, std::shared_ptr<Material> m) {
            SceneObject& obj = scene.CreateObject("Part");
            obj.GetTransform().SetPosition(at);
            obj.GetTransform().SetLocalScale(scale);
            auto& r = obj.AddComponent<MeshRenderer>();
            r.SetMesh(std::move(mesh));
            r.SetSharedMaterial(std::move(m));
        };
        // The robots in a block round the middle of the level (9 x 7 cells of 10).
        const Vector3 middle{45, 0, 35};
        for (int i = 0; i < 16; ++i) {
            const Vector3 at =
                middle + Vector3{static_cast<float>(i % 4) * 6 - 9, 0.0f, static_cast<float>(i / 4) * 6 - 9};
            const auto& body = colours[static_cast<size_t>(1 + i % 2)];
            add(unit, at + Vector3{0, 1.0f, 0}, {2, 1.2f, 2.8f}, body);
            add(unit, at + Vector3{0, 2.2f, 0}, {1.4f, 1, 1.4f}, body);
            add(unit, at + Vector3{0.6f, 2.4f, 1.2f}, {0.3f, 0.3f, 1.6f}, colours[3]);
            add(unit, at + Vector3{-0.6f, 2.4f, 1.2f}, {0.3f, 0.3f, 1.6f}, colours[3]);
            add(unit, at + Vector3{1.0f, 0.4f, 0}, {0.4f, 0.8f, 2.8f}, colours[0]);
            add(unit, at + Vector3{-1.0f, 0.4f, 0}, {0.4f, 0.8f, 2.8f}, colours[0]);
            if (i % 2 == 0) add(quad, at + Vector3{0, 2.0f, -2.4f}, {3.2f, 3.2f, 1}, shield);
        }
        for (int i = 0; i < 100; ++i) {
            add(unit,
                middle +
                    Vector3{static_cast<float>(i % 10) * 2 - 10, 2.4f, static_cast<float>(i / 10) * 2 - 10},
                {0.2f, 0.2f, 0.6f}, colours[3]);
        }
        SceneObject& eye = scene.CreateObject("Camera");
        eye.GetTransform().SetPosition(middle + Vector3{0, 14, -24});
        eye.GetTransform().SetRotation(Quaternion::Euler(30, 0, 0));
        Camera& cam = eye.AddComponent<Camera>();
        cam.targetTexture = target;
        cam.clearFlags = CameraClearFlags::SolidColor;
        LevelObjects::ApplyBattleRendering(cam, 0, LevelObjects::FindSunCollector(scene));
        camera = &cam;
    }

    // Pixels of the bare replay's picture that differ from the frame's.
    size_t BareDifference() {
        std::vector<uint8_t> frame, bare;
        RenderScene::Of(*ctx).RenderFrame();
        device->ReadPixels(target, {0, 0, 640, 360}, frame);
        device->bare.RunSteps();
        device->ReadPixels(target, {0, 0, 640, 360}, bare);
        size_t differ = frame.size() != bare.size() ? 1 : 0;
        for (size_t i = 0; i + 3 < frame.size() && i + 3 < bare.size(); i += 4)
            differ += std::memcmp(&frame[i], &bare[i], 4) != 0;
        return differ;
    }

    std::shared_ptr<Mesh> unit = Mesh::Box({1, 1, 1});
    std::shared_ptr<Mesh> quad = Mesh::Quad(1, 1);
    Camera* camera = nullptr;
};

RcBench::WorldSlot<ShadowedWorld> g_shadowed;

ShadowedWorld* TheShadowedWorld() {
    return g_shadowed.Get();
}

void BM_ShadowedFrame(benchmark::State& state) {
    RcBench::TimeFrames(state, TheShadowedWorld());
}
BENCHMARK(BM_ShadowedFrame)->Unit(benchmark::kMillisecond);

void BM_ShadowedBareGl(benchmark::State& state) {
    ShadowedWorld* w = TheShadowedWorld();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    if (w->device->draws == 0) {
        w->device->capturing = true;
        RenderScene::Of(*w->ctx).RenderFrame();
        w->device->capturing = false;
    }
    w->Sync();  // the world's GL context current, whatever row ran before
    for (auto _ : state) {
        w->device->bare.RunSteps();
        w->Sync();
    }
}
BENCHMARK(BM_ShadowedBareGl)->Unit(benchmark::kMillisecond);

}  // namespace

void PrintShadowedSummary(const RcBench::RowSummary& rep) {
    rep.Print("shadowed, refracting battle frame (3 cascades, mask and blur, forward)", "BM_ShadowedFrame");
    rep.Print("the same passes, draws and blits, bare GL loop", "BM_ShadowedBareGl");
    rep.PrintRatio("shadowed frame vs bare GL", "BM_ShadowedFrame", "BM_ShadowedBareGl");
    if (auto it = rep.medianReal.find("BM_ShadowedFrame"); it != rep.medianReal.end())
        std::printf("shadowed frame wall time (GPU included, llvmpipe 640x360): %.2f ms\n", it->second);
    if (auto it = rep.medianReal.find("BM_ShadowedBareGl"); it != rep.medianReal.end())
        std::printf("bare GL frame wall time (GPU included): %.2f ms\n", it->second);
    if (ShadowedWorld* w = g_shadowed.world) {
        const bool forward =
            w->camera->Object().GetComponent<Oradun::Render::CameraForwardRenderer>() != nullptr;
        std::printf("shadowed frame: %zu passes, %zu draw calls, %zu blits (forward renderer %s)\n",
                    w->device->passes, w->device->draws, w->device->blits, forward ? "on" : "off");
        if (w->device->draws > 0)
            std::printf("bare GL picture: %zu of %d pixels differ from the shadowed frame's\n",
                        w->BareDifference(), 640 * 360);
    }
}

void ShadowedBenchTeardown() {
    g_shadowed.Reset();
}
