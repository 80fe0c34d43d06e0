#pragma once
// What the render benchmarks' worlds share: a headless GL device behind a
// capturing device of the benchmark's own, an engine context on manual time
// whose render scene draws on it with our shaders, a 640x360 target, and the
// one-pixel read that waits for the GPU; and the frame loop they time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/core/TimeSource.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/RenderScene.h"

namespace RcBench {

template <class Capture>
struct GlBenchWorld {
    std::unique_ptr<Oradun::Engine::Render::RenderDevice> gl;
    std::unique_ptr<Capture> device;
    std::unique_ptr<Oradun::Engine::EngineContext> ctx;
    Oradun::Engine::Render::TargetId target = 0;
    std::vector<uint8_t> pixel;

    // False, with the reason printed, when no GL context can be made; rows
    // names what the world is for.
    bool MakeContext(const char* rows) {
        std::string error;
        gl = Oradun::Engine::Render::CreateHeadlessGlDevice(Oradun::Engine::Render::ShaderDialect::Gl33,
                                                            error);
        if (!gl) {
            std::fprintf(stderr, "bench_render: no GL context%s: %s\n", rows, error.c_str());
            return false;
        }
        device = std::make_unique<Capture>(*gl);
        Oradun::Engine::EngineContext::Options o;
        o.time = std::make_shared<Oradun::Engine::ManualTimeSource>();
        ctx = std::make_unique<Oradun::Engine::EngineContext>(o);
        ctx->Log().SetEcho(false);
        Oradun::Engine::Render::RenderScene& rs = Rs();
        rs.SetDevice(device.get());
        rs.SetShaderDirectory(std::string(RC_CONTENT_DIR) + "/shaders");
        target = device->CreateTarget({640, 360, Oradun::Engine::Render::TextureFormat::RGBA8,
                                       Oradun::Engine::Render::TextureFormat::Depth24});
        return true;
    }
    Oradun::Engine::Render::RenderScene& Rs() { return Oradun::Engine::Render::RenderScene::Of(*ctx); }
    void Sync() { device->ReadPixels(target, {0, 0, 1, 1}, pixel); }
};

// A world of type W made on first use (null, the reason printed once,
// without GL) and ended by Reset before the process's GL goes.
template <class W>
struct WorldSlot {
    W* world = nullptr;
    bool tried = false;
    W* Get() {
        if (!tried) {
            tried = true;
            auto w = std::make_unique<W>();
            if (w->Make()) world = w.release();
        }
        return world;
    }
    void Reset() {
        delete world;
        world = nullptr;
    }
};

// Each iteration one frame of w's render scene, finished on the GPU.
template <class W>
void TimeFrames(benchmark::State& state, W* w) {
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    auto& rs = w->Rs();
    for (auto _ : state) {
        rs.RenderFrame();
        w->Sync();
    }
}

}  // namespace RcBench
