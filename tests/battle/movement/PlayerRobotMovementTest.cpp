#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scene/Scene.h"
#include "tests/battle/movement/MoveWorld.h"

using namespace RcBattleMoveTest;
using LevelObjects::PlayerRobotMovement;

namespace {

// Walking straight ahead reports the position every 0.125 s (the first
// frame past 0.1 s at 32 frames a second) with its own dt, heading 0, and
// the robot covers its move speed on the character controller.
TEST(PlayerRobotMovement, WalkReportsMovesAtTheirRate) {
    MoveWorld m;
    const Vector3 start = m.Pos();
    m.input = [&] {
        m.move.RequestMove(1.0f);
        m.move.RequestRotate(0.0f);
    };
    m.Run(1.0);
    const Vector3 end = m.Pos();
    EXPECT_NEAR(end.x, start.x, 1e-3f);
    EXPECT_GT(end.z - start.z, 4.5f);
    EXPECT_LT(end.z - start.z, 5.2f);
    EXPECT_NEAR(end.y, 0.0f, 0.05f);
    EXPECT_TRUE(m.move.IsGrounded());
    EXPECT_NEAR(m.move.CurrSpeed().z, 5.0f, 0.1f);

    auto moves = m.Moves();
    ASSERT_GE(moves.size(), 7u);
    ASSERT_LE(moves.size(), 8u);
    for (size_t i = 1; i < moves.size(); ++i) {
        EXPECT_FLOAT_EQ(moves[i].m_dt, 0.125f) << i;
        EXPECT_FLOAT_EQ(moves[i].m_roll, 0.0f) << i;
        EXPECT_EQ(moves[i].m_flags, 0) << i;
        ASSERT_TRUE(moves[i].m_pos);
        EXPECT_GT(moves[i].m_pos->z, moves[i - 1].m_pos->z) << i;
    }
    // Reports carry the position before this frame's step.
    EXPECT_LT(moves.back().m_pos->z, end.z);
    EXPECT_GT(moves.back().m_pos->z, end.z - 5.0f * 0.125f);
}

// A 90 degree turn is requested in radians and reported in degrees. The
// robot first turns in place (no forward motion past 80 degrees off its
// heading), then walks east; standing, it reports its own yaw.
TEST(PlayerRobotMovement, TurnRequestsRadiansAndReportsDegrees) {
    MoveWorld m;
    const Vector3 start = m.Pos();
    m.input = [&] {
        m.move.RequestMove(1.0f);
        m.move.RequestRotate(kPi / 2.0f);
    };
    m.Run(0.125);
    EXPECT_FLOAT_EQ(m.move.RequestedRotate(), kPi / 2.0f);
    EXPECT_NEAR(m.move.Body2MoveAngle(), 90.0f - 90.0f * 0.125f, 3.0f);
    EXPECT_TRUE(m.move.IsInRotationState());
    m.Run(0.5);
    EXPECT_NEAR(m.Yaw(), 90.0f * 0.625f, 4.0f);
    EXPECT_NEAR(m.Pos().x, start.x, 1e-3f);
    EXPECT_NEAR(m.Pos().z, start.z, 1e-3f);
    m.Run(1.5);
    EXPECT_NEAR(m.Yaw(), 90.0f, 0.01f);
    EXPECT_FALSE(m.move.IsInRotationState());
    EXPECT_GT(m.Pos().x - start.x, 3.0f);
    EXPECT_NEAR(m.Pos().z, start.z, 0.05f);
    for (const auto& mv : m.Moves()) EXPECT_FLOAT_EQ(mv.m_roll, 90.0f);

    m.input = [&] { m.move.RequestMove(0.0f); };
    m.v.w.peer().sent.clear();
    m.Run(0.25);
    auto moves = m.Moves();
    ASSERT_FALSE(moves.empty());
    EXPECT_NEAR(moves.back().m_roll, 90.0f, 0.01f);
}

// Looks go out when the point changed and 0.035 s passed (every second
// frame here); a still point is re-sent every 0.2 s only while moving.
TEST(PlayerRobotMovement, LooksAtTheirRates) {
    MoveWorld m;
    float z = 40.0f;
    m.input = [&] {
        z += 1.0f;
        m.move.RequestLoock({30.0f, 2.0f, z});
    };
    m.Run(1.0);
    auto looks = m.Looks();
    EXPECT_EQ(looks.size(), 16u);
    ASSERT_FALSE(looks.empty());
    EXPECT_EQ(looks.back().m_itemId, 10);
    EXPECT_FLOAT_EQ(looks.back().m_fTargetPosX, 30.0f);
    EXPECT_FLOAT_EQ(looks.back().m_fTargetPosY, 2.0f);
    EXPECT_GE(looks.back().m_fTargetPosZ, z - 2.0f);

    m.input = [&] { m.move.RequestMove(1.0f); };
    m.Run(0.25);
    m.v.w.peer().sent.clear();
    m.Run(7 * 4 * kFrame);
    EXPECT_EQ(m.Looks().size(), 4u);  // 7 frames apart: the first frame past 0.2 s
    m.input = [&] { m.move.RequestMove(0.0f); };
    m.Run(0.25);
    m.v.w.peer().sent.clear();
    m.Run(1.0);
    EXPECT_TRUE(m.Looks().empty());
}

// A jump leaves the ground on the controller, is reported once, and lands;
// in the air a second jump is refused.
TEST(PlayerRobotMovement, JumpRisesAndLands) {
    MoveWorld m;
    m.Run(0.25);
    ASSERT_TRUE(m.move.IsGrounded());
    ASSERT_TRUE(m.move.RequestJump());
    float peak = 0.0f;
    m.input = [&] { peak = std::max(peak, m.Pos().y); };
    m.Run(0.25);
    EXPECT_FALSE(m.move.RequestJump());
    EXPECT_EQ(m.Jumps(), 1u);
    m.Run(2.5);
    EXPECT_GT(peak, 3.0f);
    EXPECT_NEAR(m.Pos().y, 0.0f, 0.05f);
    EXPECT_TRUE(m.move.IsGrounded());
    EXPECT_EQ(m.Jumps(), 1u);
}

// Walking diagonally into the east wall: the robot stops at the wall and
// slides north along it.
TEST(PlayerRobotMovement, BlockedMoveSlidesAlongWall) {
    MoveWorld m;
    m.Place({48.0f, 0.05f, 15.0f}, 45.0f);
    m.input = [&] {
        m.move.RequestMove(1.0f);
        m.move.RequestRotate(kPi / 4.0f);
    };
    m.Run(2.0);
    EXPECT_LT(m.Pos().x, 53.0f);
    EXPECT_GT(m.Pos().x, 51.5f);
    EXPECT_GT(m.Pos().z, 15.0f + 5.0f);
    EXPECT_NEAR(m.Pos().y, 0.0f, 0.05f);
}

// Requests within their thresholds change nothing and bump no revision.
TEST(PlayerRobotMovement, RequestThresholds) {
    PlayerRobotMovement mv;
    struct Case {
        const char* what;
        std::function<void()> request;
        int moves, looks;
    };
    const Case cases[] = {
        {"speed by 0.01", [&] { mv.RequestMove(0.01f); }, 0, 0},
        {"speed by 0.02", [&] { mv.RequestMove(0.02f); }, 1, 0},
        {"heading by 0.002 rad", [&] { mv.RequestRotate(mv.RequestedRotate() + 0.0019f); }, 1, 0},
        {"heading by 0.003 rad", [&] { mv.RequestRotate(mv.RequestedRotate() + 0.003f); }, 2, 0},
        {"look by 0.05",
         [&] {
             mv.RequestLoock({0.0f, 0.0f, 1.05f});
         },
         2, 0},
        {"look by 0.2",
         [&] {
             mv.RequestLoock({0.0f, 0.0f, 1.2f});
         },
         2, 1},
    };
    for (const auto& c : cases) {
        c.request();
        EXPECT_EQ(mv.RequestRevisionId(), c.moves) << c.what;
        EXPECT_EQ(mv.RequestLookRevisionId(), c.looks) << c.what;
    }
    EXPECT_FALSE(mv.RequestJump());  // no controller
}

// With more than 20 unanswered moves and none answered for 2 s the robot
// stops (it only falls) and reports every 0.2 s; an answer frees it.
TEST(PlayerRobotMovement, NetworkProblemsStopTheRobot) {
    MoveWorld m;
    m.input = [&] { m.move.RequestMove(1.0f); };
    m.Run(3.0);
    ASSERT_GT(m.v.w.net().LostMoveFrame, 20);
    EXPECT_TRUE(m.move.NetworkProblems());
    EXPECT_FALSE(m.move.IsCanMove());
    const Vector3 stuck = m.Pos();
    m.v.w.peer().sent.clear();
    m.Run(7 * 4 * kFrame);
    EXPECT_NEAR(m.Pos().z, stuck.z, 1e-3f);
    auto moves = m.Moves();
    ASSERT_EQ(moves.size(), 4u);  // 7 frames apart
    EXPECT_FLOAT_EQ(moves[1].m_dt, 0.21875f);
}

// The aim bone pitches by the angle to the look point whatever it held
// before, and does not add up from frame to frame.
TEST(PlayerRobotMovement, AimBonePitchesToTheLookPoint) {
    MoveWorld m;
    auto& boneObject = m.v.w.scene.CreateObject("Aim", &m.view->View()->GetTransform());
    auto& bone = boneObject.GetTransform();
    bone.SetLocalPosition({0.0f, 2.0f, 0.0f});
    m.view->View()->m_aimBones.push_back(&bone);
    const Vector3 at = bone.Position();
    auto pitchOf = [&] {
        const Vector3 f = bone.Forward();
        return std::atan2(f.y, std::hypot(f.x, f.z)) * 57.29578f;
    };
    struct Case {
        Vector3 look;
        float pitch;  // up, degrees
    };
    const Case cases[] = {
        {at + Vector3{0.0f, 10.0f, 10.0f}, 45.0f},
        {at + Vector3{0.0f, -1.5f, 10.0f}, -8.53f},
    };
    for (const auto& c : cases) {
        m.move.RequestLoock(c.look);
        m.Run(kFrame);
        EXPECT_NEAR(pitchOf(), c.pitch, 0.05f);
        m.Run(4 * kFrame);
        EXPECT_NEAR(pitchOf(), c.pitch, 0.05f);
    }
    // A look point at height 0.5 ten units ahead: a few degrees down, not
    // half a radian.
    m.move.RequestLoock({at.x, 0.5f, at.z + 10.0f});
    m.Run(kFrame);
    EXPECT_NEAR(pitchOf(), -std::atan2(bone.Position().y - 0.5f, 10.0f) * 57.29578f, 0.2f);
}

// Dead in the air, the robot only falls; on the ground it stays.
TEST(PlayerRobotMovement, DeathOnlyFalls) {
    MoveWorld m;
    m.input = [&] { m.move.RequestMove(1.0f); };
    ASSERT_TRUE(m.move.RequestJump());
    m.Run(0.25);
    ASSERT_GT(m.Pos().y, 1.0f);
    m.hooks.clear();
    const Vector3 died = m.Pos();
    auto death = m.v.w.t.ctx.Loop().AddPhaseHook(EFramePhase::Update, [&] { m.move.UpdateDeath(); });
    m.Run(3.0);
    EXPECT_NEAR(m.Pos().x, died.x, 1e-3f);
    EXPECT_NEAR(m.Pos().z, died.z, 1e-3f);
    EXPECT_NEAR(m.Pos().y, 0.0f, 0.05f);
    m.Run(0.5);
    EXPECT_NEAR(m.Pos().y, 0.0f, 0.05f);
}

}  // namespace
