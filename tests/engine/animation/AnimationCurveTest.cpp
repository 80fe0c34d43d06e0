// Curve evaluation against values worked out by hand from the Hermite basis.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/animation/AnimationCurve.h"

using namespace Oradun::Engine;

namespace {

TEST(AnimationCurveTest, EvaluatesHermiteSegmentsAndClampsOutside) {
    // Segment 0..1 from 0 to 1 with flat tangents: h01(s) = 3s^2 - 2s^3.
    // Segment 1..3 from 1 to -1 with slope 1 leaving and -2 arriving:
    // at t = 2, s = 0.5, dt = 2: 0.5*1 + 0.125*2*1 + 0.5*(-1) + (-0.125)*2*(-2) = 0.75.
    AnimationCurve c({{1.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {3.0f, -1.0f, -2.0f, 0.0f}});
    struct Case {
        float t, want;
    } cases[] = {
        {-5.0f, 0.0f}, {0.0f, 0.0f},  {0.25f, 0.15625f}, {0.5f, 0.5f},  {0.75f, 0.84375f},
        {1.0f, 1.0f},  {2.0f, 0.75f}, {3.0f, -1.0f},     {9.0f, -1.0f},
    };
    for (const auto& k : cases) EXPECT_NEAR(c.Evaluate(k.t), k.want, 1e-6f) << "t=" << k.t;
    EXPECT_EQ(c.keys().front().time, 0.0f);  // sorted on construction
}

TEST(AnimationCurveTest, LinearTangentsGiveAStraightLine) {
    AnimationCurve c({{0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}});
    for (float t : {0.1f, 0.25f, 0.6f, 0.9f}) EXPECT_NEAR(c.Evaluate(t), t, 1e-6f);
}

TEST(AnimationCurveTest, EmptySingleAndNaN) {
    EXPECT_EQ(AnimationCurve().Evaluate(1.0f), 0.0f);
    AnimationCurve one({{2.0f, 7.0f, 0.0f, 0.0f}});
    EXPECT_EQ(one.Evaluate(0.0f), 7.0f);
    EXPECT_EQ(one.Evaluate(5.0f), 7.0f);
    AnimationCurve two({{0.0f, 3.0f, 0.0f, 0.0f}, {1.0f, 4.0f, 0.0f, 0.0f}});
    EXPECT_EQ(two.Evaluate(std::nanf("")), 3.0f);
}

// Many keys (found by a binary search rather than a scan): a zigzag of
// straight segments, each key's tangents the slope of its segment.
TEST(AnimationCurveTest, ManyKeysFindTheirSegment) {
    std::vector<Keyframe> keys;
    // Odd keys are peaks (value 1, slope 1 arriving, -1 leaving), even keys
    // troughs.
    for (int i = 0; i <= 40; ++i)
        keys.push_back({float(i), i % 2 ? 1.0f : 0.0f, i % 2 ? 1.0f : -1.0f, i % 2 ? -1.0f : 1.0f});
    AnimationCurve c(keys);
    for (float t : {0.25f, 7.5f, 20.0f, 20.75f, 33.25f, 39.9f}) {
        const float frac = t - std::floor(t);
        const float want = int(t) % 2 ? 1.0f - frac : frac;
        EXPECT_NEAR(c.Evaluate(t), want, 1e-5f) << "t=" << t;
    }
}

}  // namespace
