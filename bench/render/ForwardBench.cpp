// The forward renderer's passes on llvmpipe at 640x360: a battle-like scene
// (tile floor, walls, robots, projectiles, glass, refracting shields and
// missile trails) drawn through ForwardPipeline (intermediate colour, the
// opaque copy at 500, "Render Refract", the final blit), against the same
// device calls captured from one frame and issued by a bare loop. Each frame
// ends with a one-pixel read-back; CPU time is the main thread's.
#include "bench/render/ForwardBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "bench/render/ForwardingDevice.h"
#include "bench/render/GlBenchWorld.h"
#include "engine/core/EngineContext.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "render/forward/ForwardRenderer.h"
#include "render/trail/TrailRenderer.h"

using namespace Oradun::Engine;
using namespace Oradun::Engine::Render;

namespace {

// Forwards to the GL device; while capturing keeps every call that draws or
// moves pixels, in order.
class CommandCapture : public RcBench::ForwardingDevice {
public:
    // The wrapped device is held by reference and has to outlive this one.
    explicit CommandCapture(RenderDevice& inner) : ForwardingDevice(inner) {}
    struct Pass {
        TargetId target;
        ClearAction clear;
    };
    struct Viewport {
        RectInt rect;
    };
    struct State {
        PipelineState state;
    };
    // Keeps the call without its shader globals; Replay supplies one set for all draws.
    struct DrawCmd {
        DrawCall call;
    };
    struct BlitCmd {
        TargetId src;
        RectInt srcRect;
        TargetId dst;
        RectInt dstRect;
        TextureFilter filter;
    };
    using Command = std::variant<Pass, Viewport, State, DrawCmd, BlitCmd>;
    // Off by default, so calls are passed on without being stored. The benchmark turns it on
    // around a single frame.
    bool capturing = false;
    std::vector<Command> commands;
    // Counted while capturing, so after one captured frame they are that frame's totals. They stay
    // 0 if the bare-calls row never ran.
    size_t draws = 0, blits = 0;

    // Like the overrides below, stores a copy of the arguments and then forwards the call, so the
    // list has the order in which the wrapped device saw the calls.
    void BeginPass(TargetId t, const ClearAction& c) override {
        if (capturing) commands.push_back(Pass{t, c});
        inner_.BeginPass(t, c);
    }
    void SetViewport(const RectInt& v) override {
        if (capturing) commands.push_back(Viewport{v});
        inner_.SetViewport(v);
    }
    void SetPipelineState(const PipelineState& s) override {
        if (capturing) commands.push_back(State{s});
        inner_.SetPipelineState(s);
    }
    void Draw(const DrawCall& d, const ShaderGlobals& g) override {
        if (capturing) {
            commands.push_back(DrawCmd{d});
            ++draws;
        }
        inner_.Draw(d, g);
    }
    void Blit(TargetId s, const RectInt& sr, TargetId d, const RectInt& dr, TextureFilter f) override {
        if (capturing) {
            commands.push_back(BlitCmd{s, sr, d, dr, f});
            ++blits;
        }
        inner_.Blit(s, sr, d, dr, f);
    }
    // Sends the stored commands straight to inner_, past the overrides above, so a replay neither
    // records nor counts anything. The ids inside the commands must still name live resources, and
    // the list can be replayed any number of times.
    void Replay(const ShaderGlobals& globals) {
        for (const Command& c : commands) {
            if (const auto* p = std::get_if<Pass>(&c)) {
                inner_.BeginPass(p->target, p->clear);
            } else if (const auto* v = std::get_if<Viewport>(&c)) {
                inner_.SetViewport(v->rect);
            } else if (const auto* s = std::get_if<State>(&c)) {
                inner_.SetPipelineState(s->state);
            } else if (const auto* d = std::get_if<DrawCmd>(&c)) {
                inner_.Draw(d->call, globals);
            } else if (const auto* b = std::get_if<BlitCmd>(&c)) {
                inner_.Blit(b->src, b->srcRect, b->dst, b->dstRect, b->filter);
            }
        }
    }
};

// Members of this struct are destroyed before those of its base, so the pipeline and the meshes go
// while the engine context, the capturing device and the GL device still exist.
struct ForwardWorld : RcBench::GlBenchWorld<CommandCapture> {
    std::unique_ptr<Oradun::Render::ForwardPipeline> pipeline;

    // The context comes first because the shaders, the pipeline and the scene are all reached
    // through it. On false nothing else has been built, and WorldSlot drops the object.
    bool Make() {
        if (!MakeContext(" for the forward rows")) return false;
        RenderScene& rs = Rs();
        // The replay reissues captured draws: one instance buffer rewritten
        // by every batched draw list would be read at another size.
        rs.SetInstancing(false);
        auto data = std::make_shared<Oradun::Render::ZEMForwardRendererData>();
        data->shaders.blitPS = rs.FindShader("Blit");
        data->shaders.copyDepthPS = rs.FindShader("CopyDepth");
        // Bits 0 and 1 give mask 3, the layers Build uses for solid parts and glass. Shields sit
        // on layer 2, mask 4, and so go to the refract pass alone.
        data->transparentLayerMask(1u << 0 | 1u << 1);
        data->refractLayerMask(1u << 2);
        pipeline = std::make_unique<Oradun::Render::ForwardPipeline>(rs, data);
        Build(rs, ctx->Module<Scene>());
        return true;
    }

    // Fills the scene with fixed positions and no random input, so every run draws the same thing.
    // The counts and layers here decide the workload, and changing them makes timings incomparable
    // with earlier ones.
    void Build(RenderScene& rs, Scene& scene) {
        auto lit = rs.FindShader("Lit");
        std::vector<std::shared_ptr<Material>> colours;
        // Chosen by index below: 0 for floor, walls and the robots' sides, 1 and 2 for alternating
        // robot bodies, 3 for barrels and projectiles.
        for (Color c : {Color{0.6f, 0.6f, 0.6f, 1}, Color{0.8f, 0.3f, 0.2f, 1}, Color{0.2f, 0.5f, 0.8f, 1},
                        Color{0.9f, 0.8f, 0.1f, 1}}) {
            colours.push_back(std::make_shared<Material>(lit));
            colours.back()->SetMainColor(c);
        }
        auto glass = std::make_shared<Material>(rs.FindShader("Unlit"));
        glass->SetMainColor({0.3f, 0.9f, 0.4f, 0.4f});
        glass->MakeTransparent();
        auto shield = std::make_shared<Material>(rs.FindShader("Refract"));
        shield->SetMainColor({0.8f, 0.9f, 1.0f, 1.0f});
        shield->SetFloat("_Distortion", 0.02f);
        shield->MakeTransparent();
        // Each part is an object of its own, while meshes and materials are shared between parts.
        // The layer has to match the masks set in Make.
        auto add = [&](std::shared_ptr<Mesh> mesh, Vector3 at, Vector3 scale, std::shared_ptr<Material> m,
                       int layer) {
            SceneObject& o = scene.CreateObject("Part");
            o.SetLayer(layer);
            o.GetTransform().SetPosition(at);
            o.GetTransform().SetLocalScale(scale);
            auto& r = o.AddComponent<MeshRenderer>();
            r.SetMesh(std::move(mesh));
            r.SetSharedMaterial(std::move(m));
        };
        // 400 floor tiles with centres from -9.5 to 9.5 on both axes, and 20 blocks for each of
        // two walls, at z 10 and x -10.
        for (int x = 0; x < 20; ++x) {
            for (int z = 0; z < 20; ++z)
                add(unit, {x - 9.5f, -0.1f, z - 9.5f}, {0.98f, 0.2f, 0.98f}, colours[0], 0);
            add(unit, {x - 9.5f, 0.5f, 10.0f}, {1, 1, 0.2f}, colours[0], 0);
            add(unit, {-10.0f, 0.5f, x - 9.5f}, {0.2f, 1, 1}, colours[0], 0);
        }
        for (int i = 0; i < 16; ++i) {
            // A 4 by 4 grid with a spacing of 4, from -6 to 6. For i = 6 the column is 2 and the
            // row 1, giving x 2 and z -2.
            const Vector3 at{static_cast<float>(i % 4) * 4 - 6, 0.0f, static_cast<float>(i / 4) * 4 - 6};
            // Even robots get colour 1 and odd ones colour 2. Shields also go to the even ones, 8
            // in all.
            const auto& body = colours[static_cast<size_t>(1 + i % 2)];
            add(unit, at + Vector3{0, 0.5f, 0}, {1, 0.6f, 1.4f}, body, 0);
            add(unit, at + Vector3{0, 1.1f, 0}, {0.7f, 0.5f, 0.7f}, body, 0);
            add(unit, at + Vector3{0.3f, 1.2f, 0.6f}, {0.15f, 0.15f, 0.8f}, colours[3], 0);
            add(unit, at + Vector3{-0.3f, 1.2f, 0.6f}, {0.15f, 0.15f, 0.8f}, colours[3], 0);
            add(unit, at + Vector3{0.5f, 0.2f, 0}, {0.2f, 0.4f, 1.4f}, colours[0], 0);
            add(unit, at + Vector3{-0.5f, 0.2f, 0}, {0.2f, 0.4f, 1.4f}, colours[0], 0);
            // Every other robot behind a refracting shield.
            if (i % 2 == 0) add(quad, at + Vector3{0, 1.0f, -1.2f}, {1.6f, 1.6f, 1}, shield, 2);
        }
        // A 10 by 10 grid at height 1.2: i = 37 gives x 2 and z -2.
        for (int i = 0; i < 100; ++i) {
            add(unit, {static_cast<float>(i % 10) - 5, 1.2f, static_cast<float>(i / 10) - 5},
                {0.1f, 0.1f, 0.3f}, colours[3], 0);
        }
        // Eight panes in a row at z 3, from x -9 to 8.5.
        for (int i = 0; i < 8; ++i) {
            add(unit, {static_cast<float>(i) * 2.5f - 9, 0.8f, 3}, {1.2f, 1.6f, 0.1f}, glass, 1);
        }
        auto smoke = std::make_shared<Material>(rs.FindShader("Unlit"));
        smoke->EnableKeyword("VERTEX_COLOR");
        smoke->MakeTransparent();
        for (int i = 0; i < 4; ++i) {
            SceneObject& missile = scene.CreateObject("Missile");
            // Kept inactive until the settings below are in place, so activation doesn't happen
            // with half of them set.
            missile.SetActive(false);
            auto& trail = missile.AddComponent<Oradun::Render::TrailRenderer>();
            trail.m_lifeTime = 1e6f;  // the edges below never expire
            trail.m_width = 0.1f;
            trail.m_material = smoke;
            trail.m_widthScale = AnimationCurve({{0.0f, 1.0f, 0.0f, 0.0f}});
            trail.m_gravity = AnimationCurve({{0.0f, 0.0f, 0.0f, 0.0f}});
            missile.SetActive(true);
            // Generation is stopped and the list emptied after activation, so the trail consists
            // of exactly the 30 edges added below and keeps its shape from frame to frame.
            trail.m_enableGeneration = false;
            trail.m_edges.clear();
            for (int e = 0; e < 30; ++e) {
                // Distance along the trail, 0 to 8.7 in steps of 0.3. It moves z from -4 to 4.7
                // and lifts y slightly, from 1.5 to about 1.67.
                const float s = static_cast<float>(e) * 0.3f;
                trail.m_edges.emplace_back(Vector3{static_cast<float>(i) * 3 - 4.5f, 1.5f + 0.02f * s, s - 4},
                                           0.0f, s, Vector3{0, 0, 1});
            }
        }
        SceneObject& sun = scene.CreateObject("Sun");
        sun.GetTransform().SetRotation(Quaternion::Euler(50, 30, 0));
        sun.AddComponent<Light>();
        SceneObject& eye = scene.CreateObject("Camera");
        eye.GetTransform().SetPosition({0, 14, -16});
        eye.GetTransform().SetRotation(Quaternion::Euler(40, 0, 0));
        Camera& cam = eye.AddComponent<Camera>();
        // The same target Sync reads its pixel from, so the read-back waits for this camera's
        // drawing.
        cam.targetTexture = target;
        cam.clearFlags = CameraClearFlags::SolidColor;
        eye.AddComponent<Oradun::Render::ForwardCameraData>().requiresOpaqueTexture = true;
    }

    // Initialised when the world is constructed, before Make has created a GL context.
    std::shared_ptr<Mesh> unit = Mesh::Box({1, 1, 1});
    std::shared_ptr<Mesh> quad = Mesh::Quad(1, 1);
};

// Shared by both rows, so the bare loop replays the very scene the frame row times. It owns the
// world through a raw pointer until ForwardBenchTeardown.
RcBench::WorldSlot<ForwardWorld> g_forward;

ForwardWorld* TheForwardWorld() {
    return g_forward.Get();
}

void BM_ForwardFrame(benchmark::State& state) {
    RcBench::TimeFrames(state, TheForwardWorld());
}
BENCHMARK(BM_ForwardFrame)->Unit(benchmark::kMillisecond);

// Times the device calls of one frame without the renderer that produced them. The difference from
// BM_ForwardFrame is the CPU cost of the scene and pipeline code.
void BM_ForwardBareCalls(benchmark::State& state) {
    ForwardWorld* w = TheForwardWorld();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    RenderScene& rs = RenderScene::Of(*w->ctx);
    // The library may call this function several times with growing iteration counts. The test
    // keeps the capture to one frame, and doing it before the loop keeps it out of the timing.
    if (w->device->commands.empty()) {
        w->device->capturing = true;
        rs.RenderFrame();
        w->device->capturing = false;
    }
    for (auto _ : state) {
        w->device->Replay(rs.Globals());
        // The same read-back as in TimeFrames, so both rows include the same wait and their ratio
        // stays fair.
        w->Sync();
    }
}
BENCHMARK(BM_ForwardBareCalls)->Unit(benchmark::kMillisecond);

}  // namespace

// The strings must equal the names of the registered benchmark functions, or the rows aren't
// found.
void PrintForwardSummary(const RcBench::RowSummary& rep) {
    rep.Print("forward renderer frame (opaque copy, refract, final blit)", "BM_ForwardFrame");
    rep.Print("the same device calls, bare loop", "BM_ForwardBareCalls");
    rep.PrintRatio("forward frame vs bare calls", "BM_ForwardFrame", "BM_ForwardBareCalls");
    if (auto it = rep.medianReal.find("BM_ForwardFrame"); it != rep.medianReal.end()) {
        // Each frame ends in a read-back, so the wall time holds llvmpipe's work.
        std::printf("forward frame wall time (GPU included): %.2f ms\n", it->second);
    }
    // Reads the pointer directly instead of calling Get, so printing a summary doesn't build a
    // world when the rows were filtered out.
    if (ForwardWorld* w = g_forward.world) {
        std::printf("forward frame: %zu draw calls, %zu blits\n", w->device->draws, w->device->blits);
    }
}

// Call it after PrintForwardSummary, which needs the world for its counts. Get returns null from
// then on, because the slot remembers that it was tried.
void ForwardBenchTeardown() {
    g_forward.Reset();
}
