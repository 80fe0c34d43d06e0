// The reticle is the battle camera's aim point: the camera's ray goes
// through the reticle node wherever it sits and hits what lies under it; the
// hit marker's short life. The weapon slots on a real controller: no fill
// for a short cooldown, the cooldown fill after a shot, the reload fill with
// the slot dimmed, the press that fires once, a passive weapon's slot; the
// ammunition label's cases and the health label's size markup.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "battle/camera/Camera3d.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderScene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "screens/battle/BattleRules.h"
#include "screens/battle/BattleUi.h"
#include "screens/battle/Reticle.h"
#include "screens/battle/WeaponSlots.h"
#include "tests/support/battle/ControllerWorld.h"
#include "tests/support/services/TestClient.h"
#include "tests/support/ui/UiDriver.h"

using namespace Oradun::Engine;
using UI::LocalPlayerWeaponSlot;

namespace RcTest {
namespace {

// The pivot is the centre here, so the position is the node's middle, measured from the parent's
// corner at {0, 0}.
RectTransform& Node(Scene& scene, const std::string& name, Transform* parent, Vector2 at, Vector2 size) {
    SceneObject& o = scene.CreateObject(name, parent);
    auto& rt = o.AddComponent<RectTransform>();
    rt.SetAnchors({0, 0}, {0, 0});
    rt.SetPivot({0.5f, 0.5f});
    rt.SetAnchoredPosition(at);
    rt.SetSizeDelta(size);
    return rt;
}

SceneObject& MakeCanvas(Scene& scene) {
    SceneObject& c = scene.CreateObject("Canvas");
    c.AddComponent<Canvas>();
    c.AddComponent<RectTransform>();
    return c;
}

// The least a camera needs to follow: a body to look at, an offset above and behind it, and a
// state that is idle and alive. The test sets body before the camera's Init.
class Target : public LevelObjects::ICameraTarget {
public:
    Vector3 CameraOffset() const override { return {0.0f, 14.5f, -13.0f}; }
    Transform* CameraBody() const override { return body; }
    bool TargetIdle() const override { return true; }
    bool TargetDead() const override { return false; }
    Transform* body = nullptr;
};

TEST(Reticle, TheCameraRayGoesThroughTheReticleAndHitsWhatIsUnderIt) {
    Tests::TestClient client;
    auto& ctx = client.engine.ctx;
    Scene& scene = ctx.Module<Scene>();
    UiDriver ui{ctx, 1280, 720};
    // The same size as the UI driver's, so positions on the canvas and points projected by the
    // camera are in the same pixels.
    Render::RenderScene::Of(ctx).SetScreenSize(1280, 720);
    auto& player = scene.CreateObject("Player");
    auto& body = scene.CreateObject("Body", &player.GetTransform());
    player.GetTransform().SetPosition({30, 0, 20});
    Target target;
    target.body = &body.GetTransform();
    auto& camera = player.AddComponent<LevelObjects::Camera3d>();
    camera.Player = &target;
    camera.Init();
    // Lets the camera come to rest first. The block is placed from the camera's pose, so a camera
    // still moving would leave it at another point of the screen.
    ui.Step(30);

    SceneObject& canvas = MakeCanvas(scene);
    RectTransform& reticleNode = Node(scene, "Reticle", &canvas.GetTransform(), {640, 360}, {40, 40});
    auto& reticle = reticleNode.Object().AddComponent<UI::Battle::Reticle>();
    RectTransform& hit = Node(scene, "HitDetect", &reticleNode.GetTransform(), {0, 0}, {10, 10});
    hit.Object().SetActive(false);
    reticle.m_hitDetect = &hit.Object();

    // A block right of and below the view's centre.
    Transform& cam = *camera.CameraTransform();
    // 8 to the side and 3 down put the block about 8.5 from the ray through the centre, far more
    // than its own extent.
    const Vector3 at = cam.Position() + cam.Forward() * 40.0f + cam.Right() * 8.0f - cam.Up() * 3.0f;
    auto& block = scene.CreateObject("Block");
    block.GetTransform().SetPosition(at);
    block.AddComponent<Oradun::Physics::BoxCollider>().SetSize({2, 2, 2});
    auto& physics = ctx.Module<Oradun::Physics::PhysicsScene>();
    // Brings the block's position into the physics world, which the ray is cast against.
    physics.SyncTransforms();
    auto rayHits = [&] {
        auto ray = camera.GetReticleRay();
        EXPECT_TRUE(ray);
        auto h = ray ? physics.World().Raycast(ray->origin, ray->direction, 1000.0f, ~0u) : std::nullopt;
        // The cube's sides are 2 long, so its corners lie about 1.73 from its middle: a hit within
        // 2 of that point is a hit on the block. No hit at all counts as a miss.
        return h && (h->point - at).Magnitude() < 2.0f;
    };

    ui.Step();
    // The reticle publishes its screen point here each frame and the camera reads it for its ray.
    // It is optional, and empty while there is no reticle.
    ASSERT_TRUE(ctx.Module<LevelObjects::ActiveCameras>().reticle);
    EXPECT_FALSE(rayHits()) << "through the centre the ray passes the block";
    const Vector3 screen = camera.m_camera->WorldToScreenPoint(at);
    // The node is anchored to the canvas corner, so the projected pixel can be used as its
    // position. The frame after it publishes the new point before the ray is asked for.
    reticleNode.SetAnchoredPosition({screen.x, screen.y});
    ui.Step();
    const Vector2 published = *ctx.Module<LevelObjects::ActiveCameras>().reticle;
    EXPECT_NEAR(published.x, screen.x, 0.5f);
    EXPECT_NEAR(published.y, screen.y, 0.5f);
    EXPECT_TRUE(rayHits()) << "the ray goes through the reticle";

    // The hit marker lives 0.2 s after a hit.
    reticle.OnDamageToTarget();
    EXPECT_TRUE(hit.Object().ActiveSelf());
    // 0.125 s is within the marker's life and 0.25 s is past it.
    ui.Step(1, 0.125f);
    EXPECT_TRUE(hit.Object().ActiveSelf());
    ui.Step(1, 0.125f);
    EXPECT_FALSE(hit.Object().ActiveSelf());

    // Gone with its node: the camera aims through the centre again.
    scene.Destroy(reticleNode.Object());
    ui.Step();
    EXPECT_FALSE(ctx.Module<LevelObjects::ActiveCameras>().reticle);
}

using RcWeaponsTest::ControllerWorld;
namespace SD = MMO::DbProxy::StaticData;

constexpr int32_t kSlowGun = 900190;  // cooldown 2 s, reload 2 s, clip 30

// One weapon slot on a canvas, wired by hand to a button, a group, a cooldown image and an
// ammunition text, over a world that makes real weapon controllers. A test creates a controller,
// gives it to the slot and steps the UI.
struct SlotWorld {
    SlotWorld() {
        auto& db = MMO::DbProxy::StaticDb::Instance();
        // A copy of the ray weapon's row, so the shared original keeps its values. Only the id and
        // the cooldown change; reload time and clip size are the original's. The row must be in
        // the database before a controller for it is made.
        auto row = std::make_shared<SD::weapon>(*db.weapon->At(RcWeaponsTest::kRay));
        row->id = Zoz2Od::MakeInt(kSlowGun);
        row->cooldown = Zoz2Od::MakeFloat(2.0f);
        db.weapon->Set(kSlowGun, row);
        Scene& scene = f.w.scene;
        SceneObject& canvas = MakeCanvas(scene);
        RectTransform& node = Node(scene, "Slot", &canvas.GetTransform(), {1100, 100}, {80, 80});
        node.Object().AddComponent<Image>();
        button = &node.Object().AddComponent<Button>();
        slot = &node.Object().AddComponent<LocalPlayerWeaponSlot>();
        group = &node.Object().AddComponent<CanvasGroup>();
        slot->m_canvasGroup = group;
        slot->m_cooldown =
            &Node(scene, "Cooldown", &node.GetTransform(), {0, 0}, {80, 80}).Object().AddComponent<Image>();
        slot->m_bulletsCount =
            &Node(scene, "Ammo", &node.GetTransform(), {0, -30}, {80, 20}).Object().AddComponent<Text>();
        button->onClick.AddListener([this] { slot->OnActivate(); }).Detach();
    }
    float Fill() const { return slot->m_cooldown->fillAmount(); }

    // Declared before the UI driver, which takes its context from it.
    ControllerWorld f;
    UiDriver ui{f.w.t.ctx};
    LocalPlayerWeaponSlot* slot = nullptr;
    CanvasGroup* group = nullptr;
    Button* button = nullptr;
};

TEST(WeaponSlot, CooldownFillAfterAShotAndReloadDimming) {
    SlotWorld s;
    auto* c = s.f.Controller(kSlowGun, ControllerWorld::Ray());
    c->SetRayTargetPoint({0, 50, 1}, false);
    // Binds the slot to the controller; from here on each frame reads the weapon's state from it.
    s.slot->OnSuccessLoadController(c);
    s.ui.Step(1, 0.125f);
    EXPECT_EQ(s.group->alpha, 1.0f);
    EXPECT_TRUE(s.group->interactable);
    EXPECT_EQ(s.Fill(), 0.0f) << "no shot yet: no cooldown left";
    EXPECT_EQ(s.slot->m_bulletsCount->text(), "30/0");

    // The press fires once; the fill then runs down over the 2 s cooldown.
    s.ui.Click("Canvas/Slot");
    EXPECT_EQ(s.f.Attacks().size(), 1u);
    // The reference time is read from the world's clock, so the expected fill follows the time
    // that passed: after 0.125 s it is 1 - 0.125 / 2 = 0.9375, after 1.125 s it is 0.4375.
    const float shotAt = s.f.Now();
    s.ui.Step(1, 0.125f);
    EXPECT_NEAR(s.Fill(), 1.0f - (s.f.Now() - shotAt) / 2.0f, 1e-3f);
    EXPECT_GT(s.Fill(), 0.9f);
    s.ui.Step(8, 0.125f);
    EXPECT_NEAR(s.Fill(), 1.0f - (s.f.Now() - shotAt) / 2.0f, 1e-3f);
    s.ui.Step(16, 0.125f);
    EXPECT_EQ(s.Fill(), 0.0f);

    // Reloading: the reload fill overrides, the slot is dimmed.
    s.f.weapons.back()->ChangeState(RcWeaponsTest::EWeaponState::RELOAD, 0, 30);
    const float reloadAt = s.f.Now();
    s.ui.Step(1, 0.125f);
    EXPECT_EQ(s.group->alpha, LocalPlayerWeaponSlot::kDimmedAlpha);
    EXPECT_EQ(s.slot->m_bulletsCount->text(), "0/30");
    // Eight steps of reloading make 1 s of 2, so the fill is at one half.
    s.ui.Step(7, 0.125f);
    EXPECT_NEAR(s.Fill(), 1.0f - (s.f.Now() - reloadAt) / 2.0f, 1e-3f);
    s.f.weapons.back()->ChangeState(RcWeaponsTest::EWeaponState::IDLE, 30, 0);
    s.ui.Step(1, 0.125f);
    EXPECT_EQ(s.group->alpha, 1.0f);

    // Switched off on the scene: dimmed and the controller disabled.
    s.slot->m_isEnable = false;
    s.ui.Step(1, 0.125f);
    EXPECT_EQ(s.group->alpha, LocalPlayerWeaponSlot::kDimmedAlpha);
    EXPECT_FALSE(c->IsEnable);
}

TEST(WeaponSlot, AShortCooldownShowsNoFillAndAPassiveWeaponIsNotPressed) {
    SlotWorld s;
    auto* c = s.f.Controller(RcWeaponsTest::kRay, ControllerWorld::Ray());  // cooldown 0.5 s
    c->SetRayTargetPoint({0, 50, 1}, false);
    s.slot->OnSuccessLoadController(c);
    s.ui.Step(1, 0.125f);
    s.ui.Click("Canvas/Slot");
    EXPECT_EQ(s.f.Attacks().size(), 1u);
    s.ui.Step(1, 0.125f);
    // A cooldown of 0.5 s lies on the limit and still counts as short, although the shot above did
    // fire.
    EXPECT_EQ(s.Fill(), 0.0f);

    auto* passive = s.f.Controller(RcWeaponsTest::kPassive, ControllerWorld::Ray(), nullptr, 2);
    s.slot->OnSuccessLoadController(passive);
    // Checked without a frame in between: binding a passive weapon alone makes the slot deaf to
    // presses, yet it is not dimmed.
    EXPECT_FALSE(s.group->interactable);
    EXPECT_EQ(s.group->alpha, 1.0f);
}

TEST(WeaponSlot, AmmunitionAndHealthLabels) {
    struct Case {
        int32_t c, s;
        bool consumable;
        int32_t clip;
        const char* text;
    } cases[] = {{-1, 5, false, 30, ""},       {3, 2, true, 30, "5"},        {7, 20, false, 1, "7"},
                 {12, -1, false, 30, "12/30"}, {12, 40, false, 30, "12/40"}, {0, 0, true, 1, "0"}};
    for (const auto& k : cases)
        EXPECT_EQ(LocalPlayerWeaponSlot::AmmoLabel(k.c, k.s, k.consumable, k.clip), k.text)
            << k.c << "/" << k.s;
    EXPECT_EQ(UI::LocalPlayerHpBar::Label(250, 300), "250<size=14> / 300</size>");
    // Health below zero is shown as 0.
    EXPECT_EQ(UI::LocalPlayerHpBar::Label(-5, 300), "0<size=14> / 300</size>");
}

// The slot's look as a pure function of one frame's input, checked without a scene. Fills are what
// remains: a cooldown at 0.25 gives 0.75, a reload at 0.75 gives 0.25.
TEST(WeaponSlot, FrameTable) {
    using In = LocalPlayerWeaponSlot::FrameInput;
    struct Case {
        In in;
        float alpha;
        // Empty means that the frame sets no fill and leaves the image to its other writer; zero
        // is a fill that is set.
        std::optional<float> fill;
    } cases[] = {
        {In{true, 2.0f, 0.25f, false, 1.0f, false, true}, 1.0f, 0.75f},
        {In{true, 0.5f, 0.25f, false, 1.0f, false, true}, 1.0f, 0.0f},         // 0.5 s or less: no fill
        {In{false, 2.0f, 0.25f, true, 0.75f, false, true}, 0.5f, 0.25f},       // reload overrides
        {In{true, 2.0f, 0.25f, false, 1.0f, true, true}, 1.0f, std::nullopt},  // armour: the storage's
        {In{true, 2.0f, 0.25f, true, 0.5f, true, true}, 1.0f, 0.5f},
        {In{true, 2.0f, 1.0f, false, 1.0f, false, false}, 0.5f, 0.0f},  // switched off
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto out = LocalPlayerWeaponSlot::ComputeFrame(cases[i].in);
        EXPECT_EQ(out.alpha, cases[i].alpha) << i;
        // Stops the test when one side is empty, since both optionals are read below.
        ASSERT_EQ(out.fill.has_value(), cases[i].fill.has_value()) << i;
        if (out.fill) {
            EXPECT_NEAR(*out.fill, *cases[i].fill, 1e-6f) << i;
        }
    }
}

}  // namespace
}  // namespace RcTest
