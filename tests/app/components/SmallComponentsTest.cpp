// The small scene components on the virtual clock: timed removal, the
// spinner's angle from its start time, the ray cast that ignores whole
// hierarchies (and gives their layers back, hit or miss), links opened only
// as http(s) through the injected opener, and the key, blink, drag threshold
// and particle helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/components/SmallComponents.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/input/EventSystem.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/engine/TestContext.h"
#include "tests/support/ui/UiDriver.h"

using namespace Oradun::Engine;

namespace {

class SmallComponentsTest : public ::testing::Test {
protected:
    void Step(int frames = 1, float dt = 0.1f) { ui.Step(frames, dt); }
    Scene& S() { return ui.GetScene(); }
    // An inactive object to configure before it wakes.
    SceneObject& Idle(const std::string& name, Transform* parent = nullptr) {
        SceneObject& o = S().CreateObject(name, parent);
        o.SetActive(false);
        return o;
    }

    RcTest::TestContext t;
    RcTest::UiDriver ui{t.ctx, 800, 600};
};

TEST_F(SmallComponentsTest, AutoRemoveWithZeroDestroysOnTheNextFrame) {
    SceneObject& o = Idle("Spark");
    const ObjectHandle h = o.Handle();
    o.AddComponent<AutoRemove>().m_time = 0.0f;
    SceneObject& later = Idle("Smoke");
    const ObjectHandle lh = later.Handle();
    later.AddComponent<AutoRemove>().m_time = 0.35f;
    o.SetActive(true);
    later.SetActive(true);
    Step();  // starts (in the frame's first fixed step, at 0.02 s): not in that frame
    EXPECT_TRUE(S().IsAlive(h));
    Step();
    EXPECT_FALSE(S().IsAlive(h));
    Step();  // 0.3 s: not yet 0.35 s after its start
    EXPECT_TRUE(S().IsAlive(lh));
    Step();
    EXPECT_FALSE(S().IsAlive(lh));
}

TEST_F(SmallComponentsTest, ConstRotationsAngleGrowsFromItsStartTimeAlsoWhileNotDrawn) {
    SceneObject& rotor = Idle("Rotor");
    rotor.GetTransform().SetLocalEulerAngles({0, 30, 0});
    auto& spin = rotor.AddComponent<ConstRotation>();
    spin.zangle = 90.0f;
    auto& mesh = rotor.AddComponent<Render::MeshRenderer>();
    SceneObject& twin = S().CreateObject("Twin");
    spin.m_synchObjects = {&twin.GetTransform()};
    rotor.SetActive(true);
    Step();
    const float start = spin.fOldTime;
    auto angleNow = [&] { return 90.0f * (t.ctx.Clock().Time() - start); };
    Step(5);
    const float held = angleNow();
    EXPECT_NEAR(rotor.GetTransform().LocalEulerAngles().z, held, 1e-3f);
    EXPECT_NEAR(rotor.GetTransform().LocalEulerAngles().y, 30.0f, 1e-3f);
    EXPECT_NEAR(twin.GetTransform().LocalEulerAngles().z, held, 1e-3f);
    // Not drawn for a second: it holds, then jumps to where it would be.
    mesh.SetEnabled(false);
    Step(10);
    EXPECT_NEAR(rotor.GetTransform().LocalEulerAngles().z, held, 1e-3f);
    mesh.SetEnabled(true);
    Step();
    EXPECT_NEAR(angleNow(), held + 90.0f * 1.1f, 1e-2f);
    EXPECT_NEAR(rotor.GetTransform().LocalEulerAngles().z, angleNow(), 1e-2f);
    EXPECT_NEAR(twin.GetTransform().LocalEulerAngles().z, angleNow(), 1e-2f);
}

class RaycastTest : public SmallComponentsTest {
protected:
    // A box at z with layer, and a child box 1 m behind it on childLayer.
    SceneObject& Wall(const std::string& name, float z, int layer, int childLayer) {
        SceneObject& o = S().CreateObject(name);
        o.GetTransform().SetPosition({0, 0, z});
        o.SetLayer(layer);
        o.AddComponent<Oradun::Physics::BoxCollider>();
        SceneObject& c = S().CreateObject(name + "Back", &o.GetTransform());
        c.GetTransform().SetLocalPosition({0, 0, 1});
        c.SetLayer(childLayer);
        c.AddComponent<Oradun::Physics::BoxCollider>();
        return o;
    }
    void SetUp() override { physics().SyncTransforms(); }
    Oradun::Physics::PhysicsScene& physics() { return t.ctx.Module<Oradun::Physics::PhysicsScene>(); }
};

TEST_F(RaycastTest, CastIgnoresWholeHierarchiesAndRestoresTheirLayersHitOrMiss) {
    SceneObject& near = Wall("Near", 5, 3, 4);
    SceneObject& far = Wall("Far", 10, 0, 6);
    physics().SyncTransforms();
    Oradun::Physics::RaycastHit hit;
    ASSERT_TRUE(Raycast::Cast(t.ctx, {0, 0, 0}, {0, 0, 20}, hit, nullptr));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

    // Near and its child are skipped: the hit is Far.
    ASSERT_TRUE(Raycast::Cast(t.ctx, {0, 0, 0}, {0, 0, 20}, hit, &near));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    EXPECT_EQ(near.Layer(), 3);
    EXPECT_EQ(near.GetTransform().GetChild(0)->Object().Layer(), 4);

    // Both skipped: a miss, and every layer is back.
    SceneObject* both[] = {&near, &far};
    EXPECT_FALSE(Raycast::Cast(t.ctx, {0, 0, 0}, {0, 0, 20}, hit, both));
    EXPECT_EQ(near.Layer(), 3);
    EXPECT_EQ(near.GetTransform().GetChild(0)->Object().Layer(), 4);
    EXPECT_EQ(far.Layer(), 0);
    EXPECT_EQ(far.GetTransform().GetChild(0)->Object().Layer(), 6);
    // The world has them back too: a plain cast hits Near again.
    ASSERT_TRUE(Raycast::Cast(t.ctx, {0, 0, 0}, {0, 0, 20}, hit, nullptr));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    // Only as far as the end point; no length, no hit.
    EXPECT_FALSE(Raycast::Cast(t.ctx, {0, 0, 0}, {0, 0, 3}, hit, nullptr));
    EXPECT_FALSE(Raycast::Cast(t.ctx, {0, 0, 0}, {0, 0, 0}, hit, nullptr));
}

TEST(UrlOpener, OnlyPlainHttpAndHttpsUrlsAreOpenable) {
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"https://example.org/app?id=1", true},
        {"HTTP://example.org", true},
        {"http://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n", false},
        {"https://example.org/\x7f", false},
        {"", false},
        {"ftp://example.org", false},
    };
    for (const Case& c : cases) EXPECT_EQ(UrlOpener::IsOpenable(c.url), c.ok) << c.url;
    EXPECT_FALSE(UrlOpener::IsOpenable("https://example.org/" + std::string(3000, 'a')));
}

TEST_F(SmallComponentsTest, OpenUrlButtonsHandTheirLinksToTheOpener) {
    auto& opener = t.ctx.Module<UrlOpener>();
    std::vector<std::string> opened;
    opener.SetOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    opener.m_rateUrl = "https://store.example/app";
    opener.m_makerUrl = "https://store.example/maker";
    const char* urls[] = {"rate", "zem", "everyplay", "https://example.org/news", "file:///etc/passwd"};
    std::vector<Button*> buttons;
    for (const char* u : urls) {
        SceneObject& o = Idle("Link" + std::to_string(buttons.size()));
        buttons.push_back(&o.AddComponent<Button>());
        o.AddComponent<OpenUrlBtn>().url = u;
        o.SetActive(true);
    }
    Step();
    for (Button* b : buttons) b->Press();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://store.example/app", "https://store.example/maker",
                                                "https://example.org/news"}));
    // The refused link says so once, without echoing it.
    EXPECT_EQ(t.log.Count(ELogType::Warning), 1u);
    EXPECT_TRUE(t.log.Contains("OpenUrlBtn Link4: the link was not opened"));
    EXPECT_FALSE(t.log.Contains("passwd"));
}

TEST_F(SmallComponentsTest, KeysBlinksSelectorsAndTheDragThreshold) {
    SceneObject& keyHost = Idle("Back");
    auto& key = keyHost.AddComponent<InputKeyHandler>();
    key.m_keyCode = KeyCode::Escape;
    int downs = 0;
    auto sub = key.m_onKeyDown.AddListener([&] { ++downs; });
    keyHost.SetActive(true);
    ui.GetInput().InjectKeyDown(KeyCode::Escape);
    Step(3);
    EXPECT_EQ(downs, 1);

    SceneObject& blinker = Idle("Blinker");
    SceneObject& content = S().CreateObject("Content", &blinker.GetTransform());
    auto& hide = blinker.AddComponent<AnimationHide>();
    hide.m_fTime = 0.25f;
    hide.m_content = &content.GetTransform();
    blinker.SetActive(true);
    std::vector<bool> shown;
    for (int i = 0; i < 8; ++i) {
        Step();
        shown.push_back(content.ActiveSelf());
    }
    // Started in the first fixed step of the 0.4 s frame (0.32 s): flips at
    // 0.57, 0.82 and 1.07 s, seen by the frames at 0.6, 0.9 and 1.1 s.
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false, false, false, true, true, false}));

    SceneObject& android = Idle("AndroidOnly");
    android.AddComponent<DefineSelector>().m_activeInAndroid = false;
    android.SetActive(true);
    EXPECT_FALSE(android.ActiveSelf());

    auto& es = t.ctx.Module<EventSystem>();
    es.pixelDragThreshold = 10;
    ui.GetInput().SetScreen({800, 600, 100.0f});
    Idle("Dpi100").AddComponent<DragTrash2DPI>().Object().SetActive(true);
    Step();
    EXPECT_EQ(es.pixelDragThreshold, 10);  // never lowered
    ui.GetInput().SetScreen({800, 600, 330.0f});
    Idle("Dpi330").AddComponent<DragTrash2DPI>().Object().SetActive(true);
    Step();
    EXPECT_EQ(es.pixelDragThreshold, 20);  // 330 x 10 / 160 = 20.6
}

TEST_F(SmallComponentsTest, DraggingOverTheRotatorTurnsItsTarget400DegreesPerScreenWidth) {
    SceneObject& canvas = S().CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<RectTransform>();
    SceneObject& pad = S().CreateObject("Pad", &canvas.GetTransform());
    pad.AddComponent<RectTransform>().SetSizeDelta({400, 300});
    pad.AddComponent<Image>();
    auto& drag = pad.AddComponent<DragRotator>();
    SceneObject& robot = S().CreateObject("Robot");
    robot.GetTransform().SetRotation(Quaternion::Euler(0, 20, 0));
    drag.m_rotateTarget = &robot.GetTransform();
    Step();
    ui.Down("Canvas/Pad");  // at the screen's centre, x 400 of 800
    EXPECT_TRUE(drag.m_bInGrag);
    ui.MoveTo({500, 300});  // an eighth of the width: -50 degrees
    EXPECT_NEAR(robot.GetTransform().EulerAngles().y, 330.0f, 1e-2f);
    ui.Up();
    EXPECT_FALSE(drag.m_bInGrag);
    ui.MoveTo({700, 300});
    EXPECT_NEAR(robot.GetTransform().EulerAngles().y, 330.0f, 1e-2f);
}

TEST_F(SmallComponentsTest, LateUpdateParticlesStepsEachSystemOncePerFrame) {
    SceneObject& host = Idle("Fx");
    auto& own = host.AddComponent<ParticleSystemComponent>();
    SceneObject& child = S().CreateObject("Sparks", &host.GetTransform());
    auto& inner = child.AddComponent<ParticleSystemComponent>();
    host.AddComponent<LateUpdateParticles>().m_autoPlay = true;
    host.SetActive(true);
    Step(4);
    for (ParticleSystemComponent* p : {&own, &inner}) {
        EXPECT_TRUE(p->System().isPlaying());
        // Played in the first frame and stepped by it: 0.4 s, not twice that.
        EXPECT_NEAR(p->System().time(), 0.4f, 1e-4f);
    }
}

}  // namespace
