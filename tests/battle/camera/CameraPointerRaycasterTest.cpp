// The UI's 3D pointer hook through the battle camera: the object of the
// collider under a screen point, none beside it, none once the camera is gone.
#include <gtest/gtest.h>

#include "battle/camera/CameraPointerRaycaster.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/Camera.h"
#include "engine/render/RecordingRenderDevice.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/support/engine/TestContext.h"

namespace {

using namespace Oradun::Engine;

TEST(CameraPointerRaycaster, HitsTheColliderUnderThePointThroughTheCamera) {
    Render::RecordingRenderDevice device;
    device.SetDefaultFramebufferSize(200, 100);
    RcTest::TestContext t;
    Render::RenderScene& rs = Render::RenderScene::Of(t.ctx);
    rs.SetDevice(&device);
    Scene& scene = t.ctx.Module<Scene>();
    // The camera at the origin looks along +z; a 2 m box 10 m ahead, to the
    // right of the centre line.
    SceneObject& camObject = scene.CreateObject("Cam");
    Render::Camera& cam = camObject.AddComponent<Render::Camera>();
    cam.fieldOfView = 90.0f;
    SceneObject& box = scene.CreateObject("Box");
    box.GetTransform().SetPosition({4, 0, 10});
    box.AddComponent<Oradun::Physics::BoxCollider>().SetSize({2, 2, 2});
    t.ctx.Module<Oradun::Physics::PhysicsScene>().SyncTransforms();

    Battle::CameraPointerRaycaster raycaster(t.ctx, camObject.Handle());
    // The screen point of a spot on the box's near face.
    const Vector3 onBox = cam.WorldToScreenPoint({4, 0, 9});
    auto hit = raycaster.Raycast({onBox.x, onBox.y});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(*hit, box.Handle());
    EXPECT_FALSE(raycaster.Raycast({100, 50}).has_value());  // the centre line passes left of it
    EXPECT_FALSE(raycaster.Raycast({10, 90}).has_value());

    scene.Destroy(camObject);
    t.ctx.Loop().Step(0.02f);
    EXPECT_FALSE(raycaster.Raycast({onBox.x, onBox.y}).has_value());
    rs.SetDevice(nullptr);
}

}  // namespace
