// The draw list: sliced and filled images' quads (positions and uvs worked
// out by hand), colours with tints and group alpha, batches per texture,
// material and clip, canvas order, texts through the layout interface.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "tests/engine/ui/UiFixture.h"

using namespace Oradun::Engine;

namespace RcTest {
namespace {

class DrawListTest : public UiFixture {
protected:
    // An image with its lower-left corner at (100, 100), 200 x 100.
    Image& MakeImage(const std::string& name = "Image", float x = 100, float y = 100, float w = 200,
                     float h = 100) {
        return Box(name, x, y, w, h).Object().AddComponent<Image>();
    }
    const UiDrawList& Build() { return ui.Ui().BuildDrawList(); }

    // Vertex i: position and uv.
    static void ExpectVertex(const UiDrawList& l, size_t i, float x, float y, float u, float v) {
        ASSERT_LT(i, l.vertices.size());
        SCOPED_TRACE(testing::Message() << "vertex " << i);
        EXPECT_NEAR(l.vertices[i].position.x, x, 1e-4f);
        EXPECT_NEAR(l.vertices[i].position.y, y, 1e-4f);
        EXPECT_NEAR(l.vertices[i].uv.x, u, 1e-5f);
        EXPECT_NEAR(l.vertices[i].uv.y, v, 1e-5f);
    }
    // Quad q (four vertices: lower left, upper left, upper right, lower right).
    static void ExpectQuad(const UiDrawList& l, size_t q, UiRect p, UiRect uv) {
        ExpectVertex(l, q * 4 + 0, p.xMin(), p.yMin(), uv.xMin(), uv.yMin());
        ExpectVertex(l, q * 4 + 1, p.xMin(), p.yMax(), uv.xMin(), uv.yMax());
        ExpectVertex(l, q * 4 + 2, p.xMax(), p.yMax(), uv.xMax(), uv.yMax());
        ExpectVertex(l, q * 4 + 3, p.xMax(), p.yMin(), uv.xMax(), uv.yMin());
    }
};

TEST_F(DrawListTest, SimpleImageIsOneQuadWithItsSpriteRegion) {
    Image& img = MakeImage();
    auto sprite = std::make_shared<UiSprite>();
    sprite->texture = 7;
    sprite->uv = {0.25f, 0.5f, 0.5f, 0.25f};
    img.SetSprite(sprite);
    const UiDrawList& l = Build();
    ASSERT_EQ(l.vertices.size(), 4u);
    ExpectQuad(l, 0, {100, 100, 200, 100}, {0.25f, 0.5f, 0.5f, 0.25f});
    EXPECT_EQ(l.indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
    ASSERT_EQ(l.batches.size(), 1u);
    EXPECT_EQ(l.batches[0].texture, 7u);
    EXPECT_EQ(l.batches[0].indexCount, 6u);
}

TEST_F(DrawListTest, SlicedImageNineCellsAndBordersShrunkInANarrowRect) {
    Image& img = MakeImage();
    auto s = std::make_shared<UiSprite>();
    s->size = {64, 64};
    s->uv = {0.5f, 0.0f, 0.5f, 0.5f};  // the lower-right quarter of its texture
    s->borderLeft = 8, s->borderBottom = 4, s->borderRight = 16, s->borderTop = 12;
    img.SetSprite(s);
    img.type = Image::Type::Sliced;
    const UiDrawList& l = Build();
    // Columns at 100, 108, 284, 300; rows at 100, 104, 188, 200. In uv: a
    // border of b px is b / 64 of the region's 0.5.
    const float px[4] = {100, 108, 284, 300}, py[4] = {100, 104, 188, 200};
    const float ux[4] = {0.5f, 0.5625f, 0.875f, 1.0f}, uy[4] = {0.0f, 0.03125f, 0.40625f, 0.5f};
    ASSERT_EQ(l.vertices.size(), 36u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            ExpectQuad(l, y * 3 + x, UiRect::MinMax(px[x], py[y], px[x + 1], py[y + 1]),
                       UiRect::MinMax(ux[x], uy[y], ux[x + 1], uy[y + 1]));

    // 12 wide: the 8 + 16 borders shrink by half to 4 and 8, the middle
    // column is empty and left out.
    img.rectTransform()->SetSizeDelta({12, 100});
    img.fillCenter = false;
    const UiDrawList& n = Build();
    ASSERT_EQ(n.vertices.size(), 24u);
    ExpectQuad(n, 0, UiRect::MinMax(100, 100, 104, 104), UiRect::MinMax(0.5f, 0.0f, 0.5625f, 0.03125f));
    ExpectQuad(n, 1, UiRect::MinMax(104, 100, 112, 104), UiRect::MinMax(0.875f, 0.0f, 1.0f, 0.03125f));
    ExpectQuad(n, 2, UiRect::MinMax(100, 104, 104, 188), UiRect::MinMax(0.5f, 0.03125f, 0.5625f, 0.40625f));
}

TEST_F(DrawListTest, HorizontalAndVerticalFills) {
    Image& img = MakeImage();
    img.type = Image::Type::Filled;
    struct Case {
        Image::FillMethod method;
        int origin;
        float amount;
        UiRect pos, uv;
    };
    const Case cases[] = {
        {Image::FillMethod::Horizontal, Image::Left, 0.25f, UiRect::MinMax(100, 100, 150, 200),
         UiRect::MinMax(0, 0, 0.25f, 1)},
        {Image::FillMethod::Horizontal, Image::Right, 0.25f, UiRect::MinMax(250, 100, 300, 200),
         UiRect::MinMax(0.75f, 0, 1, 1)},
        {Image::FillMethod::Vertical, Image::Bottom, 0.5f, UiRect::MinMax(100, 100, 300, 150),
         UiRect::MinMax(0, 0, 1, 0.5f)},
        {Image::FillMethod::Vertical, Image::Top, 0.5f, UiRect::MinMax(100, 150, 300, 200),
         UiRect::MinMax(0, 0.5f, 1, 1)},
        {Image::FillMethod::Horizontal, Image::Left, 2.0f, UiRect::MinMax(100, 100, 300, 200),
         UiRect::MinMax(0, 0, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "method " << int(c.method) << " origin " << c.origin << " amount " << c.amount);
        img.fillMethod = c.method;
        img.fillOrigin = c.origin;
        img.SetFillAmount(c.amount);
        const UiDrawList& l = Build();
        ASSERT_EQ(l.vertices.size(), 4u);
        ExpectQuad(l, 0, c.pos, c.uv);
    }
    img.SetFillAmount(0);
    EXPECT_TRUE(Build().vertices.empty());
    img.SetFillAmount(NAN);  // refused
    EXPECT_EQ(img.fillAmount(), 0.0f);
}

TEST_F(DrawListTest, RadialFillFromTheTopClockwise) {
    Image& img = MakeImage();  // centre (200, 150), half size 100 x 50
    img.type = Image::Type::Filled;
    img.fillMethod = Image::FillMethod::Radial360;
    img.fillOrigin = Image::Origin360Top;

    // A quarter: centre, top middle, top-right corner, right middle; two triangles.
    img.SetFillAmount(0.25f);
    const UiDrawList& q = Build();
    ASSERT_EQ(q.vertices.size(), 4u);
    ExpectVertex(q, 0, 200, 150, 0.5f, 0.5f);
    ExpectVertex(q, 1, 200, 200, 0.5f, 1.0f);
    ExpectVertex(q, 2, 300, 200, 1.0f, 1.0f);
    ExpectVertex(q, 3, 300, 150, 1.0f, 0.5f);
    EXPECT_EQ(q.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));

    // An eighth ends on the corner: one triangle.
    img.SetFillAmount(0.125f);
    const UiDrawList& e = Build();
    ASSERT_EQ(e.vertices.size(), 3u);
    ExpectVertex(e, 2, 300, 200, 1.0f, 1.0f);

    // Counter-clockwise from the left, a sixteenth: halfway up the left
    // edge's upper half (tan 22.5° of the square's half, times 50).
    img.fillOrigin = Image::Origin360Left;
    img.fillClockwise = false;
    img.SetFillAmount(0.0625f);
    const UiDrawList& c = Build();
    ASSERT_EQ(c.vertices.size(), 3u);
    ExpectVertex(c, 1, 100, 150, 0.0f, 0.5f);
    const float t = std::tan(22.5f * 3.14159265f / 180.0f);
    ExpectVertex(c, 2, 100, 150 - 50 * t, 0.0f, 0.5f - 0.5f * t);

    // Full: around all four corners back to the start, five triangles.
    img.fillClockwise = true;
    img.SetFillAmount(1.0f);
    const UiDrawList& f = Build();
    EXPECT_EQ(f.vertices.size(), 7u);
    EXPECT_EQ(f.indices.size(), 15u);
    ExpectVertex(f, 6, 100, 150, 0.0f, 0.5f);
}

TEST_F(DrawListTest, ColoursTintsAlphaAndBatches) {
    auto& group = canvasObject.AddComponent<CanvasGroup>();
    group.alpha = 0.5f;
    Image& a = MakeImage("A");
    a.SetColor({1, 0, 0, 1});
    a.CrossFadeColor({0.5f, 1, 1, 1});
    Image& b = MakeImage("B");
    Image& c = MakeImage("C");
    auto shared = std::make_shared<UiMaterial>();
    for (Image* i : {&a, &b, &c}) i->SetMaterial(shared);
    auto tex = std::make_shared<UiSprite>();
    tex->texture = 9;
    c.SetSprite(tex);

    UiDrawList l = Build();
    EXPECT_EQ(l.vertices[0].color, (Color{0.5f, 0, 0, 0.5f}));
    EXPECT_EQ(l.vertices[4].color, (Color{1, 1, 1, 0.5f}));
    // A and B share texture and material: one batch; C's texture another.
    ASSERT_EQ(l.batches.size(), 2u);
    EXPECT_EQ(l.batches[0].indexCount, 12u);
    EXPECT_EQ(l.batches[1].texture, 9u);
    EXPECT_EQ(l.batches[0].material, shared.get());

    // B's own copy keeps the shared material as it was and splits the batch.
    UiMaterial& own = b.CopyMaterial();
    own.SetFloat("_BlinkPos", 0.25f);
    EXPECT_FALSE(shared->HasProperty("_BlinkPos"));
    EXPECT_FLOAT_EQ(b.material()->GetFloat("_BlinkPos"), 0.25f);
    l = Build();
    ASSERT_EQ(l.batches.size(), 3u);
    EXPECT_EQ(l.batches[1].material, &own);

    // Sibling order is draw order: C first now.
    c.rectTransform()->SetAsFirstSibling();
    l = Build();
    EXPECT_EQ(l.batches[0].texture, 9u);
}

TEST_F(DrawListTest, MasksClipBatchesAndCanvasesDrawInSortingOrder) {
    RectTransform& mask = Box("Mask", 0, 0, 100, 100);
    mask.Object().AddComponent<RectMask2D>();
    Box("Inside", 50, 50, 100, 100, &mask.Object()).Object().AddComponent<Image>();
    Box("Outside", 200, 200, 10, 10, &mask.Object()).Object().AddComponent<Image>();
    auto& raw = Box("Raw", 300, 300, 10, 10).Object().AddComponent<RawImage>();
    raw.texture = 42;

    // A second canvas below the first.
    SceneObject& under = ui.GetScene().CreateObject("Under");
    auto& c2 = under.AddComponent<Canvas>();
    c2.sortingOrder = -1;
    c2.renderMode = RenderMode::ScreenSpaceCamera;
    c2.planeDistance = 10;
    under.AddComponent<RectTransform>();
    SceneObject& u = ui.GetScene().CreateObject("U", &under.GetTransform());
    u.AddComponent<RectTransform>();
    auto& ui2 = u.AddComponent<RawImage>();
    ui2.texture = 5;

    const UiDrawList& l = Build();
    ASSERT_EQ(l.canvases.size(), 2u);
    EXPECT_EQ(l.canvases[0].sortingOrder, -1);
    ASSERT_EQ(l.batches.size(), 3u);  // the masked-out image draws nothing
    EXPECT_EQ(l.batches[0].texture, 5u);
    EXPECT_EQ(l.batches[0].canvas, 0);
    EXPECT_TRUE(l.batches[1].clipped);
    EXPECT_EQ(l.batches[1].clip, (UiRect{0, 0, 100, 100}));
    EXPECT_FALSE(l.batches[2].clipped);
    EXPECT_EQ(l.batches[2].texture, 42u);
    // The camera canvas's screen centre lies planeDistance ahead of its camera.
    const Vector3 centre = l.canvases[0].screenToWorld.MultiplyPoint3x4({400, 300, 0});
    EXPECT_NEAR(centre.z, 10.0f, 1e-4f);
    EXPECT_NEAR(centre.x, 0.0f, 1e-4f);
    // 600 px cover 2 x 10 x tan 30°.
    const Vector3 top = l.canvases[0].screenToWorld.MultiplyPoint3x4({400, 600, 0});
    EXPECT_NEAR(top.y, 10.0f * std::tan(30.0f * 3.14159265f / 180.0f), 1e-4f);
}

TEST_F(DrawListTest, TextQuadsComeFromTheLayout) {
    RectTransform& box = Box("Label", 100, 100, 100, 40);
    Text& text = box.Object().AddComponent<Text>();
    text.fontSize = 20;
    text.alignment = TextAnchor::MiddleCenter;
    text.SetText("Hi yo");
    const UiDrawList& l = Build();
    // Five advances of 10 centred in 100: the line starts at 125; one
    // line of 20 centred in 40: its bottom at 110. The space draws nothing.
    ASSERT_EQ(l.vertices.size(), 16u);
    ExpectQuad(l, 0, {125, 110, 10, 20}, {0, 0, 1, 1});
    ExpectQuad(l, 2, {155, 110, 10, 20}, {0, 0, 1, 1});
    EXPECT_EQ(l.batches[0].texture, FixedAdvanceTextLayout::kTexture);
    EXPECT_FLOAT_EQ(text.preferredWidth(), 50.0f);
    EXPECT_FLOAT_EQ(text.preferredHeight(), 20.0f);

    // Wrapped at 40: "Hi" and "yo" on two lines from the top.
    box.SetSizeDelta({40, 40});
    text.alignment = TextAnchor::UpperLeft;
    EXPECT_EQ(text.LayoutResult().lineCount, 2);
    const UiDrawList& w = Build();
    ExpectQuad(w, 2, {100, 100, 10, 20}, {0, 0, 1, 1});

    // Without a layout a text draws nothing.
    ui.Ui().SetTextLayout(nullptr);
    EXPECT_TRUE(Build().vertices.empty());
}

}  // namespace
}  // namespace RcTest
