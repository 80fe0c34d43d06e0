#pragma once
// A battle over the test peer on a walled tile-map yard, with the own
// robot (id 10) loaded, standing on a character controller and moved by a
// movement controller that the frame loop drives at 32 frames a second.
// The requests the peer got are read back as records.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "battle/movement/VehicleMovement.h"
#include "battle/tiles/TileLevel.h"
#include "battle/tiles/TileLevelFile.h"
#include "engine/core/FrameLoop.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "model/operations/catalog/GameServerOperations.h"
#include "tests/support/battle/ViewWorld.h"

namespace RcBattleMoveTest {

namespace Op = MMO::Common::Operations;
using Oradun::Engine::EFramePhase;
using Oradun::Engine::Quaternion;
using Oradun::Engine::Vector3;

inline constexpr float kFrame = 1.0f / 32.0f;
inline constexpr float kPi = std::numbers::pi_v<float>;

// Cells of 10: floor x 10..50, z 10..30; the east wall's face near x 53.
inline constexpr const char* kYard =
    "name Yard\n"
    "row # # # # # #\n"
    "row # . . . . #\n"
    "row # . . . . #\n"
    "row # # # # # #\n";

struct MoveWorld {
    explicit MoveWorld(const char* text = kYard) {
        level = &Battle::LoadTileLevel(v.w.scene, Battle::ParseTileLevel(text, "test"));
        own = v.ArmedOwn();
        view = v.ViewOf(*own);
        view->MoveSpeed = 5.0f;
        // 90 degrees a second at that speed.
        view->View()->m_bodyRotationSpeed = 180.0f;
        view->View()->m_towerRotationSpeed = 360.0f;
        controller = &view->Object().AddComponent<Oradun::Physics::CharacterController>();
        controller->SetHitHandler([this](const Oradun::Physics::CharacterHit& hit) {
            move.OnControllerColliderHit({hit.layer, hit.normal});
        });
        Place({30.0f, 0.05f, 20.0f}, 0.0f);
        move.Init(view, controller);
        move.OnSpawn();
        hooks.push_back(v.w.t.ctx.Loop().AddPhaseHook(EFramePhase::Update, [this] {
            if (input) input();
            move.Update();
        }));
        hooks.push_back(
            v.w.t.ctx.Loop().AddPhaseHook(EFramePhase::LateUpdate, [this] { move.LateUpdate(); }));
        Run(0.25);  // settles on the ground
        v.w.peer().sent.clear();
    }
    void Place(Vector3 at, float yawDegrees) {
        Tr().SetPositionAndRotation(at, Quaternion::Euler(0.0f, yawDegrees, 0.0f));
    }
    Oradun::Engine::Transform& Tr() { return view->GetTransform(); }
    Vector3 Pos() { return Tr().Position(); }
    float Yaw() { return Tr().EulerAngles().y; }
    void Run(double seconds) { v.w.t.ctx.Loop().RunFor(seconds, kFrame); }
    float Now() { return v.w.t.ctx.Clock().Time(); }

    template <class R>
    std::vector<R> Sent(Op::EType code) {
        std::vector<R> out;
        for (const auto& s : v.w.peer().sent)
            if (s.code == uint8_t(code)) out.push_back(*MMO::Common::OperationData::From<R>(s.body, 0));
        return out;
    }
    std::vector<Op::Move::Request> Moves() { return Sent<Op::Move::Request>(Op::EType::Move); }
    std::vector<Op::LookToPoint::Request> Looks() {
        return Sent<Op::LookToPoint::Request>(Op::EType::LookToPoint);
    }
    size_t Jumps() { return Sent<Op::Cl2Sv_Jump::Request>(Op::EType::Cl2Sv_Jump).size(); }

    RcBattleViewsTest::ViewWorld v;
    Battle::TileLevel* level = nullptr;
    std::shared_ptr<MMO::Client::Vantor::AvatarItem> own;
    RcBattleViewsTest::TestAvatarView* view = nullptr;
    Oradun::Physics::CharacterController* controller = nullptr;
    LevelObjects::PlayerRobotMovement move;
    // Feeds the requests each frame before the movement's update.
    std::function<void()> input;
    std::vector<Oradun::Engine::Subscription> hooks;
};

}  // namespace RcBattleMoveTest
