// Known results of the battle world's conventions, worked out by hand:
// y up, left-handed, roll z then pitch x then yaw y, angles read back in
// [0, 360).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Mathf.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/core/WireMath.h"

using namespace Oradun::Engine;

namespace {

// An absolute tolerance, used for coordinates as well as for degrees.
constexpr float kTol = 1e-3f;
// Fed in as a step or a lerp factor; the helpers are expected to stay at the start value then.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kH = std::sqrt(0.5f);  // sin 45 = cos 45

::testing::AssertionResult Near(const Vector3& a, const Vector3& b, float tol = kTol) {
    // Compares each axis by itself, not the distance. A NaN component makes its comparison false,
    // so it counts as a mismatch.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

// Same rotation (q and -q are one rotation).
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b) {
    // Expects unit quaternions, as the dot product is not scaled here. The dot is the cosine of
    // half the angle between the rotations, so a slack of 1e-5 lets about half a degree through.
    if (std::fabs(std::fabs(Quaternion::Dot(a, b)) - 1.0f) <= 1e-5f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y
           << ", " << b.z << ", " << b.w << ")";
}

// Angles in degrees as x pitch, y yaw, z roll: what goes in, and what is read back from the
// quaternion.
struct EulerCase {
    Vector3 in;
    Vector3 out;
};

TEST(Math, EulerAnglesReadBackInZeroTo360) {
    // Whole turns drop out and negatives wrap: {370, -30, 725} gives 370 - 360 = 10, 360 - 30 =
    // 330 and 725 - 720 = 5.
    const EulerCase cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{30, 0, 0}, {30, 0, 0}},
        {{-30, 0, 0}, {330, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{0, 0, 45}, {0, 0, 45}},
        {{10, 20, 30}, {10, 20, 30}},
        {{370, -30, 725}, {10, 330, 5}},
        {{0, 450, 0}, {0, 90, 0}},
        // Pitch past 90 reads as 180 - pitch with yaw and roll turned half round.
        {{100, 0, 0}, {80, 180, 180}},
        // Straight down: yaw and roll share an axis; it all reads as yaw 30 - 40.
        {{90, 30, 40}, {90, 350, 0}},
        {{270, 0, 0}, {270, 0, 0}},
    };
    for (const auto& c : cases) {
        const Vector3 e = Quaternion::Euler(c.in).EulerAngles();
        EXPECT_TRUE(Near(e, c.out, 0.01f)) << c.in.x << " " << c.in.y << " " << c.in.z;
        // The angles read back may differ from those put in, as {100, 0, 0} and {80, 180, 180} do,
        // so the rotations themselves are compared too.
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), Quaternion::Euler(c.in)));
    }
}

// Applying the rotation of euler to v must give expected.
struct TurnCase {
    Vector3 euler;
    Vector3 v;
    Vector3 expected;
};

TEST(Math, EulerTurnsAndTheirOrder) {
    // The single-axis rows fix the sign of each turn: positive yaw takes forward to right,
    // positive pitch takes forward down, positive roll takes right up. The rows with two angles
    // then fix the order.
    const TurnCase cases[] = {
        {{0, 90, 0}, Vector3::Forward(), Vector3::Right()},
        {{0, -90, 0}, Vector3::Forward(), Vector3::Left()},
        {{90, 0, 0}, Vector3::Forward(), Vector3::Down()},
        {{0, 0, 90}, Vector3::Right(), Vector3::Up()},
        {{0, 0, 90}, Vector3::Up(), Vector3::Left()},
        // Pitch before yaw: right stays right under pitch, then yaw takes it back.
        {{90, 90, 0}, Vector3::Right(), Vector3::Back()},
        {{90, 90, 0}, Vector3::Forward(), Vector3::Down()},
        // Roll before pitch: right rolls up, then pitch takes up to forward.
        {{90, 0, 90}, Vector3::Right(), Vector3::Forward()},
        {{0, 45, 0}, Vector3::Forward(), {kH, 0, kH}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.v, c.expected))
            << c.euler.x << " " << c.euler.y << " " << c.euler.z;
}

// The angles LookRotation must produce for a forward vector of whatever length.
struct LookCase {
    Vector3 forward;
    Vector3 euler;
};

TEST(Math, LookRotationOfTheAxes) {
    // Looking up is a negative pitch, so {0, 1, 1} is -45 and reads 315. Length has no effect, as
    // {0, 0, 5} shows, while zero and the tiny 1e-7 vector carry no usable direction and give no
    // rotation.
    const LookCase cases[] = {
        {Vector3::Forward(), {0, 0, 0}}, {Vector3::Right(), {0, 90, 0}}, {Vector3::Back(), {0, 180, 0}},
        {Vector3::Left(), {0, 270, 0}},  {Vector3::Up(), {270, 0, 0}},   {Vector3::Down(), {90, 0, 0}},
        {{1, 0, 1}, {0, 45, 0}},         {{0, 1, 1}, {315, 0, 0}},       {{0, 0, 5}, {0, 0, 0}},
        {Vector3::Zero(), {0, 0, 0}},    {{1e-7f, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Quaternion q = Quaternion::LookRotation(c.forward);
        EXPECT_TRUE(Near(q.EulerAngles(), c.euler, 0.01f))
            << c.forward.x << " " << c.forward.y << " " << c.forward.z;
        // Leaves out the zero and 1e-7 rows, which have no direction for the turned forward vector
        // to match.
        if (c.forward.Magnitude() > 0.001f) {
            EXPECT_TRUE(Near(q * Vector3::Forward(), c.forward.Normalized()));
        }
    }
    // An up other than y: looking forward with right as up rolls by -90.
    EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::Forward(), Vector3::Right()) * Vector3::Up(),
                     Vector3::Right()));
}

// signedAngle serves both checks: as it stands for SignedAngle, and without its sign for Angle.
struct AngleCase {
    Vector3 from, to, axis;
    float signedAngle;
};

TEST(Math, AnglesAndSignedAngles) {
    // Swapping from and to, or flipping the axis, flips the sign. Opposite vectors have a zero
    // cross product and so no side to choose; the result is then +180. A zero vector gives 0, not
    // NaN.
    const AngleCase cases[] = {
        {Vector3::Forward(), Vector3::Right(), Vector3::Up(), 90},
        {Vector3::Forward(), Vector3::Left(), Vector3::Up(), -90},
        {Vector3::Right(), Vector3::Forward(), Vector3::Up(), -90},
        {Vector3::Forward(), Vector3::Right(), Vector3::Down(), -90},
        {Vector3::Forward(), {1, 0, 1}, Vector3::Up(), 45},
        {Vector3::Forward(), Vector3::Up(), Vector3::Right(), -90},
        {Vector3::Forward(), Vector3::Back(), Vector3::Up(), 180},
        {Vector3::Forward(), Vector3::Forward(), Vector3::Up(), 0},
        {Vector3::Zero(), Vector3::Forward(), Vector3::Up(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, c.axis), c.signedAngle, kTol);
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), std::fabs(c.signedAngle), kTol);
    }
    EXPECT_NEAR(Vector3::Angle(Vector3::Up(), {0, 1, 1}), 45, kTol);
}

TEST(Math, HeadingsAreAtan2OfXAndZ) {
    struct Case {
        Vector3 v;
        float heading;
    };
    // Headings run on both sides of zero, so left is -90 and not 270. The last row has y = 5,
    // which must not change its 45.
    for (const Case c : {Case{{0, 0, 1}, 0}, Case{{1, 0, 0}, 90}, Case{{0, 0, -1}, 180},
                         Case{{-1, 0, 0}, -90}, Case{{1, 5, 1}, 45}}) {
        EXPECT_NEAR(Vector3::Heading(c.v), c.heading, kTol);
        // Yawing forward by the heading points along the flat direction.
        const Vector3 flat = Vector3{c.v.x, 0, c.v.z}.Normalized();
        EXPECT_TRUE(Near(Quaternion::Euler(0, c.heading, 0) * Vector3::Forward(), flat));
    }
}

TEST(Math, QuaternionHelpers) {
    const Quaternion yaw90 = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(90, Vector3::Up()), yaw90));
    // No axis means no turn, where dividing by the axis length would give NaN.
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(90, Vector3::Zero()), Quaternion::Identity()));
    float deg = 0;
    Vector3 axis;
    yaw90.ToAngleAxis(deg, axis);
    EXPECT_NEAR(deg, 90, kTol);
    EXPECT_TRUE(Near(axis, Vector3::Up()));

    // From-to: the shortest turn, opposite vectors half a turn.
    EXPECT_TRUE(SameRotation(Quaternion::FromToRotation(Vector3::Forward(), Vector3::Right()), yaw90));
    // The axis is up cross forward, which is right, so a quarter turn about it is a pitch of 90.
    EXPECT_TRUE(SameRotation(Quaternion::FromToRotation(Vector3::Up(), Vector3::Forward()),
                             Quaternion::Euler(90, 0, 0)));
    // Many half turns take forward to back, so the test checks where the vector lands, not which
    // axis was picked.
    EXPECT_TRUE(Near(Quaternion::FromToRotation(Vector3::Forward(), Vector3::Back()) * Vector3::Forward(),
                     Vector3::Back()));
    EXPECT_TRUE(
        SameRotation(Quaternion::FromToRotation(Vector3::Zero(), Vector3::Up()), Quaternion::Identity()));

    // Inverse undoes.
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::Identity()));
    // The turn and its inverse are applied to a vector one after the other, which also checks that
    // multiplying a vector agrees with multiplying quaternions.
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * Vector3{1, 2, 3}), {1, 2, 3}));

    // Rotate towards by at most the step; at the target once within it.
    const Quaternion id = Quaternion::Identity();
    // The step is in degrees: 30 of the 90 are covered here, while the 120 below is more than the
    // whole way and stops at the target.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(id, yaw90, 30), Quaternion::Euler(0, 30, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(id, yaw90, 120), yaw90));
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(id, yaw90, kNaN), id));
    EXPECT_NEAR(Quaternion::Angle(id, yaw90), 90, kTol);
    EXPECT_NEAR(Quaternion::Angle(yaw90, yaw90), 0, kTol);

    // Normalised lerp, clamped, along the shorter way.
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(id, yaw90, 0.5f), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(id, yaw90, 2.0f), yaw90));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(id, yaw90, -1.0f), id));
    // The same rotation as yaw90 with each sign turned. Its dot product with identity is negative,
    // so blending without flipping one side would go the long way and give a yaw of -135 instead
    // of 45.
    const Quaternion negYaw90{-yaw90.x, -yaw90.y, -yaw90.z, -yaw90.w};
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(id, negYaw90, 0.5f), Quaternion::Euler(0, 45, 0)));
    // A zero quaternion has no length to divide by and becomes the identity.
    EXPECT_TRUE(SameRotation(Quaternion{0, 0, 0, 0}.Normalized(), id));
}

TEST(Math, ScalarHelpers) {
    struct Ping {
        float t, length, expected;
    };
    // The value climbs to length and falls back, with a period of twice the length. For t = 3 and
    // length 2 it is one past the top, so 1; for 7.25 and 0.5 the period is 1, which leaves 0.25.
    // Negative t mirrors, and length 0 gives 0 instead of dividing by zero.
    for (const Ping c :
         {Ping{0, 2, 0}, Ping{1, 2, 1}, Ping{2, 2, 2}, Ping{3, 2, 1}, Ping{4, 2, 0}, Ping{5, 2, 1},
          Ping{2.5f, 2, 1.5f}, Ping{-1, 2, 1}, Ping{7.25f, 0.5f, 0.25f}, Ping{3, 0, 0}})
        EXPECT_NEAR(Mathf::PingPong(c.t, c.length), c.expected, 1e-5f) << c.t << " " << c.length;
    EXPECT_FLOAT_EQ(Mathf::Repeat(5, 3), 2);
    // The result stays in [0, length), where fmod would return -1.
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1, 3), 2);
    struct LerpCase {
        float t, clamped, unclamped;
    };
    // From 0 to 10, t = 1.5 stops at 10 when clamped and runs on to 15 when not. The vector
    // versions must clamp in the same way.
    for (const LerpCase c : {LerpCase{0.25f, 2.5f, 2.5f}, LerpCase{1.5f, 10, 15}, LerpCase{-0.5f, 0, -5}}) {
        EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, c.t), c.clamped);
        EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(0, 10, c.t), c.unclamped);
        EXPECT_TRUE(Near(Vector3::Lerp(Vector3::Zero(), {10, 0, -10}, c.t), {c.clamped, 0, -c.clamped}));
        EXPECT_FLOAT_EQ(Vector2::Lerp({0, 0}, {10, 10}, c.t).x, c.clamped);
    }
    // NaN passes through a plain min/max clamp depending on argument order, so the start value is
    // fixed here as the result.
    EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, kNaN), 0);
    // 10 - 350 is -340, and a full turn more makes 20: the shorter way across zero.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20);
    // Floats near 360 lie about 3e-5 apart, so 360 - 1e-6 rounds to 360 itself, which is outside
    // [0, 360).
    EXPECT_FLOAT_EQ(Mathf::WrapAngle360(-1e-6f), 0);  // would round to 360
}

TEST(Math, SmoothDampFirstStepAndConvergence) {
    // First step from 0 to 10 with smooth time 0.3 and dt 1/60, by hand:
    // omega 6.6667, x 0.11111, e 1 / 1.1173593 = 0.894968; temp -1.111111;
    // velocity 7.407407 * e = 6.62939; value 10 - 11.111111 * e = 0.055911.
    float v = 0;
    // v goes in by reference and carries the speed to the next call, so one variable must follow
    // one value through the loop below.
    float x = Mathf::SmoothDamp(0, 10, v, 0.3f, 1.0f / 60);
    EXPECT_NEAR(x, 0.055911f, 1e-4f);
    EXPECT_NEAR(v, 6.62939f, 1e-3f);
    float last = x;
    // Starts at 1 because the first step is already done; 180 steps of 1/60 make 3 seconds, ten
    // times the smooth time.
    for (int i = 1; i < 180; ++i) {
        x = Mathf::SmoothDamp(x, 10, v, 0.3f, 1.0f / 60);
        ASSERT_GE(x, last);   // critically damped: never turns back
        ASSERT_LE(x, 10.0f);  // never overshoots
        last = x;
    }
    EXPECT_NEAR(x, 10.0f, 0.01f);
    // A speed limit holds the approach back; a zero step changes nothing.
    float vs = 0;
    // At a top speed of 1, a step of 0.1 can cover at most 0.1, whatever the distance left.
    const float limited = Mathf::SmoothDamp(0, 10, vs, 0.3f, 0.1f, 1.0f);
    EXPECT_LE(limited, 0.1f + 1e-4f);
    // A nonzero speed shows that a zero step keeps it too; working it out as change over time
    // would divide by zero.
    float v0 = 3;
    EXPECT_FLOAT_EQ(Mathf::SmoothDamp(4, 10, v0, 0.3f, 0.0f), 4);
    EXPECT_FLOAT_EQ(v0, 3);

    Vector3 vel;
    Vector3 p;
    for (int i = 0; i < 180; ++i) p = Vector3::SmoothDamp(p, {3, 0, 4}, vel, 0.3f, 1.0f / 60);
    EXPECT_TRUE(Near(p, {3, 0, 4}, 0.01f));
}

TEST(Math, VectorHelpers) {
    EXPECT_TRUE(Near(Vector3{3, 0, 4}.Normalized(), {0.6f, 0, 0.8f}, 1e-6f));
    // Below a small length the result is exactly zero, not a unit vector built out of rounding
    // noise.
    EXPECT_EQ(Vector3(1e-6f, 0, 0).Normalized(), Vector3::Zero());
    EXPECT_EQ(Vector2(0, 1e-6f).Normalized(), Vector2::Zero());
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane({1, 2, 3}, Vector3::Up()), {1, 0, 3}));
    // The normal need not be of unit length: the dot product is 4 and the squared length 4, so the
    // part removed is {0, 2, 0}.
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane({1, 2, 3}, {0, 2, 0}), {1, 0, 3}));
    // A zero normal names no plane, and the vector comes back unchanged.
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane({1, 2, 3}, Vector3::Zero()), {1, 2, 3}));
    // Likewise 15 / 25 of {0, 0, 5} gives z = 3.
    EXPECT_TRUE(Near(Vector3::Project({1, 2, 3}, {0, 0, 5}), {0, 0, 3}));
    EXPECT_TRUE(Near(Vector3::Cross(Vector3::Forward(), Vector3::Right()), Vector3::Up()));
    EXPECT_TRUE(Near(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 4), {0, 0, 4}));
    // The step of 4 is longer than the way of 1, so the move ends on the target and not beyond it.
    EXPECT_TRUE(Near(Vector3::MoveTowards({0, 0, 0}, {0, 0, 1}, 4), {0, 0, 1}));
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {4, 5, 1}), 5);
}

TEST(Math, Matrices) {
    const Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
    // (1, 0, 0) scaled to (2, 0, 0), yawed to (0, 0, -2), moved by (1, 2, 3).
    EXPECT_TRUE(Near(m.MultiplyPoint({1, 0, 0}), {1, 2, 1}));
    EXPECT_TRUE(Near(m.MultiplyPoint3x4({1, 0, 0}), {1, 2, 1}));
    // Directions are scaled and turned but not moved, so the {1, 2, 3} offset is missing here.
    EXPECT_TRUE(Near(m.MultiplyVector({1, 0, 0}), {0, 0, -2}));
    EXPECT_TRUE(Near(m.Inverse().MultiplyPoint({1, 2, 1}), {1, 0, 0}));
    const Matrix4x4 i = m * m.Inverse();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(i(r, c), r == c ? 1.0f : 0.0f, 1e-5f);
    // A scale of 0 on y flattens space and can't be undone. The inverse is then the zero matrix,
    // which callers can test for, not one filled with infinities.
    EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).Inverse(), Matrix4x4::Zero());
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    EXPECT_TRUE(Near(Matrix4x4::Rotate(q).MultiplyVector({1, 2, 3}), q * Vector3{1, 2, 3}));
    // Exact equality is fair here, as transposing moves elements without any arithmetic.
    EXPECT_EQ(Matrix4x4::Rotate(q).Transpose().Transpose(), Matrix4x4::Rotate(q));
}

TEST(Math, WireConversions) {
    const MMO::Common::Vec3 w{1.5f, -2, 3};
    EXPECT_EQ(FromWire(w), Vector3(1.5f, -2, 3));
    // Compared exactly: the conversion copies the floats, so a round trip may lose nothing.
    EXPECT_EQ(ToWire(FromWire(w)), w);
    // Order x, y, z, w: sin 45 in y and cos 45 in w are the half angles of a 90 degree yaw.
    const MMO::Common::Vec4 r{0, kH, 0, kH};
    EXPECT_TRUE(SameRotation(FromWire(r), Quaternion::Euler(0, 90, 0)));
    EXPECT_EQ(ToWire(FromWire(r)), r);
}

}  // namespace
