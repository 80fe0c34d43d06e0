// The first-person view: it draws its own shots (trigger, sound, a muzzle
// flash that goes after 0.02 s, casings placed and later detached), its aim
// mode, and the skin preview's material; the charged cannon's glow.
#include <gtest/gtest.h>

#include "battle/weapons/ModuleViews.h"
#include "battle/weapons/WeaponFPSView.h"
#include "client/game/BaseWeapon.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorControllerReader.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/battle/weapons/WeaponWorld.h"

using namespace RcBattleWeaponsTest;
using namespace LevelObjects;
using Oradun::Engine::Vector3;
using Oradun::Engine::Render::Renderer;

namespace {

// Each test here builds a fresh WeaponWorld, and the two view tests mount the same kFps view in it
// and cast it to WeaponFPSView. They then fill in the view's public fields by hand, call it
// directly, and read back renderers, camera, sounds and animator. What a call does at once is
// checked before w.Step(); what needs time is checked after it. The skin test uses no mount and
// instantiates its own template. TestMaterial gives renderers a material with one shader made from
// an empty source, enough to hold textures and colours.
std::shared_ptr<Oradun::Engine::Render::Material> TestMaterial() {
    return std::make_shared<Oradun::Engine::Render::Material>(
        std::vector<std::shared_ptr<Oradun::Engine::Render::Shader>>{
            std::make_shared<Oradun::Engine::Render::Shader>(Oradun::Engine::Render::ShaderSource{})},
        "test");
}

// The fields refer to children by name: Eject is where casings appear and Gun is the part that
// aiming moves. Casing is a separate template that a test registers itself. No field names Side or
// Sight, so the tests look them up and assign them. The casing delay of 0.1 s is shorter than one
// frame of 1/8 s.
constexpr const char* kFps = R"("components": [{"type": "WeaponFPSView", "fields": {
        "m_casingSpawnPoints": "Eject", "m_casingPrefab": "Casing", "m_casingDelay": 0.1,
        "m_weaponView": "Gun", "m_aimOffset": [0, -0.1, 0.2], "m_aimCameraFov": 40}},
        {"type": "AnimatorComponent"}],
    "children": [{"name": "Gun", "position": [0.1, 0, 0]}, {"name": "Eject", "position": [0.2, 0, 0]},
                 {"name": "Side", "components": [{"type": "MeshRenderer"}]},
                 {"name": "Sight", "components": [{"type": "MeshRenderer"}]}])";

TEST(WeaponFPSViewTest, AShotTriggersSoundsFlashesForAMomentAndDropsCasingsThatLaterDetach) {
    WeaponWorld w({{0, kFps}});
    // Registered before the mount is made, since m_casingPrefab refers to this template by name.
    w.Template(R"({"name": "Casing"})");
    auto& mount = w.Mount(0);
    auto* v = dynamic_cast<WeaponFPSView*>(mount.WeaponView());
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->SelfEffectControll());
    // kFps sets no bullet spawn point, and the view's own transform stands in for it.
    EXPECT_EQ(v->BulletSpawnPoint(), &v->GetTransform());
    // The controller has one state and no transitions, so nothing consumes the Shoot trigger and
    // it can still be read as set after the shot.
    v->m_animator->SetController(Oradun::Engine::AnimatorControllerReader::Read(R"({
      "parameters": [{"name": "Shoot", "type": "Trigger"}, {"name": "Reload", "type": "Bool", "default": false},
                     {"name": "isAiming", "type": "Bool", "default": false}],
      "layers": [{"name": "Base", "weight": 1, "defaultState": "Idle", "states": [{"name": "Idle"}]}]})"));
    Oradun::Engine::AudioSystem audio(std::make_unique<Oradun::Engine::RecordingAudioBackend>());
    Oradun::Engine::AudioSource shot(audio), reload(audio);
    // The clips last a second and no frame passes before the checks, so a source that has gone
    // quiet was stopped by the view and did not run out.
    for (auto* s : {&shot, &reload}) s->SetClip(Oradun::Engine::AudioClip::Create("s", 44100, 1, 44100));
    v->m_shootSource = &shot;
    v->m_reloadSource = &reload;
    auto* side = v->GetTransform().Find("Side")->Object().GetComponent<Renderer>();
    v->m_effectComponents.useMuzzleflash = true;
    v->m_effectComponents.sideMuzzle = side;
    // With a single sprite in the list, whichever way one is picked the texture must be 7.
    v->m_effectComponents.muzzleflashSideSprites = {7};
    side->SetSharedMaterial(TestMaterial());
    // Starts disabled, so that finding it enabled later proves the shot turned it on.
    side->SetEnabled(false);

    // The reload has to be running first, or the shot would have nothing to break off.
    v->OnReload(true);
    EXPECT_TRUE(reload.isPlaying());
    v->OnShoot({0, 0, 10});
    EXPECT_FALSE(reload.isPlaying()) << "a shot breaks the reload";
    EXPECT_FALSE(v->Anim()->GetBool(v->m_portReload));
    EXPECT_TRUE(v->Anim()->GetBool(v->m_portShoot));
    EXPECT_TRUE(shot.isPlaying());
    EXPECT_TRUE(side->Enabled());
    EXPECT_EQ(side->GetMaterial().GetTexture("_MainTex"), 7u);
    EXPECT_EQ(v->ShootlightColor, Oradun::Engine::Color{});
    // One frame of 0.125 s passes both the flash time of 0.02 s and the casing delay of 0.1 s, but
    // not the 0.5 s until the casing detaches.
    w.Step();
    EXPECT_FALSE(side->Enabled()) << "the flash is gone after 0.02 s";
    EXPECT_EQ(v->m_showMazzleTime, -1.0f);
    EXPECT_LT(v->ShootlightColor.r, 1.0f);
    // Found below the view, so at this point the casing is still its child and would move along
    // with it.
    Oradun::Engine::Transform* casing = v->GetTransform().Find("Casing");
    ASSERT_NE(casing, nullptr) << "after the casing delay";
    // This is the world position of Eject, at x 0.2.
    EXPECT_EQ(casing->Position(), Vector3(0.2f, 0, 0));
    // Four more frames of 0.125 s make up the 0.5 s. The casing is then unparented but not
    // destroyed, which is why the pointer can still be used.
    w.Step(4);
    EXPECT_EQ(casing->Parent(), nullptr) << "detached after 0.5 s";
}

TEST(WeaponFPSViewTest, AimSetsTheCameraTheOffsetAndTheSightUnlessAimIsHidden) {
    WeaponWorld w({{0, kFps}});
    w.Template(R"({"name": "Casing"})");
    auto& mount = w.Mount(0);
    auto* v = dynamic_cast<WeaponFPSView*>(mount.WeaponView());
    ASSERT_NE(v, nullptr);
    // The view remembers where Gun stood when it was loaded, before aiming moves it.
    EXPECT_EQ(v->m_initedWeaponViewPos, Vector3(0.1f, 0, 0));
    auto* sight = v->GetTransform().Find("Sight")->Object().GetComponent<Renderer>();
    sight->SetSharedMaterial(TestMaterial());
    v->m_aimingRenderers = {sight};
    auto& camera = w.scene.CreateObject("Camera").AddComponent<Oradun::Engine::Render::Camera>();
    // While aim is hidden, a request to aim leaves the mode off and the camera at 60, the value
    // passed in, not the view's own 40.
    v->SetAimHide(true);
    v->OnAim(true, &camera, 60.0f);
    EXPECT_FALSE(v->m_inAimMode);
    EXPECT_EQ(camera.fieldOfView, 60.0f);
    v->SetAimHide(false);
    v->OnAim(true, &camera, 60.0f);
    EXPECT_TRUE(v->m_inAimMode);
    EXPECT_EQ(camera.fieldOfView, 40.0f);
    // The aim offset replaces the local position and is not added to it: x is 0, not the 0.1 that
    // Gun started with.
    EXPECT_EQ(v->m_weaponView->LocalPosition(), Vector3(0, -0.1f, 0.2f));
    EXPECT_EQ(sight->GetMaterial().GetColor("_Aim"), (Oradun::Engine::Color{1, 1, 1, 1}));
    // Leaving aim gives the camera the field of view passed with the call, and the sight's _Aim
    // colour goes back to zero.
    v->OnAim(false, &camera, 60.0f);
    EXPECT_EQ(camera.fieldOfView, 60.0f);
    EXPECT_EQ(sight->GetMaterial().GetColor("_Aim"), (Oradun::Engine::Color{0, 0, 0, 0}));
}

TEST(WeaponSkinInfoViewTest, InitPutsTheMaterialOnEverySkinRenderer) {
    WeaponWorld w;
    // The comma-separated list resolves to the renderers of A and B. C has a renderer too but is
    // not listed, so it shows that Init keeps to the list.
    w.Template(
        R"({"name": "Skin", "components": [{"type": "WeaponSkinInfoView", "fields": {"m_skinComponents": "A,B"}}],
                   "children": [{"name": "A", "components": [{"type": "MeshRenderer"}]},
                                {"name": "B", "components": [{"type": "MeshRenderer"}]},
                                {"name": "C", "components": [{"type": "MeshRenderer"}]}]})");
    Oradun::Engine::SceneObject* skin = Oradun::Engine::Instantiate(w.scene, *w.store.LoadTemplate("Skin"));
    auto* info = skin->GetComponent<WeaponSkinInfoView>();
    ASSERT_EQ(info->m_skinComponents.size(), 2u);
    // The template does not set this field, so 30 is its default.
    EXPECT_EQ(info->m_cameraFov, 30.0f);
    // Must be set before Init, which hands out whatever m_material holds.
    info->m_material = TestMaterial();
    info->Init();
    // Compares pointers: the renderers share the one material and get no copies.
    for (Renderer* r : info->m_skinComponents) EXPECT_EQ(r->SharedMaterial(), info->m_material);
    EXPECT_NE(skin->GetTransform().Find("C")->Object().GetComponent<Renderer>()->SharedMaterial(),
              info->m_material);
}

}  // namespace
