// The shared math types: float rules, edge cases and wire form.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#include "model/serializer/VorbSerializer.h"
#include "model/world/BoundingBox.h"
#include "model/world/Const.h"
#include "model/world/Flt.h"
#include "model/world/Vec3.h"
#include "model/world/Vec4.h"
#include "model/world/Vector.h"
#include "tests/model/serializer/TestBytes.h"

using namespace MMO::Common;
using TestBytes::Hex;
using TestBytes::ToHex;

namespace {

// Checks the float vectors, the scalar helpers, the integer vector and the integer box against
// results worked out by hand. Exact equality is used where a result must match bit for bit, and a
// tolerance where trigonometry or normalising rounds. Every test builds its own inputs and shares
// only constants, so the order of the tests does not matter. The edge cases (NaN, infinity, zero
// length, zero divisor, integer overflow) are part of the expected behaviour, so a change to one
// of them is a change for callers.
constexpr float kHalfPi = 1.57079632679489661923f;

// The tolerance is absolute and applies to each component. It is needed because kHalfPi is only
// the nearest float to pi/2: its cosine is about -4.4e-8, not 0.
void ExpectNear(const Vec3& got, const Vec3& want, float eps = 1e-6f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// The inputs give squares that add up to 25, so the root is exactly 5 and EXPECT_EQ is enough.
TEST(Vec3Test, LengthsAndDistances) {
    EXPECT_EQ(Vec3(3, 4, 0).Len(), 5.0f);
    EXPECT_EQ(Vec3(0, 3, 4).Len(), 5.0f);
    EXPECT_EQ(Vec3::Distance(Vec3(1, 1, 1), Vec3(1, 4, 5)), 5.0f);
    // y is ignored in the plane distance.
    EXPECT_EQ(Vec3::Distance2D(Vec3(0, 7, 0), Vec3(3, -2, 4)), 5.0f);
    // With y counted, the squares are 9 + 81 + 16 = 106, so the full distance is about 10.3.
    EXPECT_NE(Vec3::Distance(Vec3(0, 7, 0), Vec3(3, -2, 4)), 5.0f);
}

TEST(Vec3Test, LenSumsInOrder) {
    // (x*x + y*y) + z*z: with these values the other orders round differently.
    Vec3 v(1e-4f, 1.0f, 1e4f);
    // Storing the partial sum in a float rounds it before z is added.
    float sum = v.x * v.x + v.y * v.y;
    sum = sum + v.z * v.z;
    EXPECT_EQ(v.Len(), std::sqrt(sum));
}

// Vector times vector works component by component and is not a dot product.
TEST(Vec3Test, ArithmeticAndLerp) {
    EXPECT_EQ(Vec3(1, 2, 3) + Vec3(4, 5, 6), Vec3(5, 7, 9));
    EXPECT_EQ(Vec3(1, 2, 3) - Vec3(4, 5, 6), Vec3(-3, -3, -3));
    EXPECT_EQ(Vec3(1, 2, 3) * 2.0f, Vec3(2, 4, 6));
    EXPECT_EQ(Vec3(1, 2, 3) * Vec3(4, 5, 6), Vec3(4, 10, 18));
    // Progress beyond 1 extrapolates, below 0 too.
    EXPECT_EQ(Vec3::Lerp(Vec3::ZERO, Vec3::ONE, 2.0f), Vec3(2, 2, 2));
    // Worked through as a + (b - a) * t: x is 1 + 2 * -0.5 = 0, y is 1 + 4 * -0.5 = -1, and z
    // stays 1 because both ends are equal.
    EXPECT_EQ(Vec3::Lerp(Vec3(1, 1, 1), Vec3(3, 5, 1), -0.5f), Vec3(0, -1, 1));
    EXPECT_EQ(Vec3::Lerp(Vec3(1, 1, 1), Vec3(3, 5, 1), 0.5f), Vec3(2, 3, 1));
}

TEST(Vec3Test, SharedConstants) {
    EXPECT_EQ(Vec3::ZERO, Vec3(0, 0, 0));
    EXPECT_EQ(Vec3::ONE, Vec3(1, 1, 1));
    EXPECT_EQ(&Vec3::ZERO, &Vec3::ZERO);
    EXPECT_EQ(Vec4::ZERO, Vec4(0, 0, 0, 0));
    EXPECT_EQ(Vec4::ONE, Vec4(1, 1, 1, 1));
    Vec4 copy(Vec4(1, 2, 3, 4));
    EXPECT_EQ(copy.w, 4.0f);
}

// normalized returns a new vector, while Normalize changes its receiver and returns the length
// from before the change. Here that length is 5, so y becomes 3/5 and z becomes 4/5.
TEST(Vec3Test, Normalize) {
    Vec3 v(0, 3, 4);
    Vec3 n = v.normalized();
    EXPECT_EQ(v, Vec3(0, 3, 4));  // normalized leaves the receiver alone
    EXPECT_FLOAT_EQ(n.Len(), 1.0f);
    EXPECT_FLOAT_EQ(n.y, 0.6f);
    EXPECT_EQ(v.Normalize(), 5.0f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);

    // There is no guard for zero length: Normalize returns 0 and leaves NaN in every component. A
    // caller that may hold a zero vector has to test the length before using the result.
    Vec3 zero;
    EXPECT_EQ(zero.Normalize(), 0.0f);
    EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y) && std::isnan(zero.z));
    EXPECT_TRUE(std::isnan(Vec3::ZERO.normalized().x));
}

TEST(Vec3Test, Rotations) {
    // Right-handed: +x turned by +pi/2 about y points to -z.
    ExpectNear(Vec3::RotateY(Vec3(1, 0, 0), kHalfPi), Vec3(0, 0, -1));
    ExpectNear(Vec3::RotateX(Vec3(0, 1, 0), kHalfPi), Vec3(0, 0, 1));
    ExpectNear(Vec3::RotateZ(Vec3(1, 0, 0), kHalfPi), Vec3(0, 1, 0));
    // X first, then Y: (0,1,0) -> (0,0,1) -> (1,0,0). The other order gives (0,0,1).
    ExpectNear(Vec3::Rotate(Vec3(0, 1, 0), kHalfPi, kHalfPi, 0.0f), Vec3(1, 0, 0));
    ExpectNear(Vec3::RotateX(Vec3::RotateY(Vec3(0, 1, 0), kHalfPi), kHalfPi), Vec3(0, 0, 1));

    // Sine and cosine come from double and are rounded to float before use.
    float rad = 0.7f;
    float c = float(std::cos(double(rad)));
    float s = float(std::sin(double(rad)));
    Vec3 v(0.3f, -1.7f, 2.9f);
    Vec3 r = Vec3::RotateY(v, rad);
    // These compare exactly, so the expected values use the rounded c and s and the plain rotation
    // formula. A sine kept in double through the products could differ in the last bit.
    EXPECT_EQ(r.x, v.z * s + v.x * c);
    EXPECT_EQ(r.z, v.z * c - v.x * s);
    EXPECT_EQ(r.y, v.y);
}

// The heading is in radians, measured from +z towards +x. Straight back gives +pi and not -pi, and
// a zero vector gives 0 and not NaN.
TEST(Vec3Test, Heading) {
    struct Case {
        Vec3 v;
        float want;
    } cases[] = {
        {{0, 0, 1}, 0.0f},         {{1, 0, 0}, float(M_PI / 2)},
        {{0, 0, -1}, float(M_PI)}, {{-1, 0, 0}, float(-M_PI / 2)},
        {{0, 0, 0}, 0.0f},         {{1, 5, 1}, float(M_PI / 4)},  // y plays no part
    };
    for (const auto& c : cases) EXPECT_EQ(c.v.ToRotation(), c.want) << c.v.x << "," << c.v.z;
}

// A record with a single optional vector, used to see how an absent value is written.
struct Holder {
    std::optional<Vec3> m_pos;
    VORB_RECORD(Holder, m_pos)
};

// An absent vector and a present zero vector must stay distinct: the second byte is 01 for the
// first and 00 for the second, where three more bytes follow. The bytes are written out by hand,
// also for reading, so an error made alike in both directions cannot cancel out.
TEST(Vec3Test, WireForm) {
    Oradun::Vorb::VorbSerializer s;
    EXPECT_EQ(ToHex(s.Serialize(Holder{})), "00 01");
    EXPECT_EQ(ToHex(s.Serialize(Holder{Vec3::ZERO})), "00 00 80 80 80");
    EXPECT_EQ(ToHex(s.Serialize(Vec4(0, 0.5f, 1, 2))), "00 80 BF 02 80 3F C0");
    EXPECT_EQ(s.Deserialize<Vec3>(Hex("00 C0 01 C0 BF")), Vec3(2, -2, 0.5f));
}

// PI is the short decimal 3.14159f and deliberately not equal to the nearest float to pi. Swapping
// in a more precise constant would change computed results and fail here.
TEST(ConstTest, Values) {
    EXPECT_EQ(Const::PI, 3.14159f);
    EXPECT_NE(Const::PI, float(M_PI));
    EXPECT_EQ(Const::Deg2Rad, 0.0174533f);
    EXPECT_EQ(Const::Rad2Deg, 57.2958f);
    EXPECT_TRUE(std::isinf(Const::Infinity) && Const::Infinity > 0);
    EXPECT_TRUE(std::isinf(Const::NegativeInfinity) && Const::NegativeInfinity < 0);
}

TEST(FltTest, ClampAndLerp) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN compares false with both limits, so it passes through Clamp unchanged.
    EXPECT_TRUE(std::isnan(Flt::Clamp(nan, 0.0f, 1.0f)));
    EXPECT_EQ(Flt::Clamp(-1.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(Flt::Clamp(2.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(Flt::Clamp(0.25f, 0.0f, 1.0f), 0.25f);
    // min above max: min is tested first, so values below min give min and
    // only values above both reach max.
    EXPECT_EQ(Flt::Clamp(0.5f, 1.0f, 0.0f), 1.0f);
    EXPECT_EQ(Flt::Clamp(5.0f, 1.0f, 0.0f), 0.0f);
    EXPECT_EQ(Flt::Clamp(-5.0f, 1.0f, 0.0f), 1.0f);
    EXPECT_EQ(Flt::Lerp(1.0f, 3.0f, 2.0f), 5.0f);
    EXPECT_EQ(Flt::Lerp(1.0f, 3.0f, 0.5f), 2.0f);
}

TEST(FltTest, PackSByteKeepsTheSign) {
    struct Case {
        float in;
        int8_t packed;
    } cases[] = {
        {1.0f, 127},     {0.5f, 63},        {-0.5f, -64},  {-1.0f, -128}, {0.0f, 0},
        {-0.0f, 0},      {2.0f, 127},       {-2.0f, -128}, {1e30f, 127},  {-1e30f, -128},
        {INFINITY, 127}, {-INFINITY, -128}, {NAN, 0},      {0.004f, 0},   {-0.004f, 0},
    };
    // The casts to int make a failure print numbers instead of characters.
    for (const auto& c : cases) EXPECT_EQ(int(Flt::PackSByte(c.in)), int(c.packed)) << c.in;

    EXPECT_EQ(Flt::UnPackSByte(127), 1.0f);
    EXPECT_EQ(Flt::UnPackSByte(-128), -1.0f);
    EXPECT_EQ(Flt::UnPackSByte(-64), -0.5f);
    EXPECT_EQ(Flt::UnPackSByte(64), float(64.0 / 127.0));
    EXPECT_EQ(Flt::UnPackSByte(0), 0.0f);
    // Negative zero equals 0.0f, so the sign bit needs a check of its own.
    EXPECT_FALSE(std::signbit(Flt::UnPackSByte(0)));
}

TEST(FltTest, PackRoundTripWithinOneStep) {
    for (int i = -1000; i <= 1000; ++i) {
        float v = float(i) / 1000.0f;
        float back = Flt::UnPackSByte(Flt::PackSByte(v));
        // The step differs by sign because the scales do. For 0.5 the way back gives 63/127, about
        // 0.496, which is off by 0.004 and within 1/127.
        float step = v > 0 ? 1.0f / 127.0f : 1.0f / 128.0f;
        EXPECT_LE(std::fabs(back - v), step) << v;
        // Small values may collapse to zero, but the sign must never flip.
        EXPECT_FALSE(v > 0 && back < 0) << v;
        EXPECT_FALSE(v < 0 && back > 0) << v;
    }
    // Packing truncates, so a byte may come back one step toward zero.
    for (int b = -128; b <= 127; ++b)
        EXPECT_LE(std::abs(Flt::PackSByte(Flt::UnPackSByte(int8_t(b))) - b), 1) << b;
}

// Arithmetic wraps at 32 bits: INT_MAX + 1 gives INT_MIN, and INT_MAX * 2 gives -2. Division drops
// the fraction towards zero, a zero divisor gives the zero vector, and INT_MIN / -1 stays INT_MIN.
// Plain signed int leaves these overflows and the zero divisor undefined, so the operators must
// not fall back to it.
TEST(VectorTest, Arithmetic) {
    EXPECT_EQ(Vector(1, 2, 3) + Vector(4, 5, 6), Vector(5, 7, 9));
    EXPECT_EQ(Vector(1, 2, 3) - Vector(4, 5, 6), Vector(-3, -3, -3));
    EXPECT_EQ(-Vector(1, -2, INT_MIN), Vector(-1, 2, INT_MIN));
    EXPECT_EQ(Vector(INT_MAX, INT_MIN, 0) + Vector(1, -1, 0), Vector(INT_MIN, INT_MAX, 0));
    EXPECT_EQ(Vector(INT_MAX, 3, -4) * 2, Vector(-2, 6, -8));
    EXPECT_EQ(Vector(2, 3, 4) / 0, Vector(0, 0, 0));
    EXPECT_EQ(Vector(7, -7, 8) / 2, Vector(3, -3, 4));
    EXPECT_EQ(Vector(INT_MIN, 6, -6) / -1, Vector(INT_MIN, -6, 6));
    // Max and Min choose per component, so the result may equal neither input.
    EXPECT_EQ(Vector::Max(Vector(1, 5, -3), Vector(2, 4, -4)), Vector(2, 5, -3));
    EXPECT_EQ(Vector::Min(Vector(1, 5, -3), Vector(2, 4, -4)), Vector(1, 4, -4));
}

TEST(VectorTest, EqualityHashDistanceText) {
    EXPECT_TRUE(Vector(1, 2, 3).Equals(Vector(1, 2, 3)));
    EXPECT_FALSE(Vector(1, 2, 3) != Vector(1, 2, 3));
    EXPECT_TRUE(Vector(1, 2, 3) != Vector(1, 2, 4));
    // The hash is the XOR of the components, so vectors with the same components in another order
    // collide.
    EXPECT_EQ(Vector(1, 2, 4).GetHashCode(), 1 ^ 2 ^ 4);
    // 50000 squared is 2.5e9, more than an int holds, so the squares must be summed in a wider
    // type.
    EXPECT_EQ(Vector(50000, 0, 0).GetMagnitude(), 50000.0);
    EXPECT_EQ(Vector(0, 0, 0).GetDistance(Vector(3, 4, 12)), 13.0);
    EXPECT_EQ(Vector(3, 4, 12).GetDistance(Vector(0, 0, 0)), 13.0);
    EXPECT_EQ(Vector(1, -2, 3).ToString(), "MMO.Common.Vector(1,-2,3)");
}

TEST(BoundingBoxTest, FromPointsContainsCorners) {
    Vector pts[] = {{1, 5, 2}, {-3, 0, 7}, {4, 2, -1}};
    BoundingBox b = BoundingBox::CreateFromPoints(pts);
    EXPECT_EQ(b.Min, Vector(-3, 0, -1));
    EXPECT_EQ(b.Max, Vector(4, 5, 7));
    EXPECT_TRUE(b.IsValid());
    // Corners run with x changing fastest, then y, all at the lowest z. The 3D list repeats that
    // order and then adds the same four at the highest z, here 7.
    auto c2 = b.GetCorners2D();
    EXPECT_EQ(c2[0], Vector(-3, 0, -1));
    EXPECT_EQ(c2[1], Vector(4, 0, -1));
    EXPECT_EQ(c2[2], Vector(-3, 5, -1));
    EXPECT_EQ(c2[3], Vector(4, 5, -1));
    auto c3 = b.GetCorners3D();
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(c3[i], c2[i]);
        EXPECT_EQ(c3[i + 4], Vector(c2[i].X, c2[i].Y, 7));
    }
    // Both bounds are inclusive, so every corner lies inside its own box.
    for (const Vector& c : c3) EXPECT_TRUE(b.Contains(c));
    EXPECT_FALSE(b.Contains(Vector(5, 0, 0)));
    EXPECT_FALSE(b.Contains(Vector(0, 0, 8)));

    EXPECT_THROW(BoundingBox::CreateFromPoints({}), std::invalid_argument);
    // EXPECT_THROW checks only the type, so a second call is needed to look at the message.
    try {
        BoundingBox::CreateFromPoints({});
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "points");
    }
}

TEST(BoundingBoxTest, IntersectAndUnion) {
    // The constructor takes the maximum corner first and the minimum second.
    BoundingBox a(Vector(2, 2, 2), Vector(0, 0, 0));
    BoundingBox touching(Vector(4, 2, 2), Vector(2, 0, 0));
    BoundingBox apart(Vector(5, 2, 2), Vector(3, 0, 0));

    // The boxes share only the plane x = 2. The result has no thickness there but still counts as
    // valid, because Min may equal Max.
    BoundingBox face = a.IntersectWith(touching);
    EXPECT_TRUE(face.IsValid());
    EXPECT_EQ(face.Min, Vector(2, 0, 0));
    EXPECT_EQ(face.Max, Vector(2, 2, 2));

    // Boxes that do not meet give an invalid box and no exception (Min.X 3 is above Max.X 2), so
    // callers must ask IsValid.
    EXPECT_FALSE(a.IntersectWith(apart).IsValid());

    BoundingBox u = a.UnionWith(touching);
    EXPECT_EQ(u, BoundingBox(Vector(4, 2, 2), Vector(0, 0, 0)));
    // The union is the smallest box around both, so it also covers the gap between x = 2 and x =
    // 3.
    EXPECT_EQ(a.UnionWith(apart), BoundingBox(Vector(5, 2, 2), Vector(0, 0, 0)));

    EXPECT_EQ(a.GetHashCode(), a.Min.GetHashCode() + a.Max.GetHashCode());
    // The corner hashes are 1 and INT_MAX, so their sum passes the top of the int range.
    BoundingBox big(Vector(INT_MAX, 0, 0), Vector(1, 0, 0));
    EXPECT_EQ(big.GetHashCode(), INT_MIN);  // wraps
}

}  // namespace
