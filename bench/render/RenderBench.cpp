// The render scene's cost per frame on llvmpipe at 640x360: a battle-like
// scene (a 20 x 20 tile floor with walls, 16 robots of 6 parts, 100
// projectiles, 4 particle systems, 4 lines) drawn by RenderScene, against
// the same draws (captured from one frame: programs, buffers, uniform
// values) issued by a bare loop of GL calls, and, between the two, by a loop
// of device calls. Each frame ends with a one-pixel read-back, so the GPU
// work is inside every row; the CPU time is the main thread's. Prints the
// medians, their ratios and the draw calls per frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/RowSummary.h"
#include "bench/render/BareGlDraws.h"
#include "bench/render/ForwardBench.h"
#include "bench/render/GlBenchWorld.h"
#include "bench/render/ShadowedBench.h"
#include "engine/core/EngineContext.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

using namespace Oradun::Engine;
using namespace Oradun::Engine::Render;

namespace {

// Forwards to the GL device and keeps the draws of a frame while capturing,
// as device calls and as what GL was given.
class CaptureDevice : public RenderDevice {
public:
    // Copies the inner device's caps once, here, so code that reads them from this device sees the
    // GL device's. The inner device is held by reference and must outlive this one.
    explicit CaptureDevice(RenderDevice& inner) : inner_(inner) { caps_ = inner.Caps(); }
    // The state and the call reach the device through separate methods, so a draw that is to be
    // issued again has to keep both.
    struct Draw {
        PipelineState state;
        DrawCall call;
    };
    bool capturing = false;
    std::vector<Draw> draws;
    // The same draws at the GL level; Draw adds to it in step with draws, so both replays hold one
    // frame in one order.
    RcBench::BareGlDraws bare;
    // Stays all zero until a pass begins while capturing.
    std::array<float, 4> clearColor{};
    // Runs on from the device's creation and is never reset; DrawsPerFrame takes the difference
    // across one frame.
    int drawCount = 0;

    ShaderDialect Dialect() const override { return inner_.Dialect(); }
    TextureId CreateTexture(const TextureDesc& d, std::span<const uint8_t> p) override {
        return inner_.CreateTexture(d, p);
    }
    void DestroyTexture(TextureId t) override { inner_.DestroyTexture(t); }
    void UpdateTexture(TextureId t, const RectInt& r, std::span<const uint8_t> p) override {
        inner_.UpdateTexture(t, r, p);
    }
    TargetId CreateTarget(const TargetDesc& d) override { return inner_.CreateTarget(d); }
    void DestroyTarget(TargetId t) override { inner_.DestroyTarget(t); }
    TextureId ColorTexture(TargetId t) const override { return inner_.ColorTexture(t); }
    TextureId DepthTexture(TargetId t) const override { return inner_.DepthTexture(t); }
    RectInt TargetRect(TargetId t) const override { return inner_.TargetRect(t); }
    void SetDefaultFramebufferSize(int w, int h) override { inner_.SetDefaultFramebufferSize(w, h); }
    BufferId CreateBuffer(BufferKind k, std::span<const uint8_t> b) override {
        return inner_.CreateBuffer(k, b);
    }
    void UpdateBuffer(BufferId id, std::span<const uint8_t> b) override { inner_.UpdateBuffer(id, b); }
    void DestroyBuffer(BufferId id) override { inner_.DestroyBuffer(id); }
    ProgramId CreateProgram(const ProgramDesc& d) override { return inner_.CreateProgram(d); }
    void DestroyProgram(ProgramId p) override { inner_.DestroyProgram(p); }
    void BeginPass(TargetId t, const ClearAction& c) override {
        // The test holds until the first captured draw: of several passes begun before it the last
        // sets the colour, and passes begun after it leave the colour alone.
        if (capturing && draws.empty()) clearColor = c.color;
        inner_.BeginPass(t, c);
    }
    void SetViewport(const RectInt& v) override { inner_.SetViewport(v); }
    void SetPipelineState(const PipelineState& s) override {
        // Kept because Draw is not told the state: a captured draw is paired with whatever was set
        // last.
        state_ = s;
        inner_.SetPipelineState(s);
    }
    void Draw(const DrawCall& d, const ShaderGlobals& g) override {
        // Counts calls, captured or not, so an instanced draw of many boxes counts as one.
        ++drawCount;
        // The draw goes to GL before it is captured: Capture takes what GL was given, which is in
        // place only once the device has made the draw.
        inner_.Draw(d, g);
        if (capturing) {
            draws.push_back({state_, d});
            bare.Capture(d);
        }
    }
    void Blit(TargetId s, const RectInt& sr, TargetId d, const RectInt& dr, TextureFilter f) override {
        inner_.Blit(s, sr, d, dr, f);
    }
    bool ReadPixels(TargetId t, const RectInt& r, std::vector<uint8_t>& out) override {
        return inner_.ReadPixels(t, r, out);
    }

private:
    RenderDevice& inner_;
    PipelineState state_;
};

struct World : RcBench::GlBenchWorld<CaptureDevice> {
    // Returns false when there is no context, before anything is built. The scene must be complete
    // before the capture, since only that one frame is recorded.
    bool Make() {
        if (!MakeContext("")) return false;
        RenderScene& rs = Rs();
        Build(rs, ctx->Module<Scene>());
        // The baseline's draws are the scene's one by one.
        rs.SetInstancing(false);
        // On for exactly one frame. Nothing empties draws or bare, so a second captured frame
        // would be appended and the replays would draw both.
        device->capturing = true;
        rs.RenderFrame();
        device->capturing = false;
        return true;
    }

    void Build(RenderScene& rs, Scene& scene) {
        // The box colours are picked by index: 0 grey for floor, walls and tracks, 1 red and 2
        // blue for robot bodies, 3 yellow for barrels and projectiles.
        auto lit = rs.FindShader("Lit");
        std::vector<std::shared_ptr<Material>> colours;
        for (Color c : {Color{0.6f, 0.6f, 0.6f, 1}, Color{0.8f, 0.3f, 0.2f, 1}, Color{0.2f, 0.5f, 0.8f, 1},
                        Color{0.9f, 0.8f, 0.1f, 1}}) {
            colours.push_back(std::make_shared<Material>(lit));
            colours.back()->SetMainColor(c);
        }
        // All boxes share one mesh, and those of one colour share one material, which gives the
        // instanced rows equal draws to batch. The colour index is not checked and must be 0 to 3.
        auto box = [&](Vector3 at, Vector3 size, int colour) {
            SceneObject& o = scene.CreateObject("Box");
            o.GetTransform().SetPosition(at);
            o.GetTransform().SetLocalScale(size);
            auto& r = o.AddComponent<MeshRenderer>();
            r.SetMesh(unit);
            r.SetSharedMaterial(colours[static_cast<size_t>(colour)]);
        };
        // Tile centres run from 0 - 9.5 = -9.5 to 19 - 9.5 = 9.5, so the floor is centred on the
        // origin. A tile is 0.2 thick around y = -0.1, which puts its top at 0; the size of 0.98
        // leaves a gap of 0.02 between neighbours.
        for (int x = 0; x < 20; ++x) {
            for (int z = 0; z < 20; ++z) box({x - 9.5f, -0.1f, z - 9.5f}, {0.98f, 0.2f, 0.98f}, 0);
            box({x - 9.5f, 0.5f, 10.0f}, {1, 1, 0.2f}, 0);
            // The second wall runs along z, with x serving as its z index; together the walls are
            // 40 boxes.
            box({-10.0f, 0.5f, x - 9.5f}, {0.2f, 1, 1}, 0);
        }
        for (int i = 0; i < 16; ++i) {
            // A 4 x 4 grid with steps of 4, from -6 to 6; the integer division gives the row.
            // Robot 5 is column 1, row 1: 1 * 4 - 6 = -2 on both axes.
            const Vector3 at{static_cast<float>(i % 4) * 4 - 6, 0.0f, static_cast<float>(i / 4) * 4 - 6};
            // With four robots to a row, i % 2 is also the column's parity, so whole columns share
            // a colour, eight robots to each.
            box(at + Vector3{0, 0.5f, 0}, {1, 0.6f, 1.4f}, 1 + i % 2);
            box(at + Vector3{0, 1.1f, 0}, {0.7f, 0.5f, 0.7f}, 1 + i % 2);
            box(at + Vector3{0.3f, 1.2f, 0.6f}, {0.15f, 0.15f, 0.8f}, 3);
            box(at + Vector3{-0.3f, 1.2f, 0.6f}, {0.15f, 0.15f, 0.8f}, 3);
            box(at + Vector3{0.5f, 0.2f, 0}, {0.2f, 0.4f, 1.4f}, 0);
            box(at + Vector3{-0.5f, 0.2f, 0}, {0.2f, 0.4f, 1.4f}, 0);
        }
        for (int i = 0; i < 100; ++i) {
            // Ten rows of ten, one unit apart: projectile 37 is at x = 7 - 5 = 2, z = 3 - 5 = -2.
            box({static_cast<float>(i % 10) - 5, 1.2f, static_cast<float>(i / 10) - 5}, {0.1f, 0.1f, 0.3f},
                3);
        }
        // One transparent material serves both the particles and the lines.
        auto glow = std::make_shared<Material>(rs.FindShader("Unlit"));
        glow->EnableKeyword("VERTEX_COLOR");
        glow->MakeTransparent();
        for (int i = 0; i < 4; ++i) {
            SceneObject& fx = scene.CreateObject("Fx");
            auto& ps = fx.AddComponent<ParticleSystemComponent>();
            fx.AddComponent<ParticleSystemRenderer>().SetSharedMaterial(glow);
            EmitParams p;
            p.position = Vector3{static_cast<float>(i) * 3 - 4.5f, 1.0f, 0.0f};
            p.startSize = 0.4f;
            // Emitted once, 200 particles over the four systems. Nothing here steps the engine
            // loop between frames, so the replays can be compared with later frames.
            ps.System().Emit(p, 50);
            SceneObject& beam = scene.CreateObject("Beam");
            auto& line = beam.AddComponent<LineRendererComponent>();
            line.SetSharedMaterial(glow);
            line.Line().startWidth = line.Line().endWidth = 0.1f;
            line.Line().SetPositions(
                std::vector<Vector3>{{static_cast<float>(i) - 2, 1, -4}, {static_cast<float>(i), 1, 4}});
        }
        SceneObject& sun = scene.CreateObject("Sun");
        sun.GetTransform().SetRotation(Quaternion::Euler(50, 30, 0));
        sun.AddComponent<Light>();
        SceneObject& eye = scene.CreateObject("Camera");
        // From height 14, a view pitched down 40 degrees meets the floor 14 / tan 40 = 16.7 ahead,
        // at about z = 0.7, close to the middle of the floor.
        eye.GetTransform().SetPosition({0, 14, -16});
        eye.GetTransform().SetRotation(Quaternion::Euler(40, 0, 0));
        Camera& cam = eye.AddComponent<Camera>();
        // The read-backs in BareDifference read this target, so the camera has to draw into it.
        cam.targetTexture = target;
        // A solid clear is something the replays can repeat from clearColor alone.
        cam.clearFlags = CameraClearFlags::SolidColor;
    }

    // Pixels of the bare loop's picture that differ from the scene's (the
    // same draws should make the same picture).
    size_t BareDifference(bool instancing) {
        std::vector<uint8_t> scene, bare;
        RenderScene::Of(*ctx).SetInstancing(instancing);
        RenderScene::Of(*ctx).RenderFrame();
        device->ReadPixels(target, {0, 0, 640, 360}, scene);
        // The replay is the unbatched capture whichever way instancing is set, so with instancing
        // on this compares batched draws with single ones.
        device->bare.Run(device->clearColor);
        device->ReadPixels(target, {0, 0, 640, 360}, bare);
        size_t differ = 0;
        // Steps by whole pixels of 4 bytes and stops at the shorter picture; a pixel counts once
        // however many of its channels differ.
        for (size_t i = 0; i + 3 < scene.size() && i + 3 < bare.size(); i += 4)
            differ += std::memcmp(&scene[i], &bare[i], 4) != 0;
        // Pictures of unequal size add one, so they can't be reported as equal.
        return differ + (scene.size() != bare.size() ? 1 : 0);
    }

    // Leaves instancing as given; code that renders afterwards has to set it for itself.
    int DrawsPerFrame(bool instancing) {
        RenderScene::Of(*ctx).SetInstancing(instancing);
        const int before = device->drawCount;
        RenderScene::Of(*ctx).RenderFrame();
        return device->drawCount - before;
    }

    // One unit on each side, so a box's local scale is its size.
    std::shared_ptr<Mesh> unit = Mesh::Box({1, 1, 1});
};

// Made in main and gone before it returns: components live in per-thread
// slabs, which the main thread's exit frees before static objects.
World* g_world = nullptr;

// Valid only while main has g_world set, which spans the run of the rows and the summary.
World& TheWorld() {
    return *g_world;
}

// Argument 1: equal draws batched into instanced draws.
void BM_SceneFrame(benchmark::State& state) {
    World& w = TheWorld();
    RenderScene& rs = RenderScene::Of(*w.ctx);
    // The switch belongs to the scene and outlasts a row, so each run sets it again.
    rs.SetInstancing(state.range(0) != 0);
    for (auto _ : state) {
        rs.RenderFrame();
        w.Sync();
    }
}
// The arguments become the /0 and /1 in the row names that the summary in main looks up.
BENCHMARK(BM_SceneFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BareGl(benchmark::State& state) {
    World& w = TheWorld();
    // Makes the world's GL context current: the rows of another world
    // (each has its own device and context) may have run just before.
    w.Sync();
    for (auto _ : state) {
        w.device->bare.Run(w.device->clearColor);
        w.Sync();
    }
}
BENCHMARK(BM_BareGl)->Unit(benchmark::kMillisecond);

void BM_DeviceDraws(benchmark::State& state) {
    World& w = TheWorld();
    RenderScene& rs = RenderScene::Of(*w.ctx);
    ClearAction clear;
    clear.color = w.device->clearColor;
    for (auto _ : state) {
        w.device->BeginPass(w.target, clear);
        // Capturing has to be off here: Draw would otherwise append to the vector being walked and
        // could invalidate the iteration.
        for (const auto& d : w.device->draws) {
            w.device->SetPipelineState(d.state);
            // The globals were not captured with the draws; they are the ones the scene holds now.
            w.device->Draw(d.call, rs.Globals());
        }
        w.Sync();
    }
}
BENCHMARK(BM_DeviceDraws)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    auto world = std::make_unique<World>();
    // Without a GL context the program ends with success and runs no rows at all, those of the
    // other scenes included.
    if (!world->Make()) return 0;
    g_world = world.get();
    // The pictures and draw counts are taken before the rows run, so this work is in no row's
    // time.
    const size_t differ = world->BareDifference(false);
    const size_t differBatched = world->BareDifference(true);
    const int draws = world->DrawsPerFrame(false);
    const int batchedDraws = world->DrawsPerFrame(true);
    const int rc = RcBench::RunWithTimes(
        argc, argv, "medians of interleaved repetitions (range):", [&](const RcBench::RowSummary& rep) {
            rep.Print("render scene frame", "BM_SceneFrame/0");
            rep.Print("render scene frame, batched", "BM_SceneFrame/1");
            rep.Print("the same draws, bare GL loop", "BM_BareGl");
            rep.Print("the same draws, device loop", "BM_DeviceDraws");
            rep.PrintRatio("scene frame vs bare GL", "BM_SceneFrame/0", "BM_BareGl");
            rep.PrintRatio("batched scene frame vs bare GL", "BM_SceneFrame/1", "BM_BareGl");
            rep.PrintRatio("device loop vs bare GL", "BM_DeviceDraws", "BM_BareGl");
            // The bare loop's size is the number of draws in the one captured, unbatched frame, so
            // it can be checked against the first count.
            std::printf("draw calls per frame: %d, batched %d (bare GL loop: %zu)\n", draws, batchedDraws,
                        TheWorld().device->bare.Size());
            std::printf(
                "bare GL picture: %zu of %d pixels differ from the scene's, %zu from the batched one\n",
                differ, 640 * 360, differBatched);
            PrintForwardSummary(rep);
            PrintShadowedSummary(rep);
        });
    // Cleared before the world goes, so the pointer never refers to a freed world. The other
    // scenes' worlds are not owned by main and are torn down by their own calls, also before it
    // returns.
    g_world = nullptr;
    world.reset();
    ForwardBenchTeardown();
    ShadowedBenchTeardown();
    return rc;
}
