// Scroll views on the virtual clock, against positions worked out by hand:
// the normalised position and ScrollTo, a clamped drag stopping at the
// edge, an elastic over-drag (rubber) and its spring back, inertia's
// deceleration, the viewport's mask, drags that start on a button inside,
// and a recycling list of a thousand rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/ui/UiFixture.h"

using namespace Oradun::Engine;

namespace RcTest {
namespace {

class ScrollRectTest : public UiFixture {
protected:
    // A 200 x 200 view at (100, 100) scrolling a 200 x 600 content
    // vertically; the content hangs from the view's top edge.
    void SetUp() override {
        RectTransform& view = Box("View", 100, 100, 200, 200);
        view.Object().AddComponent<Image>();
        scroll = &view.Object().AddComponent<ScrollRect>();
        content = &Node("Content", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {200, 600}, &view.Object());
        Box("Row", 0, 0, 200, 40, &content->Object())
            .Object()
            .AddComponent<Image>();  // at the content's bottom
        scroll->horizontal = false;
        scroll->SetContent(content);
        subs.push_back(scroll->onValueChanged.AddListener([this](Vector2 v) { changes.push_back(v); }));
    }
    float Y() const { return content->anchoredPosition().y; }
    // A drag by dy in four moves, released in a frame of dt.
    void DragBy(float dy, float releaseDt = UiDriver::kFrame) {
        const Vector2 from{200, 200};
        ui.DownAt(from);
        for (int k = 1; k <= 4; ++k) ui.MoveTo(from + Vector2{0, dy * static_cast<float>(k) / 4.0f});
        ui.GetInput().InjectMouseButton(0, false);
        ui.Step(1, releaseDt);
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    std::vector<Vector2> changes;
    std::vector<Subscription> subs;
};

TEST_F(ScrollRectTest, NormalisedPositionRunsFromTheBottomUp) {
    ui.Step();
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);  // the top shows
    ui.ScrollTo("View", {0, 0});
    EXPECT_FLOAT_EQ(Y(), 400.0f);  // the content's bottom on the view's bottom
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
    ui.ScrollTo("View", {0, 0.25f});
    EXPECT_FLOAT_EQ(Y(), 300.0f);
    ASSERT_FALSE(changes.empty());
    EXPECT_FLOAT_EQ(changes.back().y, 0.25f);
    // Content no taller than the view: 0 when it sits at or above the view's bottom.
    content->SetSizeDelta({200, 100});
    content->SetAnchoredPosition({0, 0});
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
}

TEST_F(ScrollRectTest, ViewportMasksTheContent) {
    ui.Step();
    EXPECT_NE(ui.GetScene().FindByName("View")->GetComponent<RectMask2D>(), nullptr);
    EXPECT_FALSE(ui.IsVisible("Row"));  // 400 below the view's top: cut away
    ui.ScrollTo("View", {0, 0});
    EXPECT_TRUE(ui.IsVisible("Row"));
    // Cut in part (20 of its 40 below the view): drawn in a batch clipped to
    // the view, the renderer's scissor; the view's own image is not clipped.
    ui.ScrollTo("View", {0, 0.05f});
    EXPECT_FLOAT_EQ(ui.Get("Row").GetComponent<RectTransform>()->WorldRect().yMin(), 80.0f);
    const UiDrawList& l = ui.Ui().BuildDrawList();
    ASSERT_EQ(l.batches.size(), 2u);
    EXPECT_FALSE(l.batches[0].clipped);
    EXPECT_TRUE(l.batches[1].clipped);
    EXPECT_EQ(l.batches[1].clip, (UiRect{100, 100, 200, 200}));
}

TEST_F(ScrollRectTest, ClampedDragStopsAtTheEdges) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->inertia = false;
    ui.Step();
    DragBy(-100);  // pulls the top down: nothing to show above it
    EXPECT_FLOAT_EQ(Y(), 0.0f);
    // Up by 100: the drag starts 25 px in (the first move passes the
    // threshold), so the content follows the last 75.
    DragBy(100);
    EXPECT_FLOAT_EQ(Y(), 75.0f);
    ui.Step(10);
    EXPECT_FLOAT_EQ(Y(), 75.0f);
    for (int i = 0; i < 6; ++i) DragBy(100);
    EXPECT_FLOAT_EQ(Y(), 400.0f);  // the bottom edge
}

TEST_F(ScrollRectTest, ElasticOverDragStretchesAndSpringsBack) {
    scroll->inertia = false;  // the spring alone
    ui.Step();
    // 75 px past the top in a 200 view shows (1 - 1 / (75 * 0.55 / 200 + 1)) * 200 = 34.19689.
    DragBy(-100, 0.1f);
    // Then the spring, smooth time 0.1 s in 0.1 s frames (omega 20, x 2,
    // e = 1 / 6.8): from -34.19689 at rest to -15.08686 (speed 201.158),
    // -3.69776 (59.164), -0.76130.
    EXPECT_NEAR(Y(), -15.08686f, 1e-3f);
    ui.Step(1, 0.1f);
    EXPECT_NEAR(Y(), -3.69776f, 1e-3f);
    ui.Step(1, 0.1f);
    EXPECT_NEAR(Y(), -0.76130f, 1e-3f);
    ui.Step(30, 0.1f);
    EXPECT_NEAR(Y(), 0.0f, 1e-3f);
    EXPECT_EQ(scroll->velocity().y, 0.0f);
}

TEST_F(ScrollRectTest, InertiaDeceleratesByTheRatePerSecond) {
    ui.ScrollTo("View", {0, 0.5f});  // y 200, inside the edges
    scroll->SetVelocity({0, 100});
    ui.Step(1, 0.25f);
    // 100 * 0.135^0.25 = 60.61547, moved by a quarter of that.
    EXPECT_NEAR(scroll->velocity().y, 60.61547f, 1e-3f);
    EXPECT_NEAR(Y(), 215.15387f, 1e-3f);
    // Clamped, a fast fling stops at the bottom edge.
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->SetVelocity({0, 5000});
    ui.Step(4, 0.25f);
    EXPECT_FLOAT_EQ(Y(), 400.0f);
}

TEST_F(ScrollRectTest, DragStartingOnAButtonScrollsAndDoesNotClick) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->inertia = false;
    RectTransform& b = Box("Button", 0, 450, 200, 150, &content->Object());  // the content's top 150
    b.Object().AddComponent<Image>();
    Button& button = b.Object().AddComponent<Button>();
    int clicks = 0;
    subs.push_back(button.onClick.AddListener([&] { ++clicks; }));
    ui.Step();
    DragBy(100);
    EXPECT_FLOAT_EQ(Y(), 75.0f);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button.IsPointerDown());
    ui.ClickAt({200, 280});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollRectTest, RecyclingListKeepsOnlyTheShownRowsAlive) {
    auto& list = scroll->Object().AddComponent<RecyclingList>();
    list.itemSize = 40;
    int made = 0;
    list.makeItem = [&](RectTransform& parent) -> RectTransform& {
        RectTransform& rt = Box("Item" + std::to_string(made++), 0, 0, 200, 40, &parent.Object());
        rt.Object().AddComponent<Text>();
        return rt;
    };
    list.bindItem = [](int index, RectTransform& item) {
        item.Object().GetComponent<Text>()->SetText("Row " + std::to_string(index));
    };
    list.SetCount(1000);
    EXPECT_FLOAT_EQ(content->rect().height, 40000.0f);
    ui.Step();
    ASSERT_NE(list.ItemFor(0), nullptr);
    EXPECT_EQ(list.ItemFor(0)->Object().GetComponent<Text>()->text(), "Row 0");
    EXPECT_NE(list.ItemFor(4), nullptr);
    EXPECT_EQ(list.ItemFor(5), nullptr);  // 200 / 40: rows 0..4 (row 5 starts at the view's bottom)
    EXPECT_EQ(list.pooledItems(), 5);
    EXPECT_FLOAT_EQ(list.ItemFor(1)->WorldRect().yMax(), 260.0f);

    ui.ScrollTo("View", {0, 0});
    ASSERT_NE(list.ItemFor(999), nullptr);
    EXPECT_EQ(list.ItemFor(999)->Object().GetComponent<Text>()->text(), "Row 999");
    EXPECT_EQ(list.ItemFor(0), nullptr);
    EXPECT_FLOAT_EQ(list.ItemFor(999)->WorldRect().yMin(), 100.0f);
    EXPECT_EQ(made, 5);  // reused, not made again
    // Half way, the view's top is 19,900 down: rows 497 (ends 19,920 down) to 502.
    ui.ScrollTo("View", {0, 0.5f});
    EXPECT_NE(list.ItemFor(497), nullptr);
    EXPECT_NE(list.ItemFor(502), nullptr);
    EXPECT_EQ(list.ItemFor(503), nullptr);
    EXPECT_EQ(made, 6);
    EXPECT_EQ(list.pooledItems(), 6);
    // Sizes that make no sense fall back to 1 and no spacing; the items shown stay bounded.
    list.itemSize = NAN;
    list.spacing = INFINITY;
    list.Refresh();
    EXPECT_FLOAT_EQ(content->rect().height, 1000.0f);
    EXPECT_LE(list.pooledItems(), RecyclingList::kMaxShownItems);
}

TEST_F(ScrollRectTest, ContentSizedByAFittedColumnScrollsOverItsRows) {
    // The usual list: a column of ten 50-tall rows that a fitter sizes.
    auto& col = content->Object().AddComponent<VerticalLayoutGroup>();
    col.childForceExpandHeight = false;
    content->Object().AddComponent<ContentSizeFitter>().verticalFit =
        ContentSizeFitter::FitMode::PreferredSize;
    ui.Get("Row").SetActive(false);
    for (int i = 0; i < 10; ++i)
        Box("R" + std::to_string(i), 0, 0, 10, 10, &content->Object())
            .Object()
            .AddComponent<LayoutElement>()
            .m_preferredHeight = 50;
    ui.Step();
    EXPECT_FLOAT_EQ(content->rect().height, 500.0f);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
    ui.ScrollTo("View", {0, 0});
    EXPECT_FLOAT_EQ(Y(), 300.0f);
    EXPECT_FLOAT_EQ(ui.Get("R9").GetComponent<RectTransform>()->WorldRect().yMin(), 100.0f);
    // Five rows fewer: the content shrinks and the clamped view springs back to the new bottom.
    for (int i = 5; i < 10; ++i) ui.Get("R" + std::to_string(i)).SetActive(false);
    scroll->movementType = ScrollRect::MovementType::Clamped;
    ui.Step(2);
    EXPECT_FLOAT_EQ(content->rect().height, 250.0f);
    EXPECT_FLOAT_EQ(Y(), 50.0f);
}

}  // namespace
}  // namespace RcTest
