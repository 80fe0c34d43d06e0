#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/assets/AssetStore.h"
#include "engine/uitext/UiTextLayout.h"
#include "tests/engine/ui/UiFixture.h"

namespace RcTest {
namespace {

using namespace Oradun::Engine;

constexpr uint32_t kAtlasTexture = 7;

class UiTextLayoutTest : public UiFixture {
protected:
    void SetUp() override {
        AssetStore& store = t.ctx.Module<AssetStore>();
        store.SetContentRoot(RC_CONTENT_DIR);
        ASSERT_TRUE(fonts.LoadDefaultFonts(store));
        layout = std::make_shared<UiTextLayout>(fonts, atlas, kAtlasTexture);
        ui.Ui().SetTextLayout(layout);
    }
    Text& Label(const std::string& s, float x, float y, float w, float h, TextAnchor anchor) {
        Text& text = Box("Label", x, y, w, h).Object().AddComponent<Text>();
        text.fontSize = 20;
        text.alignment = anchor;
        text.SetText(s);
        return text;
    }
    // The quads' bounds over every vertex of the list.
    static UiRect Bounds(const UiDrawList& l) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const UiVertex& v : l.vertices) {
            x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
            y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }

    FontSet fonts;
    GlyphAtlas atlas{256, 256, 1024};
    std::shared_ptr<UiTextLayout> layout;
};

TEST_F(UiTextLayoutTest, ShapedGlyphsAreQuadsOnTheAtlasInsideTheRect) {
    Text& text = Label("Hello, world", 100, 100, 300, 60, TextAnchor::UpperLeft);
    const UiDrawList& l = ui.Ui().BuildDrawList();
    // Eleven inked glyphs (the space has none), one batch on the atlas.
    ASSERT_EQ(l.vertices.size(), 11u * 4u);
    ASSERT_EQ(l.batches.size(), 1u);
    EXPECT_EQ(l.batches[0].texture, kAtlasTexture);

    // y up: the upper-left block hangs from the rect's top, within a line.
    const UiRect b = Bounds(l);
    EXPECT_GE(b.xMin(), 100.0f);
    EXPECT_LT(b.xMin(), 104.0f);
    EXPECT_LE(b.yMax(), 160.0f);
    EXPECT_GT(b.yMax(), 160.0f - 8.0f);
    EXPECT_GT(b.yMin(), 160.0f - 26.0f);  // the comma's descender within the line height

    // The preferred size is the layouter's own measure.
    TextLayouter direct(fonts, nullptr);
    TextSettings ts;
    ts.fontSize = 20;
    const TextSize want = direct.PreferredSize("Hello, world", ts);
    EXPECT_FLOAT_EQ(text.preferredWidth(), want.width);
    EXPECT_FLOAT_EQ(text.preferredHeight(), want.height);
    EXPECT_GT(want.width, 100.0f);

    // Each quad's uv is its glyph's atlas rect with the bitmap's first row at
    // the quad's top, and that rect holds ink.
    for (size_t q = 0; q < 11; ++q) {
        const UiVertex& lowerLeft = l.vertices[q * 4];
        const UiVertex& upperLeft = l.vertices[q * 4 + 1];
        const UiVertex& upperRight = l.vertices[q * 4 + 2];
        EXPECT_LT(upperLeft.uv.y, lowerLeft.uv.y) << q;
        const int x0 = static_cast<int>(std::lround(upperLeft.uv.x * atlas.Width()));
        const int x1 = static_cast<int>(std::lround(upperRight.uv.x * atlas.Width()));
        const int y0 = static_cast<int>(std::lround(upperLeft.uv.y * atlas.Height()));
        const int y1 = static_cast<int>(std::lround(lowerLeft.uv.y * atlas.Height()));
        ASSERT_TRUE(x0 >= 0 && x1 <= atlas.Width() && y0 >= 0 && y1 <= atlas.Height() && x0 < x1 && y0 < y1)
            << q;
        int ink = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                ink += atlas.Pixels()[size_t(y) * size_t(atlas.Width()) + size_t(x)] > 0;
        EXPECT_GT(ink, 0) << q;
    }
}

TEST_F(UiTextLayoutTest, AlignmentWrappingAndMissingGlyphs) {
    Text& text = Label("one two three", 0, 0, 70, 100, TextAnchor::LowerRight);
    text.wrap = true;
    EXPECT_GE(text.LayoutResult().lineCount, 2);
    const UiRect b = Bounds(ui.Ui().BuildDrawList());
    EXPECT_LE(b.xMax(), 70.0f);
    EXPECT_GT(b.xMax(), 60.0f);
    EXPECT_GE(b.yMin(), 0.0f);
    EXPECT_LT(b.yMin(), 8.0f);  // the last line's baseline near the bottom

    // A code point no shipped face has is counted and drawn as the box.
    text.SetText("a\xEE\x80\x80");  // U+E000, private use
    EXPECT_EQ(text.LayoutResult().missingGlyphs, 1);
}

TEST_F(UiTextLayoutTest, TaggedRunsKeepTheirColourAndTheAtlasIsDirtyOnlyForNewGlyphs) {
    Text& text = Label("<color=#ff0000>a</color>b", 0, 0, 200, 40, TextAnchor::UpperLeft);
    text.supportRichText = true;
    text.SetColor({0.25f, 0.5f, 0.75f, 1.0f});
    const UiDrawList& l = ui.Ui().BuildDrawList();
    ASSERT_EQ(l.vertices.size(), 8u);
    EXPECT_FLOAT_EQ(l.vertices[0].color.r, 1.0f);
    EXPECT_FLOAT_EQ(l.vertices[0].color.g, 0.0f);
    EXPECT_FLOAT_EQ(l.vertices[4].color.g, 0.5f);
    EXPECT_FLOAT_EQ(l.vertices[4].color.b, 0.75f);

    EXPECT_FALSE(atlas.TakeDirty().empty());
    text.SetText("ba");  // the same glyphs: nothing new to upload
    ui.Ui().BuildDrawList();
    EXPECT_TRUE(atlas.TakeDirty().empty());
    text.SetText("c");
    ui.Ui().BuildDrawList();
    EXPECT_EQ(atlas.TakeDirty().size(), 1u);
}

}  // namespace
}  // namespace RcTest
