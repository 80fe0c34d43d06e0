#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/achievements/Manager.h"
#include "battle/camera/Joystick.h"
#include "battle/player/Player.h"
#include "battle/tiles/TileLevel.h"
#include "battle/tiles/TileLevelFile.h"
#include "battle/views/HatView.h"
#include "engine/core/EngineContext.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/Material.h"
#include "engine/render/RenderScene.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/services/ClientServices.h"
#include "model/operations/catalog/GameServerOperations.h"
#include "tests/support/battle/ViewWorld.h"
#include "tests/support/game/ItemViews.h"
#include "tests/support/services/TempFolder.h"

using namespace LevelObjects;
using MMO::Common::Events::EItemStates;
using Oradun::Engine::Vector3;
namespace Op = MMO::Common::Operations;

namespace {

constexpr float kFrame = 1.0f / 32.0f;
constexpr float kPi = std::numbers::pi_v<float>;

constexpr const char* kYard =
    "name Yard\n"
    "row # # # # # #\n"
    "row # . . . . #\n"
    "row # . . . . #\n"
    "row # # # # # #\n";

// The own avatar's template carries the local player's view on a character
// controller; the battle-mode view is there before the avatar comes.
struct PlayerWorld {
    PlayerWorld() {
        // The window's driver starts each frame's input; here a hook does.
        inputHook = v.w.t.ctx.Loop().AddPhaseHook(Oradun::Engine::EFramePhase::Input,
                                                  [this] { Keys().Update(v.w.t.ctx.Clock().DeltaTime()); });
        Battle::LoadTileLevel(v.w.scene, Battle::ParseTileLevel(kYard, "test"));
        rules = &v.w.scene.CreateObject("Rules").AddComponent<RcTest::StandInRules>();
        v.Frame();
        spawns = 0, deaths = 0;
        spawnSub = v.w.game.OnLocalPlayerSpawn.AddListener([this] { ++spawns; });
        deathSub = v.w.game.OnLocalPlayerDeath.AddListener([this] { ++deaths; });
        v.w.OwnAvatar({30.0f, 0.05f, 20.0f});
        own = v.Avatar(10);
        own->InitEquip(v.Equipment());
        Run(0.25);
        auto* obj = v.w.ObjectOf(*own);
        if (!obj) throw std::runtime_error("no player object");
        player = obj->GetComponent<Player>();
        if (!player) throw std::runtime_error("no player view");
        if (!player->View()) throw std::runtime_error("no robot visual");
        player->MoveSpeed = 5.0f;
        player->View()->m_bodyRotationSpeed = 180.0f;
        v.w.peer().sent.clear();
    }

    void Run(double seconds) {
        Oradun::Engine::CurrentContextScope scope(v.w.t.ctx);
        v.w.t.ctx.Loop().RunFor(seconds, kFrame);
    }
    Vector3 Pos() { return player->GetTransform().Position(); }
    std::vector<Op::Move::Request> Moves() {
        std::vector<Op::Move::Request> out;
        for (const auto& s : v.w.peer().sent)
            if (s.code == uint8_t(Op::EType::Move))
                out.push_back(*MMO::Common::OperationData::From<Op::Move::Request>(s.body, 0));
        return out;
    }
    StickValue Value(const char* name) {
        Oradun::Engine::CurrentContextScope scope(v.w.t.ctx);
        return Joystick::GetValue(name);
    }
    void SetValue(const char* name, StickValue value) {
        Oradun::Engine::CurrentContextScope scope(v.w.t.ctx);
        Joystick::SetValue(name, value);
    }
    Oradun::Engine::Input& Keys() { return v.w.t.ctx.Module<Oradun::Engine::Input>(); }

    RcBattleViewsTest::ViewWorld v{"0:1,1:1",
                                   [](Oradun::Engine::ComponentRegistry& types) {
                                       Player::Register(types);
                                       Oradun::Physics::RegisterPhysicsComponents(types);
                                   },
                                   R"([{"type": "CharacterController"}, {"type": "Player"}])"};
    RcTest::StandInRules* rules = nullptr;
    std::shared_ptr<MMO::Client::Vantor::AvatarItem> own;
    Player* player = nullptr;
    int spawns = 0, deaths = 0;
    Oradun::Engine::Subscription spawnSub, deathSub, inputHook;
};

// The view registers as the local player and makes the battle camera with
// its visual (looking east, the avatar's heading); the W key walks the
// robot where the camera looks at the state graph's speed factor, the move
// stick to the camera's right turns it south, and moves and looks go out.
TEST(Player, InputMovesTheRobot) {
    PlayerWorld w;
    ASSERT_NE(w.player, nullptr);
    EXPECT_EQ(w.rules->LocalPlayer(), w.player);
    ASSERT_NE(Player::ActiveCamera3D(w.v.w.t.ctx), nullptr);
    EXPECT_NE(Player::ActiveCamera(w.v.w.t.ctx), nullptr);
    EXPECT_EQ(w.player->m_camera, Player::ActiveCamera3D(w.v.w.t.ctx));
    EXPECT_EQ(&w.player->m_movement, w.player->MovementCtrl());
    EXPECT_NEAR(w.player->m_camera->CameraTransform()->EulerAngles().y, 90.0f, 0.01f);

    const Vector3 start = w.Pos();
    w.Keys().InjectKeyDown(Oradun::Engine::KeyCode::W);
    w.Run(1.0);
    EXPECT_FLOAT_EQ(w.player->m_movement.RequestedMove(), 0.5f);  // "SpeedMult_f" of the graph
    EXPECT_NEAR(w.player->m_movement.RequestedRotate(), kPi / 2.0f, 1e-3f);
    EXPECT_GT(w.Pos().x - start.x, 1.5f);
    EXPECT_NEAR(w.Pos().z, start.z, 0.01f);
    auto moves = w.Moves();
    ASSERT_GE(moves.size(), 7u);
    EXPECT_NEAR(moves.back().m_roll, 90.0f, 0.1f);
    w.Keys().InjectKeyUp(Oradun::Engine::KeyCode::W);
    w.Run(0.5);
    EXPECT_EQ(w.player->m_movement.RequestedMove(), 0.0f);

    w.SetValue("move", {1.0f, 0.0f, 0.0f, 0.0f});
    const Vector3 before = w.Pos();
    w.Run(2.0);
    EXPECT_NEAR(std::fabs(w.player->m_movement.RequestedRotate()), kPi, 1e-3f);
    EXPECT_LT(w.Pos().z - before.z, -1.0f);
    EXPECT_NEAR(std::fabs(w.Moves().back().m_roll), 180.0f, 0.1f);
    bool looked = false;
    for (const auto& s : w.v.w.peer().sent) looked |= s.code == uint8_t(Op::EType::LookToPoint);
    EXPECT_TRUE(looked);
}

// The HUD's jump and sprint values are read once and cleared: the robot
// jumps (reported once) and sprints for that frame, and both read zero
// after it.
TEST(Player, JumpSprintAndFireHook) {
    PlayerWorld w;
    w.SetValue("jump", {1, 1, 1, 1});
    w.SetValue("sprint", {1, 1, 1, 1});
    w.Run(kFrame);
    EXPECT_EQ(w.Value("jump"), StickValue{});
    EXPECT_EQ(w.Value("sprint"), StickValue{});
    EXPECT_TRUE(w.player->m_movement.InSprint);
    w.Run(kFrame);
    EXPECT_FALSE(w.player->m_movement.InSprint) << "released";
    int jumps = 0;
    for (const auto& s : w.v.w.peer().sent) jumps += s.code == uint8_t(Op::EType::Cl2Sv_Jump);
    EXPECT_EQ(jumps, 1);
}

// Held desktop keys: space lifts the robot off the ground on its character
// controller (one jump per landing), left shift walks it 1.5 times as fast
// and flags its move reports.
TEST(Player, HeldKeysJumpAndSprint) {
    using Oradun::Engine::KeyCode;
    PlayerWorld w;
    // The server takes every move (the link stays sound however long this runs).
    auto& net = w.v.w.net();
    auto ack = w.v.w.t.ctx.Loop().AddPhaseHook(Oradun::Engine::EFramePhase::Update, [&net] {
        net.LostMoveFrame = 0;
        net.MoveSuccessTime = net.GameTime();
    });
    auto* controller = w.player->Object().GetComponent<Oradun::Physics::CharacterController>();
    w.Run(0.25);
    ASSERT_TRUE(controller->IsGrounded());
    const float ground = w.Pos().y;
    w.Keys().InjectKeyDown(KeyCode::Space);
    float top = ground;
    bool left = false;
    for (int i = 0; i < 8; ++i) {
        w.Run(kFrame);
        top = std::max(top, w.Pos().y);
        left |= !controller->IsGrounded();
    }
    EXPECT_TRUE(left);
    EXPECT_GT(top - ground, 1.0f);
    w.Keys().InjectKeyUp(KeyCode::Space);
    w.Run(3.0);
    EXPECT_TRUE(controller->IsGrounded());
    int jumps = 0;
    for (const auto& s : w.v.w.peer().sent) jumps += s.code == uint8_t(Op::EType::Cl2Sv_Jump);
    EXPECT_GE(jumps, 1);
    EXPECT_LE(jumps, 2) << "only from the ground";

    w.Keys().InjectKeyDown(KeyCode::W);
    w.Run(1.0);  // past the start's ramp
    float x = w.Pos().x;
    w.Run(1.0);
    const float walked = w.Pos().x - x;
    w.Keys().InjectKeyDown(KeyCode::LeftShift);
    w.v.w.peer().sent.clear();
    x = w.Pos().x;
    w.Run(1.0);
    const float sprinted = w.Pos().x - x;
    EXPECT_NEAR(sprinted / walked, PlayerRobotMovement::kSprintSpeedMult, 0.1f);
    auto moves = w.Moves();
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().m_flags, 1);
    w.Keys().InjectKeyUp(KeyCode::LeftShift);
    w.Run(0.25);
    EXPECT_EQ(w.Moves().back().m_flags, 0);
}

// Death tells the game and only lets the robot fall; hidden, the colliders
// are off; respawned, the player stands at the item's position with its
// colliders on, the game told, and "attack" cleared.
TEST(Player, DeathHideAndRespawn) {
    PlayerWorld w;
    const int spawnsBefore = w.spawns;
    w.own->OnChangeState(EItemStates::Death, EItemStates::Idle);
    EXPECT_EQ(w.deaths, 1);
    EXPECT_TRUE(w.player->TargetDead());
    w.SetValue("move", {0.0f, 1.0f, 0.0f, 0.0f});
    const Vector3 dead = w.Pos();
    w.Run(0.5);
    EXPECT_NEAR(w.Pos().z, dead.z, 1e-3f);
    EXPECT_NE(w.player->View()->DeathEffect(), nullptr);

    w.own->OnChangeState(EItemStates::Hide, EItemStates::Death);
    auto* controller = w.player->Object().GetComponent<Oradun::Physics::CharacterController>();
    EXPECT_FALSE(controller->Enabled());
    EXPECT_FALSE(w.player->View()->Object().ActiveSelf());

    w.SetValue("move", {});
    w.SetValue("attack", {1, 1, 1, 1});
    w.own->Position = MMO::Common::Vec3(40.0f, 0.05f, 25.0f);
    w.own->OnChangeState(EItemStates::Idle, EItemStates::Hide);
    EXPECT_EQ(w.spawns, spawnsBefore + 1);
    EXPECT_TRUE(controller->Enabled());
    EXPECT_TRUE(w.player->View()->Object().ActiveSelf());
    EXPECT_FALSE(w.player->View()->IsInDeath);
    EXPECT_EQ(w.Pos(), (Vector3{40.0f, 0.05f, 25.0f}));
    EXPECT_EQ(w.Value("attack"), StickValue{});
    w.Run(0.5);
    EXPECT_NEAR(w.Pos().x, 40.0f, 0.01f);
    EXPECT_NEAR(w.Pos().y, 0.0f, 0.05f);
}

// Properties: move speed, damage factor and hp progress; a team that is no
// integer is logged.
TEST(Player, Properties) {
    PlayerWorld w;
    MMO::Common::ItemCustomProperties props;
    props.SetInt("move_speed", 7);
    props.SetInt("damage_mult", 150);
    props.SetInt("hp", 30);
    props.SetInt("hp.max", 120);
    w.v.w.Push(MMO::Common::Events::ItemProperties(0, 10, 5, props));
    EXPECT_EQ(w.player->MoveSpeed, 7.0f);
    EXPECT_FLOAT_EQ(w.player->DamageMult, 1.5f);
    EXPECT_FLOAT_EQ(w.player->HpProgress, 0.25f);
    w.own->PropertyChanged.Invoke(*w.own, "team", MMO::Common::PropertyValue(1.5f));
    int logged = 0;
    for (const auto& line : w.v.w.t.log.Lines()) logged += line.message == "Invalid type";
    EXPECT_EQ(logged, 1);
}

// The achievements hear a kill when the stored kill count is above 0, not
// for a count of 0 or one that is no integer.
TEST(Player, KillsSignalTheAchievements) {
    struct Unlocks : IGamesService {
        void Unlock(const std::string& id, Done) override { ids.push_back(id); }
        void Increment(const std::string&, int, Done) override {}
        std::vector<std::string> ids;
    };
    Tests::TempFolder folder;  // outlives the world's services
    PlayerWorld w;
    Oradun::Engine::Services::ClientServices::Config config;
    config.context = &w.v.w.t.ctx;
    config.root = folder.Path();
    auto* services = &Oradun::Engine::Services::ClientServices::Install(std::move(config));
    auto unlocks = std::make_shared<Unlocks>();
    services->Get<Manager>().SetGamesService(unlocks);
    services->Get<Manager>().Init();
    int revision = 5;
    const auto kills = [&](auto value) {
        MMO::Common::ItemCustomProperties props;
        if constexpr (std::is_same_v<decltype(value), int>)
            props.SetInt("kills", value);
        else
            props.SetFloat("kills", value);
        w.v.w.Push(MMO::Common::Events::ItemPropertiesChanged(0, 10, ++revision, props));
    };
    kills(0);
    kills(2.0f);
    EXPECT_TRUE(unlocks->ids.empty());
    kills(1);
    EXPECT_EQ(unlocks->ids, (std::vector<std::string>{"achievement_first_blood"}));
}

// The body's own material copy takes the light map baked for the ground
// mesh under the robot with the hit's light-map coordinate, looked up at
// most every 0.3 s (2 s at quality level 2); a ground without a light map
// changes nothing.
TEST(Player, TheGroundsLightMapTintsTheBody) {
    namespace R = Oradun::Engine::Render;
    PlayerWorld w;
    auto& scene = w.v.w.scene;
    auto& render = R::RenderScene::Of(w.v.w.t.ctx);
    // A 20 x 20 quad under the floor on a layer of its own, uvs 0..1 over it;
    // the robot stands over its local (5, 5): uv (0.75, 0.75).
    constexpr int kGroundLayer = 12;
    auto& ground = scene.CreateObject("Ground");
    ground.SetLayer(kGroundLayer);
    ground.GetTransform().SetPosition({25.0f, -0.5f, 15.0f});
    const std::vector<Vector3> corners{{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    std::string error;
    ground.AddComponent<Oradun::Physics::MeshCollider>().SetMesh(
        Oradun::Physics::TriangleMesh::Create(corners, {0, 3, 2, 0, 2, 1}, &error));
    auto mesh = std::make_shared<R::Mesh>();
    mesh->SetVertices(corners);
    mesh->SetUVs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    mesh->SetIndices({0, 3, 2, 0, 2, 1});
    auto& groundRenderer = ground.AddComponent<R::MeshRenderer>();
    groundRenderer.SetMesh(mesh);
    groundRenderer.lightmapIndex = 1;
    groundRenderer.lightmapScaleOffset = {0.5f, 0.5f, 0.25f, 0.0f};
    render.Lightmaps() = {41, 42};

    auto& bodyObject = scene.CreateObject("BodyMesh", &w.player->View()->GetTransform());
    auto& body = bodyObject.AddComponent<R::MeshRenderer>();
    auto shared = std::make_shared<R::Material>(
        std::make_shared<R::Shader>(R::ShaderSource::Parse(
            "@vertex\nvoid main() { gl_Position = vec4(0.0); }\n@fragment\nout vec4 o;\nvoid main() { o = "
            "vec4(1.0); }\n",
            "Body.shader")),
        "Body");
    body.SetSharedMaterial(shared);
    w.player->View()->m_bodyRenderer = &bodyObject.GetTransform();
    w.player->mask = 1u << kGroundLayer;

    const auto texture = [&] {
        return body.SharedMaterial()->GetTexture(LevelObjects::HatView::kLightmapSample);
    };
    w.Run(0.5);
    ASSERT_NE(body.SharedMaterial(), shared) << "the robot's own copy";
    EXPECT_EQ(texture(), 42u);
    const auto uv =
        std::get<R::Vec4Value>(body.SharedMaterial()->Values().at(LevelObjects::HatView::kLightmapUV));
    EXPECT_NEAR(uv[0], 0.75f * 0.5f + 0.25f, 1e-3f);
    EXPECT_NEAR(uv[1], 0.75f * 0.5f, 1e-3f);
    EXPECT_EQ(uv[2], 0.0f);
    EXPECT_FALSE(shared->HasProperty(LevelObjects::HatView::kLightmapSample));

    render.SetQualityLevel(2);
    render.Lightmaps() = {41, 43};
    w.Run(1.0);
    EXPECT_EQ(texture(), 42u) << "every 2 s at quality level 2";
    w.Run(1.5);
    EXPECT_EQ(texture(), 43u);

    groundRenderer.lightmapIndex = -1;
    render.Lightmaps() = {44, 44};
    w.Run(2.5);
    EXPECT_EQ(texture(), 43u) << "no light map baked for that ground";
}

}  // namespace
