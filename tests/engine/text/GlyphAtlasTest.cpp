#include <gtest/gtest.h>

#include <vector>

#include "engine/text/GlyphAtlas.h"

using namespace Oradun::Engine;

namespace {

std::vector<uint8_t> Square(int32_t side, uint8_t value) {
    return std::vector<uint8_t>(size_t(side * side), value);
}

const AtlasGlyph* Put(GlyphAtlas& atlas, uint32_t glyph, int32_t side, uint8_t value = 0xAB) {
    const auto px = Square(side, value);
    return atlas.Insert({0, glyph, 16}, side, side, side, px.data(), 1, side);
}

TEST(GlyphAtlas, ShelvesPackLeftToRightAndReportDirtyRects) {
    GlyphAtlas atlas(64, 32, 64);
    const AtlasGlyph* a = Put(atlas, 1, 10, 0x11);
    const AtlasGlyph* b = Put(atlas, 2, 10, 0x22);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->rect, (AtlasRect{0, 0, 10, 10}));
    EXPECT_EQ(b->rect, (AtlasRect{10 + GlyphAtlas::kPadding, 0, 10, 10}));
    EXPECT_EQ(a->bearingY, 10);
    // A somewhat shorter glyph shares the shelf.
    const AtlasGlyph* c = Put(atlas, 3, 6, 0x33);
    EXPECT_EQ(c->rect.y, 0);
    EXPECT_EQ(atlas.Pixels()[0], 0x11);
    EXPECT_EQ(atlas.Pixels()[size_t(9 * 64 + 9)], 0x11);
    EXPECT_EQ(atlas.Pixels()[size_t(10)], 0);  // the padding column
    EXPECT_EQ(atlas.Pixels()[size_t(11)], 0x22);

    const auto dirty = atlas.TakeDirty();
    ASSERT_EQ(dirty.size(), 3u);
    EXPECT_EQ(dirty[0], a->rect);
    EXPECT_EQ(dirty[1], b->rect);
    EXPECT_TRUE(atlas.TakeDirty().empty());
    // Known glyphs are not packed again.
    EXPECT_EQ(Put(atlas, 1, 10), a);
    EXPECT_TRUE(atlas.TakeDirty().empty());
    // A glyph with no pixels takes no room and is never dirty.
    const AtlasGlyph* space = atlas.Insert({0, 9, 16}, 0, 0, 0, nullptr, 0, 0);
    ASSERT_TRUE(space);
    EXPECT_EQ(space->rect.w, 0);
    EXPECT_TRUE(atlas.TakeDirty().empty());
}

TEST(GlyphAtlas, AFullAtlasGrowsThenResets) {
    GlyphAtlas atlas(32, 16, 32);
    // 15×15 cells with padding: two a shelf, one shelf per 16 rows.
    ASSERT_TRUE(Put(atlas, 1, 15));
    const AtlasRect first = atlas.Find({0, 1, 16})->rect;
    ASSERT_TRUE(Put(atlas, 2, 15));
    const uint32_t generation = atlas.Generation();
    ASSERT_TRUE(Put(atlas, 3, 15));  // grows to 32 rows
    EXPECT_EQ(atlas.Height(), 32);
    EXPECT_GT(atlas.Generation(), generation);
    EXPECT_EQ(atlas.Find({0, 1, 16})->rect, first);  // growing keeps what was placed
    EXPECT_EQ(atlas.Pixels()[0], 0xAB);
    EXPECT_EQ(atlas.ResetCount(), 0u);
    ASSERT_TRUE(Put(atlas, 4, 15));
    ASSERT_TRUE(Put(atlas, 5, 15));  // full at the maximum: reset
    EXPECT_EQ(atlas.ResetCount(), 1u);
    EXPECT_EQ(atlas.GlyphCount(), 1u);
    EXPECT_EQ(atlas.Find({0, 1, 16}), nullptr);
    EXPECT_EQ(atlas.Find({0, 5, 16})->rect, (AtlasRect{0, 0, 15, 15}));
    EXPECT_EQ(atlas.Pixels()[size_t(16 * 32)], 0);  // the old glyphs are cleared
    const auto dirty = atlas.TakeDirty();
    ASSERT_EQ(dirty.size(), 1u);  // a renderer re-uploads all on the new generation
    // Larger than the atlas itself: refused, nothing dropped.
    EXPECT_EQ(Put(atlas, 6, 40), nullptr);
    EXPECT_EQ(atlas.GlyphCount(), 1u);
}

TEST(GlyphAtlas, ManyDirtyRectsMergeIntoTheirBox) {
    GlyphAtlas atlas(512, 512, 512);
    for (uint32_t g = 0; g < GlyphAtlas::kMaxDirtyRects + 1; ++g) ASSERT_TRUE(Put(atlas, g + 1, 4));
    const auto dirty = atlas.TakeDirty();
    ASSERT_EQ(dirty.size(), 1u);
    EXPECT_EQ(dirty[0].x, 0);
    EXPECT_EQ(dirty[0].y, 0);
    EXPECT_GE(dirty[0].w, 4 * 65);
}

}  // namespace
