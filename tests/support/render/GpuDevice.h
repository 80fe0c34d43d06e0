#pragma once
// The GPU tests' common set-up: a headless GL device per shader dialect (the
// case is skipped, with the reason, where the machine has none) and, for the
// scene-level tests, an engine context whose render scene draws on it.
//   class MyGpuTest : public RcTest::GpuSceneTest { ... };
//   INSTANTIATE_TEST_SUITE_P(Dialects, MyGpuTest, RcTest::AllDialects(), RcTest::DialectName);
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/GlRenderDevice.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "tests/support/engine/TestContext.h"

namespace RcTest {

inline auto AllDialects() {
    return ::testing::Values(Oradun::Engine::Render::ShaderDialect::Gl33,
                             Oradun::Engine::Render::ShaderDialect::Es30);
}

inline std::string DialectName(const ::testing::TestParamInfo<Oradun::Engine::Render::ShaderDialect>& info) {
    return std::string(EnumName(info.param));
}

// A derived SetUp calls this first and returns when IsSkipped().
class GpuDeviceTest : public ::testing::TestWithParam<Oradun::Engine::Render::ShaderDialect> {
protected:
    using Rgba = std::array<int, 4>;

    void SetUp() override {
        std::string error;
        device_ = Oradun::Engine::Render::CreateHeadlessGlDevice(GetParam(), error);
        if (!device_) {
            GTEST_SKIP() << "no headless GL context (" << EnumName(GetParam()) << "): " << error;
        }
    }

    // One pixel of a target; all -1 where it could not be read.
    Rgba Pixel(Oradun::Engine::Render::TargetId target, int x, int y) {
        std::vector<uint8_t> px;
        EXPECT_TRUE(device_->ReadPixels(target, {x, y, 1, 1}, px));
        if (px.size() != 4) return {-1, -1, -1, -1};
        return {px[0], px[1], px[2], px[3]};
    }

    // A base member, so it outlives whatever a derived fixture holds on it.
    std::unique_ptr<Oradun::Engine::Render::RenderDevice> device_;
};

// The device plus an engine context whose render scene draws on it with the
// content's shaders.
class GpuSceneTest : public GpuDeviceTest {
protected:
    void SetUp() override {
        GpuDeviceTest::SetUp();
        if (IsSkipped()) return;
        rs_.SetDevice(device_.get());
        rs_.SetShaderDirectory(std::string(RC_CONTENT_DIR) + "/shaders");
    }
    void TearDown() override { rs_.SetDevice(nullptr); }

    TestContext t_;
    Oradun::Engine::Scene& scene_ = t_.ctx.Module<Oradun::Engine::Scene>();
    Oradun::Engine::Render::RenderScene& rs_ = Oradun::Engine::Render::RenderScene::Of(t_.ctx);
};

}  // namespace RcTest
