/*
 * These tests check how transforms combine local and world values along a parent chain, and how
 * the child lists behave when objects are moved, reordered or destroyed. Each test builds a small
 * hierarchy in a fresh context, changes it, and compares the result with values worked out by hand
 * or read before the change. Two table-driven suites cover reparenting and world scale, including
 * negative scales. Refused operations are checked twice: the old state must remain, and an error
 * must be logged for each.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/scene/FindBelow.h"
#include "engine/scene/Scene.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

// An absolute tolerance, which suits the small coordinates used here. Much larger values would
// need a wider one because float spacing grows with size.
constexpr float kTol = 1e-4f;

// Copies both arguments first, so an expression with calls is evaluated once and not once per
// axis. The do-while makes the macro a single statement. A braced Vector3 must be wrapped in
// parentheses, because the preprocessor would otherwise split it at its commas.
#define EXPECT_VEC_NEAR(a, b)                                    \
    do {                                                         \
        const Vector3 a_ = (a), b_ = (b);                        \
        EXPECT_NEAR(a_.x, b_.x, kTol) << #a " vs " #b << " (x)"; \
        EXPECT_NEAR(a_.y, b_.y, kTol) << #a " vs " #b << " (y)"; \
        EXPECT_NEAR(a_.z, b_.z, kTol) << #a " vs " #b << " (z)"; \
    } while (0)

// The angles are in degrees. Scale defaults to one, so a table row may leave it out; a zero
// default would collapse everything below the object.
struct Pose {
    Vector3 position;
    Vector3 euler;
    Vector3 scale = Vector3::One();
};

// Sets local values only. For an object without a parent these are also its world values.
void Place(Transform& t, const Pose& p) {
    t.SetLocalPosition(p.position);
    t.SetLocalRotation(Quaternion::Euler(p.euler));
    t.SetLocalScale(p.scale);
}

struct ReparentCase {
    const char* name;
    Pose oldParent, newParent, child;
    bool keepWorld;
};

class Reparent : public ::testing::TestWithParam<ReparentCase> {};

// The world pose is kept (or the local one, without keepWorld) across the
// move, and the relation world = parent * local holds afterwards.
TEST_P(Reparent, KeepsTheChosenPose) {
    const ReparentCase& c = GetParam();
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    Transform& a = scene.CreateObject("a").GetTransform();
    Transform& b = scene.CreateObject("b").GetTransform();
    Transform& child = scene.CreateObject("child", &a).GetTransform();
    // All three poses are set while the child is still under a, so the world values read next
    // describe the state before the move.
    Place(a, c.oldParent);
    Place(b, c.newParent);
    Place(child, c.child);
    const Vector3 worldPos = child.Position();
    const Vector3 worldFwd = child.Forward();
    const Vector3 worldUp = child.Up();
    // Forward and up are compared as well as position, because two of the axes fix the orientation
    // without depending on how a quaternion is signed.
    const Vector3 lossy = child.LossyScale();
    const Vector3 localPos = child.LocalPosition();

    ASSERT_TRUE(child.SetParent(&b, c.keepWorld));
    EXPECT_EQ(child.Parent(), &b);
    EXPECT_EQ(b.GetChild(0), &child);
    EXPECT_EQ(a.ChildCount(), 0);
    // Only one side can stay fixed when the parents differ: either the world pose is kept and the
    // local one recomputed, or the local pose is kept and the world one follows the new parent.
    if (c.keepWorld) {
        EXPECT_VEC_NEAR(child.Position(), worldPos);
        EXPECT_VEC_NEAR(child.Forward(), worldFwd);
        EXPECT_VEC_NEAR(child.Up(), worldUp);
        EXPECT_VEC_NEAR(child.LossyScale(), lossy);
    } else {
        EXPECT_VEC_NEAR(child.LocalPosition(), localPos);
        EXPECT_VEC_NEAR(child.Position(), b.TransformPoint(localPos));
    }
    // Holds in both modes, and checks the cached or computed position against the parent's matrix
    // directly.
    EXPECT_VEC_NEAR(child.Position(), b.LocalToWorldMatrix().MultiplyPoint3x4(child.LocalPosition()));
}

// In the first row the child's world position is (1, 2, 3) + (1, 0, 0) = (2, 2, 3), so under the
// new parent at (-4, 0, 2) its local position becomes (6, 2, 1). In UniformScaleKeepWorld the
// world scale is 2 * 3 = 6, so under a parent of 0.5 the local scale becomes 12. Rows that keep
// the world pose never combine a rotation with unequal scales, since that can produce a shear
// which position, rotation and scale cannot express.
const ReparentCase kReparentCases[] = {
    {"TranslatedParentsKeepWorld",
     {{1, 2, 3}, {}, {1, 1, 1}},
     {{-4, 0, 2}, {}, {1, 1, 1}},
     {{1, 0, 0}, {}},
     true},
    {"RotatedParentsKeepWorld",
     {{0, 0, 0}, {0, 90, 0}},
     {{5, 0, 0}, {30, 0, 0}},
     {{0, 0, 2}, {0, 45, 0}},
     true},
    {"UniformScaleKeepWorld",
     {{0, 0, 0}, {}, {2, 2, 2}},
     {{0, 1, 0}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}},
     {{1, 1, 1}, {10, 20, 30}, {3, 3, 3}},
     true},
    {"NegativeScaleParentKeepWorld",
     {{0, 0, 0}, {}, {-1, 1, 1}},
     {{2, 0, 0}, {0, 0, 0}, {1, 1, 1}},
     {{1, 0, 0}, {0, 0, 0}, {1, 2, 1}},
     true},
    {"IntoNegativeScaleParentKeepWorld",
     {{0, 0, 0}, {}, {1, 1, 1}},
     {{0, 0, 0}, {}, {1, 1, -2}},
     {{0, 0, 3}, {}, {1, 1, 1}},
     true},
    {"RotatedAndScaledKeepLocal",
     {{1, 0, 0}, {0, 90, 0}, {2, 2, 2}},
     {{0, 3, 0}, {0, -90, 0}, {1, 1, 1}},
     {{0, 0, 1}, {0, 10, 0}},
     false},
    {"NegativeScaleKeepLocal",
     {{0, 0, 0}, {}, {1, 1, 1}},
     {{0, 0, 0}, {}, {-1, 1, 1}},
     {{2, 0, 0}, {}},
     false},
};

INSTANTIATE_TEST_SUITE_P(Transform, Reparent, ::testing::ValuesIn(kReparentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Transform, WorldValuesFollowTheParentChain) {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    Transform& p = scene.CreateObject("p").GetTransform();
    Transform& c = scene.CreateObject("c", &p).GetTransform();
    p.SetLocalPosition({10, 0, 0});
    p.SetLocalRotation(Quaternion::Euler(0, 90, 0));  // forward turns to +x
    p.SetLocalScale({2, 2, 2});
    c.SetLocalPosition({0, 0, 1});
    // The local offset of 1 along z is doubled by the scale and turned onto +x by the rotation: 10
    // + 2 = 12.
    EXPECT_VEC_NEAR(c.Position(), (Vector3{12, 0, 0}));
    EXPECT_VEC_NEAR(c.Forward(), Vector3::Right());
    // The same quarter turn that takes forward to +x takes right to -z.
    EXPECT_VEC_NEAR(c.Right(), Vector3::Back());
    EXPECT_VEC_NEAR(c.Up(), Vector3::Up());
    EXPECT_VEC_NEAR(c.LossyScale(), (Vector3{2, 2, 2}));
    c.SetPosition({10, 4, 0});
    // The world offset from the parent is (0, 4, 0). The turn about y leaves it alone, and
    // dividing by the scale of 2 gives (0, 2, 0).
    EXPECT_VEC_NEAR(c.LocalPosition(), (Vector3{0, 2, 0}));
    c.SetRotation(Quaternion::Identity());
    // A world rotation of identity needs a local turn of -90 to cancel the parent's 90, and the
    // angle is read back as 270.
    EXPECT_VEC_NEAR(c.LocalEulerAngles(), (Vector3{0, 270, 0}));
    EXPECT_VEC_NEAR(c.InverseTransformPoint(c.TransformPoint({1, 2, 3})), (Vector3{1, 2, 3}));
}

// One parent and child pair with the world scale expected on the child's own axes. The parent has
// no rotation, so only the child's turn decides which parent axis each scale comes from.
struct LossyCase {
    const char* name;
    Vector3 parentScale;
    Vector3 childEuler;
    Vector3 childScale;
    Vector3 lossy;
};

class LossyScale : public ::testing::TestWithParam<LossyCase> {};

TEST_P(LossyScale, KeepsTheSignPerOwnAxis) {
    const LossyCase& c = GetParam();
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    Transform& p = scene.CreateObject("p").GetTransform();
    Transform& ch = scene.CreateObject("c", &p).GetTransform();
    p.SetLocalScale(c.parentScale);
    ch.SetLocalRotation(Quaternion::Euler(c.childEuler));
    ch.SetLocalScale(c.childScale);
    EXPECT_VEC_NEAR(ch.LossyScale(), c.lossy);
}

// In NonUniformTurned the child's quarter turn about y lays its x axis along the parent's z and
// its z axis along the parent's x. The parent's (2, 1, 3) is therefore seen as (3, 1, 2).
const LossyCase kLossyCases[] = {
    {"OwnNegativeAxis", {1, 1, 1}, {}, {-2, 1, 1}, {-2, 1, 1}},
    {"ParentNegativeAxis", {-1, 1, 1}, {}, {1, 3, 1}, {-1, 3, 1}},
    {"TwoNegativesCancel", {-1, 1, 1}, {}, {-1, 1, 1}, {1, 1, 1}},
    // The child's x axis lies along the parent's z: the parent's flip of x
    // lands on the child's z.
    {"ParentFlipSeenAlongTurnedAxes", {-1, 1, 1}, {0, 90, 0}, {1, 1, 1}, {1, 1, -1}},
    {"NonUniformTurned", {2, 1, 3}, {0, 90, 0}, {1, 1, 1}, {3, 1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Transform, LossyScale, ::testing::ValuesIn(kLossyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers three refused parents: the object itself, one of its descendants, and a destroyed object.
// Accepting either of the first two would close a cycle, and any walk up the parents would never
// end.
TEST(Transform, RefusedParentsChangeNothing) {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    Transform& a = scene.CreateObject("a").GetTransform();
    Transform& b = scene.CreateObject("b", &a).GetTransform();
    Transform& c = scene.CreateObject("c", &b).GetTransform();
    Transform& dead = scene.CreateObject("dead").GetTransform();
    scene.Destroy(dead.Object());
    EXPECT_FALSE(a.SetParent(&a));
    EXPECT_FALSE(a.SetParent(&c));  // its own grandchild
    EXPECT_FALSE(c.SetParent(&dead));
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_EQ(c.Parent(), &b);
    EXPECT_EQ(t.log.Count(ELogType::Error), 3u);
}

TEST(Transform, ChildrenEnumerateInOrder) {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    Transform& p = scene.CreateObject("p").GetTransform();
    for (const char* n : {"x", "y", "z"}) scene.CreateObject(n, &p);
    auto names = [&] {
        std::string s;
        for (Transform* c : p.Children()) s += c->Object().Name();
        return s;
    };
    EXPECT_EQ(names(), "xyz");
    // Moving z from index 2 to the front shifts the others back by one, so x is now at index 1.
    p.GetChild(2)->SetSiblingIndex(0);
    EXPECT_EQ(names(), "zxy");
    EXPECT_EQ(p.Find("x")->GetSiblingIndex(), 1);
    scene.Destroy(p.Find("x")->Object());
    EXPECT_EQ(names(), "zy");  // gone from the list at once
    EXPECT_EQ(p.GetChild(5), nullptr);
    p.Find("z")->SetParent(nullptr);
    EXPECT_EQ(names(), "y");
    // Clearing the parent makes z a root, next to p.
    EXPECT_EQ(scene.Roots().size(), 2u);
}

TEST(Transform, FindBelowSearchesTheSubtreeDepthFirst) {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    // The names m and b each occur twice, so a result shows which one the search reached first.
    // One b hangs under the deep m, the other directly under the root.
    Transform& root = scene.CreateObject("m").GetTransform();
    Transform& a = scene.CreateObject("a", &root).GetTransform();
    Transform& deep = scene.CreateObject("m", &a).GetTransform();
    Transform& b = scene.CreateObject("b", &root).GetTransform();
    scene.CreateObject("b", &deep);
    scene.CreateObject("", &b);
    EXPECT_EQ(FindBelow(root, "m"), &deep) << "not the root itself";
    ASSERT_NE(FindBelow(root, "b"), nullptr);
    EXPECT_EQ(FindBelow(root, "b")->Parent(), &deep) << "a's subtree comes before its next sibling";
    EXPECT_EQ(FindBelow(b, "a"), nullptr);
    EXPECT_EQ(FindBelow(root, ""), nullptr) << "even with an unnamed child";
}

// Many children of one parent destroyed or moved away in every order (past
// the point where the list closes its holes): the children read in order
// with the gone ones left out, and indexes, lookups and new children stay
// right.
TEST(Transform, ManyChildrenLeavingKeepTheirOrder) {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    Transform& p = scene.CreateObject("p").GetTransform();
    Transform& other = scene.CreateObject("other").GetTransform();
    std::vector<Transform*> kids;
    // The name of each child equals its index, so the order can be checked by reading the names.
    for (int i = 0; i < 300; ++i) kids.push_back(&scene.CreateObject(std::to_string(i), &p).GetTransform());
    auto names = [&] {
        std::vector<std::string> out;
        for (Transform* c : p.Children()) out.push_back(c->Object().Name());
        return out;
    };
    std::vector<std::string> want;
    for (int i = 0; i < 300; ++i)
        if (i % 3 == 0) want.push_back(std::to_string(i));
    // Children with remainder 2 are destroyed from the back, and those with remainder 1 are moved
    // away from the front. This mixes both ways of leaving and both directions, and leaves the 100
    // multiples of 3.
    for (int i = 299; i >= 0; --i)
        if (i % 3 == 2) scene.Destroy(kids[size_t(i)]->Object());
    for (int i = 0; i < 300; ++i)
        if (i % 3 == 1) {
            ASSERT_TRUE(kids[size_t(i)]->SetParent(&other));
        }
    EXPECT_EQ(names(), want);
    EXPECT_EQ(p.ChildCount(), 100);
    EXPECT_EQ(other.ChildCount(), 100);
    EXPECT_EQ(other.GetChild(0)->Object().Name(), "1");
    // The remaining children are 0, 3, 6 and so on, so position 50 holds number 150.
    EXPECT_EQ(p.GetChild(50), kids[150]);
    EXPECT_EQ(kids[150]->GetSiblingIndex(), 50);
    EXPECT_EQ(p.Find("297"), kids[297]);
    EXPECT_EQ(p.Find("298"), nullptr);
    kids[150]->SetSiblingIndex(0);
    scene.Destroy(kids[0]->Object());
    Transform& late = scene.CreateObject("late", &p).GetTransform();
    EXPECT_EQ(p.GetChild(0), kids[150]);
    EXPECT_EQ(kids[3]->GetSiblingIndex(), 1);
    // The list held 100, lost number 0 and gained this one, so the newcomer takes the last index,
    // 99.
    EXPECT_EQ(late.GetSiblingIndex(), 99);
    EXPECT_EQ(names().back(), "late");
    // Every child leaving from the front, one by one.
    for (Transform* c : std::vector<Transform*>(p.Children())) scene.Destroy(c->Object());
    EXPECT_EQ(p.ChildCount(), 0);
    EXPECT_EQ(scene.FindByName("297"), nullptr);
    // Number 1 was moved to the other parent earlier, so emptying p must not touch it.
    EXPECT_EQ(scene.FindByName("1"), &kids[1]->Object());
}

TEST(Transform, ReparentUnderInactiveParentDeactivates) {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    SceneObject& off = scene.CreateObject("off");
    off.SetActive(false);
    SceneObject& o = scene.CreateObject("o");
    EXPECT_TRUE(o.ActiveInHierarchy());
    o.GetTransform().SetParent(&off.GetTransform());
    // The object's own switch is untouched; only the state combined with its parents changes.
    EXPECT_TRUE(o.ActiveSelf());
    EXPECT_FALSE(o.ActiveInHierarchy());
}

TEST(Transform, NonFiniteValuesAreRefused) {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    Transform& a = scene.CreateObject("a").GetTransform();
    a.SetLocalPosition({1, 2, 3});
    a.SetPosition({NAN, 0, 0});
    a.SetLocalScale({INFINITY, 1, 1});
    // A single bad component refuses the whole vector: y and z keep 2 and 3 and do not become the
    // zeros passed with the NaN.
    EXPECT_VEC_NEAR(a.Position(), (Vector3{1, 2, 3}));
    EXPECT_VEC_NEAR(a.LocalScale(), Vector3::One());
    EXPECT_EQ(t.log.Count(ELogType::Error), 2u);
}

}  // namespace
