// Layout groups, layout elements and content size fitters against sizes
// worked out by hand: padding, spacing, flexible children sharing the
// spare room, an element disabled and enabled again (and a child taken
// out), a fitter sizing a vertical group of texts, and nested groups.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ui/Layout.h"
#include "tests/engine/ui/UiFixture.h"

using namespace Oradun::Engine;

namespace RcTest {
namespace {

class LayoutGroupTest : public UiFixture {
protected:
    LayoutElement& Element(const std::string& name, SceneObject& parent, float preferred, float min = -1,
                           float flexible = -1) {
        RectTransform& rt = Box(name, 0, 0, 10, 10, &parent);
        auto& le = rt.Object().AddComponent<LayoutElement>();
        le.m_preferredWidth = preferred;
        le.m_minWidth = min;
        le.m_flexibleWidth = flexible;
        return le;
    }
    // The node's screen span along x, and along y.
    std::pair<float, float> SpanX(const std::string& name) {
        const UiRect r = ui.Get(name).GetComponent<RectTransform>()->WorldRect();
        return {r.xMin(), r.xMax()};
    }
    std::pair<float, float> SpanY(const std::string& name) {
        const UiRect r = ui.Get(name).GetComponent<RectTransform>()->WorldRect();
        return {r.yMin(), r.yMax()};
    }
    using Span = std::pair<float, float>;
};

TEST_F(LayoutGroupTest, RowSharesTheSpareRoomAndFollowsElementsTurnedOffAndOn) {
    // A 300 x 100 row, padding 10 left and right and 5 top and bottom,
    // spacing 10; children controlled, only C flexible.
    SceneObject& row = Box("Row", 0, 0, 300, 100).Object();
    auto& g = row.AddComponent<HorizontalLayoutGroup>();
    g.padding = {10, 10, 5, 5};
    g.spacing = 10;
    g.childForceExpandWidth = false;
    SceneObject& a = Element("A", row, 50).Object();
    LayoutElement& b = Element("B", row, 70, 20);
    Element("C", row, 40, -1, 1);
    ui.Step();
    // Preferred total 10 + 50 + 10 + 70 + 10 + 40 + 10 = 200: the spare 100 goes to C.
    EXPECT_EQ(SpanX("A"), (Span{10, 60}));
    EXPECT_EQ(SpanX("B"), (Span{70, 140}));
    EXPECT_EQ(SpanX("C"), (Span{150, 290}));
    // Across: force-expanded to the inner height, 5 below the top.
    EXPECT_EQ(SpanY("A"), (Span{5, 95}));
    EXPECT_FLOAT_EQ(g.preferredWidth(), 200.0f);
    EXPECT_FLOAT_EQ(g.minWidth(), 60.0f);  // 20 padding, B's 20, two spacings

    // B's element off: B asks for nothing (0 wide) and C takes 170 more.
    b.SetEnabled(false);
    ui.Step();
    EXPECT_EQ(SpanX("B"), (Span{70, 70}));
    EXPECT_EQ(SpanX("C"), (Span{80, 290}));
    b.SetEnabled(true);
    ui.Step();
    EXPECT_EQ(SpanX("B"), (Span{70, 140}));
    EXPECT_EQ(SpanX("C"), (Span{150, 290}));

    // A inactive leaves the row; back, it takes its place again.
    a.SetActive(false);
    ui.Step();
    EXPECT_EQ(SpanX("B"), (Span{10, 80}));
    EXPECT_EQ(SpanX("C"), (Span{90, 290}));
    a.SetActive(true);
    ui.Step();
    EXPECT_EQ(SpanX("A"), (Span{10, 60}));
    EXPECT_EQ(SpanX("C"), (Span{150, 290}));

    // Ignoring layout: left where it is, the rest close up.
    b.ignoreLayout = true;
    ui.Step();
    EXPECT_EQ(SpanX("C"), (Span{70, 290}));
}

TEST_F(LayoutGroupTest, RowBelowItsPreferredSizeShrinksTowardsTheMinimum) {
    // Preferred 10 + 100 + 100 + 10 = 220, min 10 + 20 + 60 + 10 = 100; at
    // 160 wide the children sit halfway: lerp 0.5.
    SceneObject& row = Box("Row", 0, 0, 160, 50).Object();
    auto& g = row.AddComponent<HorizontalLayoutGroup>();
    g.padding = {5, 5, 0, 0};
    g.spacing = 10;
    g.childForceExpandWidth = false;
    Element("A", row, 100, 20);
    Element("B", row, 100, 60);
    ui.Step();
    EXPECT_EQ(SpanX("A"), (Span{5, 65}));    // 20 + (100 - 20) / 2
    EXPECT_EQ(SpanX("B"), (Span{75, 155}));  // 60 + (100 - 60) / 2
}

TEST_F(LayoutGroupTest, AlignmentPlacesUncontrolledChildrenInTheirCells) {
    // Children keep their own 40 x 20; a centred column of two in 200 x 100
    // with spacing 10: 50 tall in all, 25 above and below.
    SceneObject& col = Box("Col", 0, 0, 200, 100).Object();
    auto& g = col.AddComponent<VerticalLayoutGroup>();
    g.spacing = 10;
    g.childAlignment = TextAnchor::MiddleCenter;
    g.childControlWidth = g.childControlHeight = false;
    g.childForceExpandWidth = g.childForceExpandHeight = false;
    Box("A", 0, 0, 40, 20, &col);
    Box("B", 0, 0, 40, 20, &col);
    ui.Step();
    EXPECT_EQ(SpanY("A"), (Span{55, 75}));
    EXPECT_EQ(SpanY("B"), (Span{25, 45}));
    EXPECT_EQ(SpanX("A"), (Span{80, 120}));
}

TEST_F(LayoutGroupTest, FitterSizesAColumnOfTextsAndANestedRow) {
    // Texts of size 20 (10 per code point, 20 per line) in a column that a
    // fitter sizes: padding 4 all round, spacing 2, children at their
    // preferred sizes (not expanded). The column hangs from its top edge.
    RectTransform& colRt = Node("Col", {0, 0}, {0, 0}, {0, 1}, {100, 500}, {200, 10});
    SceneObject& col = colRt.Object();
    auto& g = col.AddComponent<VerticalLayoutGroup>();
    g.padding = {4, 4, 4, 4};
    g.spacing = 2;
    g.childForceExpandWidth = g.childForceExpandHeight = false;
    auto& fit = col.AddComponent<ContentSizeFitter>();
    fit.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    for (const char* name : {"T1", "T2"}) {
        Text& t = Box(name, 0, 0, 10, 10, &col).Object().AddComponent<Text>();
        t.fontSize = 20;
        t.wrap = false;
        t.SetText(name == std::string("T1") ? "ab" : "abcd");
    }
    // A nested row that a fitter sizes to its children's preferred width.
    RectTransform& rowRt = Box("Row", 0, 0, 10, 30, &col);
    auto& row = rowRt.Object().AddComponent<HorizontalLayoutGroup>();
    row.spacing = 5;
    row.childForceExpandWidth = false;
    auto& rowFit = rowRt.Object().AddComponent<ContentSizeFitter>();
    rowFit.horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    Element("R1", rowRt.Object(), 30);
    Element("R2", rowRt.Object(), 45);
    auto& rowElement = rowRt.Object().AddComponent<LayoutElement>();
    rowElement.m_preferredHeight = 30;
    ui.Step();
    // Height 4 + 20 + 2 + 20 + 2 + 30 + 4 = 82, from y 500 down.
    EXPECT_FLOAT_EQ(colRt.rect().height, 82.0f);
    EXPECT_EQ(SpanY("T1"), (Span{476, 496}));
    EXPECT_EQ(SpanY("T2"), (Span{454, 474}));
    EXPECT_EQ(SpanY("Row"), (Span{422, 452}));
    EXPECT_EQ(SpanX("T1"), (Span{104, 124}));
    EXPECT_EQ(SpanX("T2"), (Span{104, 144}));
    // The row: 30 + 5 + 45 = 80 wide (its group's total, which the column
    // then gives it as its preferred width).
    EXPECT_EQ(SpanX("Row"), (Span{104, 184}));
    EXPECT_EQ(SpanX("R2"), (Span{139, 184}));

    // A longer text grows the width it is given; the fitter off keeps the
    // height it had, on again it fits once more.
    ui.Get("T1").GetComponent<Text>()->SetText("abcdef");
    fit.SetEnabled(false);
    ui.Get("T2").SetActive(false);
    ui.Step();
    EXPECT_EQ(SpanX("T1"), (Span{104, 164}));
    EXPECT_FLOAT_EQ(colRt.rect().height, 82.0f);
    fit.SetEnabled(true);
    ui.Step();
    EXPECT_FLOAT_EQ(colRt.rect().height, 60.0f);  // 4 + 20 + 2 + 30 + 4

    // MinSize fits to the minimum: the texts' 0 and the row's 0 with padding and spacing.
    fit.verticalFit = ContentSizeFitter::FitMode::MinSize;
    ui.Step();
    EXPECT_FLOAT_EQ(colRt.rect().height, 10.0f);  // 4 + 0 + 2 + 0 + 4
}

TEST_F(LayoutGroupTest, FitterOnASingleGraphicTakesItsSizeOrItsElementsOverride) {
    // A sprite of 64 x 32 sizes its image; a text of three code points at
    // size 20 is 30 x 20; an enabled LayoutElement (priority 1) wins over
    // both, and turned off leaves them to their own sizes again.
    auto sprite = std::make_shared<UiSprite>();
    sprite->size = {64, 32};
    RectTransform& pic = Box("Pic", 0, 0, 10, 10);
    pic.Object().AddComponent<Image>().SetSprite(sprite);
    auto& picFit = pic.Object().AddComponent<ContentSizeFitter>();
    picFit.horizontalFit = picFit.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    RectTransform& label = Box("Label", 0, 100, 10, 10);
    Text& text = label.Object().AddComponent<Text>();
    text.fontSize = 20;
    text.SetText("abc");
    auto& labelFit = label.Object().AddComponent<ContentSizeFitter>();
    labelFit.horizontalFit = labelFit.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    auto& over = pic.Object().AddComponent<LayoutElement>();
    over.m_preferredWidth = 100;  // the height stays the sprite's: the element has no say there
    ui.Step();
    EXPECT_EQ(pic.rect().size(), (Vector2{100, 32}));
    EXPECT_EQ(label.rect().size(), (Vector2{30, 20}));
    over.SetEnabled(false);
    ui.Step();
    EXPECT_EQ(pic.rect().size(), (Vector2{64, 32}));
    over.SetEnabled(true);
    ui.Step();
    EXPECT_EQ(pic.rect().size(), (Vector2{100, 32}));
    // MinSize: an image and a text ask for nothing.
    labelFit.horizontalFit = ContentSizeFitter::FitMode::MinSize;
    ui.Step();
    EXPECT_FLOAT_EQ(label.rect().width, 0.0f);
}

}  // namespace
}  // namespace RcTest
