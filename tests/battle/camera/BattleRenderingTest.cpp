/*
 * Runs a battle camera on a recording render device and checks which render passes each quality
 * level gives it. A fixture loads a small level, hangs a camera on a player object and stores and
 * applies a quality; the tests then read the outcome from the camera's components, the names of
 * enabled cameras and the device calls of single frames. Quality can change while the fixture
 * lives, so the passes are also followed through a switch off and on. The last case works without
 * the fixture, on a scene with no level.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/settings/GameSettings.h"
#include "battle/camera/BattleRendering.h"
#include "battle/camera/Camera3d.h"
#include "battle/tiles/TileLevel.h"
#include "battle/tiles/TileLevelFile.h"
#include "engine/core/EngineContext.h"
#include "engine/render/RecordingRenderDevice.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "render/forward/CameraForwardRenderer.h"
#include "render/shadows/CameraShadows.h"
#include "tests/support/services/TestClient.h"

using namespace LevelObjects;
using namespace Oradun::Engine::Render;
using Oradun::Engine::Transform;
using Oradun::Engine::Vector3;

namespace {

// A closed ring of # cells around a floor of four by two; the player's spot at x 30, z 20 is
// inside it.
constexpr const char* kYard =
    "name Yard\n"
    "row # # # # # #\n"
    "row # . . c . #\n"
    "row # . . . . #\n"
    "row # # # # # #\n";

// Stands in for the robot: idle and alive throughout, so the camera never sees a change of state.
class Target : public ICameraTarget {
public:
    // Length 10, from 36 + 64 = 100.
    Vector3 CameraOffset() const override { return {0.0f, 6.0f, -8.0f}; }
    Transform* CameraBody() const override { return body; }
    bool TargetIdle() const override { return true; }
    bool TargetDead() const override { return false; }
    // Owned by the scene; has to be set before the camera's Init.
    Transform* body = nullptr;
};

// A battle on the recording device: the level with its looks and sun, the
// local player's camera drawing into a small target.
struct BattleWorld {
    // The order matters: the quality is applied before the camera is set up, and the target
    // texture comes after Init because the render camera is reached through m_camera.
    explicit BattleWorld(int32_t quality) {
        rs.SetDevice(&device);
        rs.SetShaderDirectory(std::string(RC_CONTENT_DIR) + "/shaders");
        SetQuality(quality);
        Battle::LoadTileLevel(scene, Battle::ParseTileLevel(kYard, "test"));
        auto& player = scene.CreateObject("Player");
        auto& body = scene.CreateObject("Body", &player.GetTransform());
        player.GetTransform().SetPosition({30, 0, 20});
        target.body = &body.GetTransform();
        camera3d = &player.AddComponent<Camera3d>();
        camera3d->Player = &target;
        camera3d->Init();
        camera3d->m_camera->targetTexture =
            device.CreateTarget({64, 64, TextureFormat::RGBA8, TextureFormat::Depth24});
    }
    ~BattleWorld() {
        scene.Destroy(camera3d->Object());
        // One frame lets the destruction take effect while the device is still attached.
        t.ctx.Loop().RunFrames(1, 1.0f / 30.0f);
        // The device is declared after the client, so it is destroyed first; the client's render
        // scene must not keep a pointer to it.
        rs.SetDevice(nullptr);
    }
    void SetQuality(int32_t level) {
        // ApplyRenderQuality takes no level, so the setting has to be stored first.
        client.services->Settings().SetInt(GameSettings::RenderQualityKey, level);
        GameSettings::ApplyRenderQuality();
    }
    // The names of the enabled cameras, and the device calls of one frame.
    std::set<std::string> Cameras() const {
        // A set folds equal names together, so its size counts distinct names, not cameras.
        std::set<std::string> names;
        for (Camera* c : rs.Cameras())
            if (c->IsActiveAndEnabled()) names.insert(c->Object().Name());
        return names;
    }
    size_t CallsInFrame(RenderCall kind) {
        // The device's record keeps growing, so one frame's calls are the difference of two
        // counts. Calling this also advances the world by a frame.
        const size_t before = device.CallsOf(kind).size();
        t.ctx.Loop().RunFrames(1, 1.0f / 30.0f);
        return device.CallsOf(kind).size() - before;
    }
    Camera& View() { return *camera3d->m_camera; }

    // Members initialise in declaration order: the references below reach through the client, so
    // it stays first.
    Tests::TestClient client;
    RcTest::TestContext& t = client.engine;
    Oradun::Engine::Scene& scene = t.ctx.Module<Oradun::Engine::Scene>();
    RecordingRenderDevice device;
    RenderScene& rs = RenderScene::Of(t.ctx);
    Target target;
    Camera3d* camera3d = nullptr;
};

const std::set<std::string> kShadowCameras{"ShadowMapCamera0", "ShadowMapCamera1", "ShadowMapCamera2",
                                           "ScreenShadowMapCamera"};

TEST(BattleRendering, TheBetterQualitiesHaveTheForwardRendererAndShadowsLowNeither) {
    struct Case {
        int32_t level;
        BattleRenderPasses passes;
    };
    // Levels outside the range take the nearest end: -1 gives the same passes as 0, and 9 the same
    // as 2.
    for (const Case& c : {Case{0, {true, true}}, Case{1, {true, true}}, Case{2, {false, false}},
                          Case{-1, {true, true}}, Case{9, {false, false}}})
        EXPECT_EQ(RenderPassesForQuality(c.level), c.passes) << "level " << c.level;
}

TEST(BattleRendering, AtBestTheBattleCameraDrawsThroughForwardAndShadowCameras) {
    BattleWorld w(0);
    w.t.ctx.Loop().RunFrames(2, 1.0f / 30.0f);
    auto* forward = w.View().Object().GetComponent<Oradun::Render::CameraForwardRenderer>();
    ASSERT_NE(forward, nullptr);
    EXPECT_NE(forward->Pipeline(), nullptr);
    auto* data = w.View().Object().GetComponent<Oradun::Render::ForwardCameraData>();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->requiresOpaqueTexture);  // the refracting shields read it
    auto* shadows = w.View().Object().GetComponent<Oradun::Game::Shadows::CameraShadows>();
    ASSERT_NE(shadows, nullptr);
    ASSERT_NE(shadows->Controller(), nullptr);
    // The level's sun is the collector.
    EXPECT_EQ(shadows->defaultShadowCollector, FindSunCollector(w.scene));
    // Four shadow cameras plus the view make five; comparing whole sets also fails on an extra
    // enabled camera.
    std::set<std::string> expected = kShadowCameras;
    expected.insert(w.View().Object().Name());
    EXPECT_EQ(w.Cameras(), expected);
    // The opaque copy and the final blit of the forward renderer.
    EXPECT_GE(w.CallsInFrame(RenderCall::Blit), 2u);
}

TEST(BattleRendering, ChangingTheQualitySwitchesThePassesOffAndOnAgain) {
    BattleWorld w(1);
    w.t.ctx.Loop().RunFrames(2, 1.0f / 30.0f);
    ASSERT_EQ(w.Cameras().size(), kShadowCameras.size() + 1);
    // Taken while the shadows are on; the count includes the fixture's own 64 by 64 target, which
    // stays, so only a drop is expected later.
    const size_t livePooled = w.device.LiveTargets();

    w.SetQuality(2);
    // Checked before another frame runs: applying the setting alone must disable the shadow
    // cameras.
    EXPECT_EQ(w.Cameras(), std::set<std::string>{w.View().Object().Name()});
    // The component stays on the camera and only its pipeline goes, which is why it can be
    // dereferenced here.
    EXPECT_EQ(w.View().Object().GetComponent<Oradun::Render::CameraForwardRenderer>()->Pipeline(), nullptr);
    // This also runs the frame after which the two target counts below are read.
    EXPECT_EQ(w.CallsInFrame(RenderCall::Blit), 0u);  // the engine's own passes straight into the target
    EXPECT_EQ(w.rs.TemporaryTargets().InUse(), 0);
    EXPECT_LT(w.device.LiveTargets(), livePooled);  // the shadow maps are gone

    w.SetQuality(1);
    w.t.ctx.Loop().RunFrames(1, 1.0f / 30.0f);
    EXPECT_EQ(w.Cameras().size(), kShadowCameras.size() + 1);
    EXPECT_NE(w.View().Object().GetComponent<Oradun::Render::CameraForwardRenderer>()->Pipeline(), nullptr);
    // Nothing made twice.
    EXPECT_EQ(w.View().Object().GetComponents<Oradun::Game::Shadows::CameraShadows>().size(), 1u);
    // A second renderer here would mean that switching back on added a component instead of
    // reusing the one left idle.
    EXPECT_EQ(w.View().Object().GetComponents<Oradun::Render::CameraForwardRenderer>().size(), 1u);
    EXPECT_GE(w.CallsInFrame(RenderCall::Blit), 2u);
}

TEST(BattleRendering, WithoutASunTheCameraHasTheForwardRendererButNoShadows) {
    Tests::TestClient client;
    auto& scene = client.engine.ctx.Module<Oradun::Engine::Scene>();
    Camera& cam = scene.CreateObject("Eye").AddComponent<Camera>();
    // Quality 0 asks for both passes, so the missing shadows can only come from the missing sun.
    // No frame is run; the components are there as soon as the call returns.
    ApplyBattleRendering(cam, 0, FindSunCollector(scene));
    EXPECT_NE(cam.Object().GetComponent<Oradun::Render::CameraForwardRenderer>(), nullptr);
    EXPECT_EQ(cam.Object().GetComponent<Oradun::Game::Shadows::CameraShadows>(), nullptr);
}

}  // namespace
