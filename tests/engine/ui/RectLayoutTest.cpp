// Rect transforms against rects computed by hand: stretched, cornered and
// centred nodes, a nested node following its parent's resize, the scaler at
// two resolutions, children notifications and sibling order.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/ui/UiFixture.h"

using namespace Oradun::Engine;

namespace RcTest {
namespace {

void ExpectWorld(const RectTransform& rt, float x0, float y0, float x1, float y1) {
    const auto c = rt.GetWorldCorners();
    EXPECT_NEAR(c[0].x, x0, 1e-3f);
    EXPECT_NEAR(c[0].y, y0, 1e-3f);
    EXPECT_NEAR(c[2].x, x1, 1e-3f);
    EXPECT_NEAR(c[2].y, y1, 1e-3f);
    EXPECT_NEAR(c[1].x, x0, 1e-3f);  // top left
    EXPECT_NEAR(c[1].y, y1, 1e-3f);
}

class RectLayoutTest : public UiFixture {};

TEST_F(RectLayoutTest, StretchCornerCentreAndNested) {
    ui.Ui().LayOut();
    const RectTransform& root = *canvasObject.GetComponent<RectTransform>();
    EXPECT_EQ(root.rect(), (UiRect{-400, -300, 800, 600}));
    ExpectWorld(root, 0, 0, 800, 600);

    // Stretched with a margin: 10 left, 20 below, 30 right, 40 above.
    RectTransform& stretch = Node("Stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    stretch.SetOffsetMin({10, 20});
    stretch.SetOffsetMax({-30, -40});
    EXPECT_EQ(stretch.sizeDelta(), (Vector2{-40, -60}));
    EXPECT_EQ(stretch.anchoredPosition(), (Vector2{-10, -10}));
    EXPECT_EQ(stretch.rect(), (UiRect{-380, -270, 760, 540}));
    ExpectWorld(stretch, 10, 20, 770, 560);

    // The top-right corner, pivot on that corner, 5 in from both edges.
    RectTransform& corner = Node("Corner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {100, 50});
    EXPECT_EQ(corner.rect(), (UiRect{-100, -50, 100, 50}));
    ExpectWorld(corner, 695, 545, 795, 595);

    // Centred, moved right 20 and down 10.
    RectTransform& centre = Node("Centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {20, -10}, {200, 100});
    ExpectWorld(centre, 320, 240, 520, 340);

    // The left half of the stretched node, pivot bottom left.
    RectTransform& half = Node("Half", {0, 0}, {0.5f, 1}, {0, 0}, {}, {}, &stretch.Object());
    EXPECT_EQ(half.rect(), (UiRect{0, 0, 380, 540}));
    ExpectWorld(half, 10, 20, 390, 560);

    // The parent grows its right margin by 100: the half follows at once.
    stretch.SetOffsetMax({-130, -40});
    EXPECT_EQ(half.rect(), (UiRect{0, 0, 330, 540}));
    ExpectWorld(half, 10, 20, 340, 560);

    // Offsets read back as set; a size along one axis keeps the anchors.
    EXPECT_EQ(stretch.offsetMin(), (Vector2{10, 20}));
    EXPECT_EQ(stretch.offsetMax(), (Vector2{-130, -40}));
    centre.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 50);
    ExpectWorld(centre, 395, 240, 445, 340);
    // Non-finite input is refused.
    centre.SetSizeDelta({NAN, 1});
    EXPECT_EQ(centre.sizeDelta(), (Vector2{50, 100}));
}

TEST_F(RectLayoutTest, ScalerByReferenceResolution) {
    auto& scaler = canvasObject.AddComponent<CanvasScaler>();
    scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {800, 600};
    RectTransform& corner = Node("Corner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {100, 50});
    const RectTransform& root = *canvasObject.GetComponent<RectTransform>();

    struct Case {
        int w, h;
        float match, scale;
    };
    // 1600 x 1200 doubles both ways; 1600 x 600 doubles the width only, so
    // matching halfway gives 2^0.5 and matching the height 1.
    for (const Case& c : {Case{1600, 1200, 0.0f, 2.0f}, Case{1600, 600, 0.5f, std::sqrt(2.0f)},
                          Case{1600, 600, 1.0f, 1.0f}, Case{1600, 600, 0.0f, 2.0f}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " match " << c.match);
        ui.GetInput().SetScreen({c.w, c.h, 0});
        scaler.matchWidthOrHeight = c.match;
        ui.Ui().LayOut();
        EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-5f);
        EXPECT_NEAR(root.rect().width, c.w / c.scale, 1e-2f);
        EXPECT_NEAR(root.rect().height, c.h / c.scale, 1e-2f);
        // The corner node keeps its canvas size and sits 5 canvas units in.
        ExpectWorld(corner, c.w - 105 * c.scale, c.h - 55 * c.scale, c.w - 5 * c.scale, c.h - 5 * c.scale);
    }
    scaler.uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    scaler.scaleFactor = 1.5f;
    EXPECT_FLOAT_EQ(scaler.ScaleFor({1, 1}), 1.5f);
    scaler.scaleFactor = -1;
    EXPECT_FLOAT_EQ(scaler.ScaleFor({1, 1}), 1.0f);
}

struct ChildWatcher : Component, ITransformChildrenChanged {
    ChildWatcher() : Component(0, kPassNone) {}
    int changes = 0;
    void OnTransformChildrenChanged() override { ++changes; }
};

TEST_F(RectLayoutTest, ChildrenChangedAndSiblingOrder) {
    RectTransform& list = Box("List", 0, 0, 100, 100);
    auto& w = list.Object().AddComponent<ChildWatcher>();
    int events = 0;
    auto sub = list.onChildrenChanged.AddListener([&] { ++events; });
    RectTransform& a = Box("A", 0, 0, 10, 10, &list.Object());
    ui.Ui().LayOut();
    EXPECT_EQ(w.changes, 0);  // the first look only records
    RectTransform& b = Box("B", 0, 0, 10, 10, &list.Object());
    ui.Ui().LayOut();
    ui.Ui().LayOut();
    EXPECT_EQ(w.changes, 1);
    b.SetAsFirstSibling();
    ui.Ui().LayOut();
    EXPECT_EQ(w.changes, 2);
    EXPECT_EQ(b.GetSiblingIndex(), 0);
    EXPECT_EQ(a.GetSiblingIndex(), 1);
    ui.GetScene().Destroy(a.Object());
    ui.Ui().LayOut();
    EXPECT_EQ(w.changes, 3);
    EXPECT_EQ(events, 3);
}

}  // namespace
}  // namespace RcTest
