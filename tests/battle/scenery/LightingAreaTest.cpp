#include <gtest/gtest.h>

#include "battle/scenery/LightingArea.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "tests/support/engine/TestContext.h"

using Battle::Scenery::LightingArea;
using Battle::Scenery::SceneLighting;
using Oradun::Engine::SceneObject;
using Oradun::Engine::Vector3;

namespace {

struct LightWorld {
    LightWorld() {
        lighting.ambientGround = grey;
        SceneObject& cam = scene.CreateObject("Camera");
        lighting.mainCamera = cam.Handle();
        camera = &cam.GetTransform();
        SceneObject& o = scene.CreateObject("Area");
        o.GetTransform().SetPosition({0, 0, 50});
        o.SetActive(false);
        area = &o.AddComponent<LightingArea>();
        area->m_fRadius = 10;
        area->m_color = red;
        area->m_fChangeTime = 2;
        o.SetActive(true);
    }
    // Steps of 1/20 s, as the fade's.
    void Run(double seconds) { t.ctx.Loop().RunFor(seconds, 0.05f); }
    // The camera looks along +z: its probe point is 25 ahead.
    void LookAt(float z) { camera->SetPosition({0, 0, z - LightingArea::kProbeDistance}); }
    Vector3 Ambient() const { return lighting.ambientGround; }

    RcTest::TestContext t;
    Oradun::Engine::Scene& scene = t.ctx.Module<Oradun::Engine::Scene>();
    SceneLighting& lighting = t.ctx.Module<SceneLighting>();
    Oradun::Engine::Transform* camera = nullptr;
    LightingArea* area = nullptr;
    const Vector3 grey{0.5f, 0.5f, 0.5f};
    const Vector3 red{1, 0, 0};
};

void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

TEST(LightingArea, LookingIntoTheAreaFadesToItsColourAndBackWhenLookingAway) {
    LightWorld w;
    w.LookAt(0);
    w.Run(1.5);
    EXPECT_FALSE(w.area->m_bActive);
    ExpectNear(w.Ambient(), w.grey, "outside: untouched");
    w.LookAt(45);  // 5 from the centre
    w.Run(1.1);
    EXPECT_TRUE(w.area->m_bActive);
    w.Run(2.5);
    ExpectNear(w.Ambient(), w.red, "faded in");
    w.LookAt(60);  // exactly on the radius counts as outside
    w.Run(1.1 + 2.5);
    EXPECT_FALSE(w.area->m_bActive);
    ExpectNear(w.Ambient(), w.grey, "faded back to the colour found at enable");
}

TEST(LightingArea, EnteringDuringTheFadeOutStopsItAndFadesOnFromTheColourReached) {
    LightWorld w;
    w.LookAt(50);
    w.Run(4.0);
    ExpectNear(w.Ambient(), w.red, "in");
    w.LookAt(0);
    // The checks run at 0.05 s past each second: the next one starts the
    // fade out; half way through it, look in again.
    w.Run(1.1);
    const Vector3 reached = w.Ambient();
    EXPECT_GT(reached.y, 0.05f);
    EXPECT_LT(reached.y, 0.45f);
    w.LookAt(50);
    w.Run(1.0);
    ASSERT_TRUE(w.area->m_bActive);
    // From here only the new fade runs: the colour only goes towards red.
    float last = w.Ambient().y;
    for (int i = 0; i < 20; ++i) {
        w.Run(0.05);
        EXPECT_LE(w.Ambient().y, last + 1e-6f) << "step " << i;
        last = w.Ambient().y;
    }
    w.Run(3.0);
    ExpectNear(w.Ambient(), w.red, "the new fade ends at the area's colour");
}

TEST(LightingArea, WithoutAMainCameraNothingChanges) {
    LightWorld w;
    w.lighting.mainCamera = {};
    w.LookAt(50);
    w.Run(3.0);
    EXPECT_FALSE(w.area->m_bActive);
    ExpectNear(w.Ambient(), w.grey, "no camera");
}

}  // namespace
