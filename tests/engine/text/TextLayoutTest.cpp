/*
 * Lays out short strings with the shipped fonts and checks the lines, glyphs and sizes that come
 * back. A few tests tie widths and heights to numbers from the font itself; many others compare
 * one layout with another, mostly through Width, so they hold whatever the exact advances are.
 * Most tests share a layouter with no atlas, as measuring needs none; the two atlas tests build
 * their own, to check the quads and what a reset does to them. The last tests cover odd settings,
 * overlong text and how faces are loaded and chosen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/TextLayout.h"
#include "tests/engine/text/TextFixture.h"

using namespace Oradun::Engine;

namespace {

// DejaVu Sans advances [Units: font units of a 2048 em], read from its hmtx
// table: H 1540, i 569, space 651, A 1401, V 1401; the bold H is 1714.
// Ascender 1901, descender -483, no line gap: line height 2384.
constexpr float kEm = 2048.0f;
// At this size one font unit is 32 / 2048 = 1/64, so an advance of 1540 becomes 24.0625.
constexpr float kSize = 32.0f;
constexpr float kLineHeight = kSize * 2384.0f / kEm;  // 37.25

struct Layouts : RcTest::ShippedFonts {
    TextSettings Settings() const {
        TextSettings s;
        s.fontSize = kSize;
        return s;
    }
    TextLayoutResult Lay(const std::string& text, TextSettings s) { return layouter.Layout(text, s); }
    float Width(const std::string& text) { return Lay(text, Settings()).width; }

    // The base class is built first, so the fonts are already loaded when the layouter is given
    // them. It has no atlas: these layouts are for measuring only.
    TextLayouter layouter{fonts, nullptr};
};

TEST_F(Layouts, WidthOfKnownStringsFollowsTheFontsAdvances) {
    // (1540 + 569) / 64 is about 32.95.
    EXPECT_NEAR(Width("Hi"), (1540 + 569) * kSize / kEm, 0.05f);
    EXPECT_NEAR(Width("H i"), (1540 + 651 + 569) * kSize / kEm, 0.05f);
    // Trailing spaces do not widen the line.
    EXPECT_NEAR(Width("Hi  "), Width("Hi"), 1e-4f);
    const auto r = Lay("Hi", Settings());
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_NEAR(r.height, kLineHeight, 0.01f);
    EXPECT_NEAR(r.lines[0].baseline, kSize * 1901.0f / kEm, 0.01f);
    EXPECT_EQ(r.missingGlyphs, 0u);
}

TEST_F(Layouts, KerningPairIsNarrowerThanItsGlyphsApart) {
    const float apart = (1401 + 1401) * kSize / kEm;
    // A letter alone has no neighbour to kern against, so the two widths add up to the plain
    // advances, 2802 / 64 or about 43.78. The pair must come out at least half a unit below that,
    // well beyond rounding.
    EXPECT_NEAR(Width("A") + Width("V"), apart, 0.05f);
    EXPECT_LT(Width("AV"), apart - 0.5f);
}

TEST_F(Layouts, WrapsAtTheLastSpaceThatFitsOrInsideALongWord) {
    TextSettings s = Settings();
    s.wrap = true;
    // The spare unit is less than a space, which is 651 / 64 or about 10.2 wide. The space after
    // "bbb" therefore runs past the width, yet must stay on the first line rather than force an
    // earlier break.
    s.width = Width("aaa bbb") + 1.0f;
    auto r = Lay("aaa bbb ccc", s);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].count, 8u);  // "aaa bbb " with its space
    // A cluster is the position in the text a glyph came from: 8 is the first 'c', so the break
    // lost and doubled nothing.
    EXPECT_EQ(r.glyphs[r.lines[1].first].cluster, 8u);
    // The line counts the trailing space among its glyphs but not in its width.
    EXPECT_NEAR(r.lines[0].width, Width("aaa bbb"), 1e-3f);
    EXPECT_NEAR(r.lines[1].top, kLineHeight, 0.01f);
    EXPECT_NEAR(r.height, 2 * kLineHeight, 0.01f);

    // With no space to break at, the word is cut after the last letter that fits, here the fourth.
    s.width = Width("abcd") + 0.1f;
    r = Lay("abcdefgh", s);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].count, 4u);
    EXPECT_EQ(r.lines[1].count, 4u);

    // '\n' always breaks; an empty line keeps its height.
    r = Lay("A\n\nB", Settings());
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[1].count, 0u);
    EXPECT_NEAR(r.lines[2].top, 2 * kLineHeight, 0.01f);
}

TEST_F(Layouts, LineSpacingAndPreferredSize) {
    TextSettings s = Settings();
    // Spacing scales the step from one line to the next: the second line starts at 2 * 37.25 =
    // 74.5, and its own plain height brings the block to 111.75.
    s.lineSpacing = 2.0f;
    const auto r = Lay("A\nB", s);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_NEAR(r.lines[1].top, 2 * kLineHeight, 0.01f);
    EXPECT_NEAR(r.height, 3 * kLineHeight, 0.01f);  // the last line is not spaced

    s = Settings();
    s.wrap = true;
    s.width = Width("aaa bbb") + 1.0f;
    // The two sides are measured differently: the width as if the text never wrapped, the height
    // with the lines the wrap width gives.
    const TextSize size = layouter.PreferredSize("aaa bbb ccc", s);
    EXPECT_NEAR(size.width, Width("aaa bbb ccc"), 1e-3f);  // unwrapped
    EXPECT_NEAR(size.height, 2 * kLineHeight, 0.01f);      // at the wrap width
    // An empty text has no height at all, unlike an empty line between two line breaks.
    const TextSize empty = layouter.PreferredSize("", s);
    EXPECT_EQ(empty.width, 0.0f);
    EXPECT_EQ(empty.height, 0.0f);
}

// The size taken from a layout already made is the size measured anew, for
// wrapped and unwrapped texts.
TEST_F(Layouts, PreferredSizeOfALayoutIsTheMeasuredOne) {
    struct Case {
        const char* text;
        bool wrap;
        float width;
        bool rich;
    };
    // At this width the first case is laid out in two lines while its preferred width is that of
    // one unbroken line, so the overload taking a layout cannot simply hand back the layout's own
    // width.
    const float narrow = Width("aaa bbb") + 1.0f;
    for (const Case& c : std::vector<Case>{{"aaa bbb ccc", true, narrow, false},
                                           {"aaa bbb ccc", false, narrow, false},
                                           {"aaa bbb ccc", true, 0.0f, false},
                                           {"A\nB <b>bold</b> end", true, narrow, true},
                                           {"", true, narrow, false}}) {
        TextSettings s = Settings();
        s.wrap = c.wrap;
        s.width = c.width;
        s.richText = c.rich;
        const TextLayoutResult laid = Lay(c.text, s);
        const TextSize measured = layouter.PreferredSize(c.text, s);
        const TextSize fromLayout = layouter.PreferredSize(c.text, s, laid);
        EXPECT_FLOAT_EQ(fromLayout.width, measured.width) << c.text << " " << c.wrap;
        EXPECT_FLOAT_EQ(fromLayout.height, measured.height) << c.text << " " << c.wrap;
    }
}

TEST_F(Layouts, CyrillicIsShapedWithNoMissingGlyph) {
    for (const char* text : {"Привет, мир", "Hello Мир 42", "ЁЖЩЪЫЭЮЯ ёжщъыэюя"}) {
        const auto r = Lay(text, Settings());
        EXPECT_EQ(r.missingGlyphs, 0u) << text;
        ASSERT_FALSE(r.glyphs.empty()) << text;
        // Glyph 0 is the font's missing-glyph box.
        for (const auto& g : r.glyphs) EXPECT_NE(g.glyph, 0u) << text;
        EXPECT_GT(r.width, 0.0f);
    }
    // Six letters, twelve bytes in UTF-8: one glyph for each letter, not for each byte.
    EXPECT_EQ(Lay("Привет", Settings()).glyphs.size(), 6u);
}

TEST_F(Layouts, TextIsSplitIntoScriptRunsBeforeShaping) {
    struct Run {
        size_t begin, end;
        EScript script;
    };
    struct Case {
        std::u32string text;
        std::vector<Run> runs;
    };
    // Ends are exclusive. Neutral characters at the start take the script of the first letter
    // after them, later ones that of the letters before them; a text stays Common only when it has
    // no letter at all.
    const Case cases[] = {
        {U"Hello, world", {{0, 12, EScript::Latin}}},
        // Spaces, digits and punctuation join the run they are in.
        {U"Hello Мир 42!", {{0, 6, EScript::Latin}, {6, 13, EScript::Cyrillic}}},
        {U"42 Мир", {{0, 6, EScript::Cyrillic}}},
        {U"abcЖ", {{0, 3, EScript::Latin}, {3, 4, EScript::Cyrillic}}},
        {U"12 ?!", {{0, 5, EScript::Common}}},
    };
    for (const Case& c : cases) {
        const auto runs = fonts.Runs(c.text, 0, c.text.size(), EFontStyle::Regular);
        ASSERT_EQ(runs.size(), c.runs.size()) << runs.size();
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].begin, c.runs[i].begin) << i;
            EXPECT_EQ(runs[i].end, c.runs[i].end) << i;
            EXPECT_EQ(runs[i].script, c.runs[i].script) << i;
        }
    }
    // Bold runs take the bold face; the same text in regular another.
    const std::u32string text = U"Мир";
    EXPECT_NE(fonts.Runs(text, 0, 3, EFontStyle::Bold)[0].face,
              fonts.Runs(text, 0, 3, EFontStyle::Regular)[0].face);
}

TEST_F(Layouts, MissingGlyphsAreCountedAndTheLayoutStands) {
    const auto r = Lay("A\u4E2DB\uE000", Settings());  // a CJK and a private-use code point
    EXPECT_EQ(r.missingGlyphs, 2u);
    ASSERT_EQ(r.glyphs.size(), 4u);
    EXPECT_EQ(r.glyphs[1].glyph, 0u);
    EXPECT_NE(r.glyphs[2].glyph, 0u);
    EXPECT_GT(r.width, Width("AB"));  // the missing box takes room

    // With no face at all every character counts as missing, and there is still a line to read.
    FontSet none;
    TextLayouter bare(none, nullptr);
    const auto nothing = bare.Layout("abc", Settings());
    EXPECT_EQ(nothing.missingGlyphs, 3u);
    EXPECT_EQ(nothing.lines.size(), 1u);
}

TEST_F(Layouts, TagsApplyOnlyWhereTheTextOptsIn) {
    TextSettings s = Settings();
    s.richText = true;
    auto r = Lay("<size=40>A</size>B<color=#FF000080>C</color><b>H</b>", s);
    // Tags leave no glyphs behind, so A, B, C and H are glyphs 0 to 3.
    ASSERT_EQ(r.glyphs.size(), 4u);
    EXPECT_EQ(r.glyphs[0].size, 40.0f);
    EXPECT_EQ(r.glyphs[1].size, kSize);
    EXPECT_EQ(r.glyphs[2].color, (TextColor{255, 0, 0, 128}));
    EXPECT_EQ(r.glyphs[1].color, TextColor{});
    EXPECT_NEAR(r.glyphs[3].advance, 1714 * kSize / kEm, 0.05f);  // the bold face
    EXPECT_NE(r.glyphs[3].face, r.glyphs[1].face);
    // The line is as tall as its largest run.
    EXPECT_NEAR(r.lines[0].height, 40.0f * 2384.0f / kEm, 0.01f);

    s.richText = false;
    r = Lay("<b>H</b>", s);
    // With tags off, the markup is shaped as eight plain characters and the H moves to index 3, at
    // the regular advance.
    EXPECT_EQ(r.glyphs.size(), 8u);
    EXPECT_NEAR(r.glyphs[3].advance, 1540 * kSize / kEm, 0.05f);
}

TEST_F(Layouts, AlignmentPlacesTheBlockInItsRectangle) {
    const float w = Width("Hi");
    struct Case {
        ETextAnchor anchor;
        float x, top;
    };
    // Tops are measured downwards from the upper edge: with a line of 37.25 in a height of 100,
    // the middle is at 31.375 and the bottom at 62.75.
    const Case cases[] = {
        {ETextAnchor::UpperLeft, 0, 0},
        {ETextAnchor::UpperRight, 200 - w, 0},
        {ETextAnchor::MiddleCenter, (200 - w) / 2, (100 - kLineHeight) / 2},
        {ETextAnchor::LowerLeft, 0, 100 - kLineHeight},
        {ETextAnchor::LowerRight, 200 - w, 100 - kLineHeight},
    };
    for (const Case& c : cases) {
        TextSettings s = Settings();
        s.width = 200;
        s.height = 100;
        s.alignment = c.anchor;
        const auto r = Lay("Hi", s);
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_NEAR(r.lines[0].x, c.x, 0.01f) << int(c.anchor);
        EXPECT_NEAR(r.lines[0].top, c.top, 0.01f) << int(c.anchor);
        EXPECT_NEAR(r.glyphs[0].x, c.x, 0.01f) << int(c.anchor);
    }
    // Each line of a centred block is centred on its own width.
    TextSettings s = Settings();
    s.width = 200;
    s.alignment = ETextAnchor::UpperCenter;
    const auto r = Lay("Hi\nHiHi", s);
    EXPECT_NEAR(r.lines[0].x, (200 - w) / 2, 0.01f);
    EXPECT_NEAR(r.lines[1].x, (200 - Width("HiHi")) / 2, 0.01f);
}

TEST_F(Layouts, GlyphsGoToTheAtlasOnceAndCarryTheirQuads) {
    GlyphAtlas atlas;
    TextLayouter withAtlas(fonts, &atlas);
    TextSettings s = Settings();
    // Glyphs are drawn at 32 * 2 = 64 px while the layout stays in units, so a quad is half as
    // wide as its atlas rectangle.
    s.pixelsPerUnit = 2.0f;
    auto r = withAtlas.Layout("Hi Hi", s);
    EXPECT_EQ(r.unplacedGlyphs, 0u);
    EXPECT_EQ(atlas.GlyphCount(), 3u);        // H, i, space at 64 px
    EXPECT_EQ(atlas.TakeDirty().size(), 2u);  // the space has no pixels
    const PositionedGlyph& h = r.glyphs[0];
    EXPECT_GT(h.atlas.w, 0);
    EXPECT_NEAR(h.quadW, h.atlas.w / 2.0f, 1e-4f);
    EXPECT_LT(h.quadY, h.y);  // above the baseline
    EXPECT_EQ(r.glyphs[2].atlas.w, 0);
    // The second H points at the rectangle of the first instead of taking a new one.
    EXPECT_EQ(r.glyphs[3].atlas, h.atlas);

    r = withAtlas.Layout("Hi", s);
    EXPECT_TRUE(atlas.TakeDirty().empty());
    EXPECT_EQ(atlas.GlyphCount(), 3u);
}

TEST_F(Layouts, ATextLargerThanTheAtlasKeepsOnlyValidQuads) {
    GlyphAtlas atlas(64, 16, 32);  // room for a few dozen small glyphs
    TextLayouter small(fonts, &atlas);
    TextSettings s = Settings();
    s.fontSize = 14;
    // The text does not fit even at the atlas's full height, so a reset comes in the middle of the
    // layout. Quads given out before it would show pixels that now belong to other glyphs.
    const auto r = small.Layout("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz АБВГДЕЖЗИЙКЛМНОП", s);
    EXPECT_GT(atlas.ResetCount(), 0u);
    EXPECT_GT(r.unplacedGlyphs, 0u);
    size_t drawn = 0;
    for (const auto& g : r.glyphs) {
        // Spaces and glyphs that lost their place have an empty rectangle; any other must match
        // what the atlas holds now.
        if (g.atlas.w == 0) continue;
        ++drawn;
        const AtlasGlyph* in = atlas.Find({g.face, g.glyph, 14});
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(in->rect, g.atlas);
    }
    // Without this the loop would also pass if no glyph had a quad.
    EXPECT_GT(drawn, 0u);
}

TEST_F(Layouts, HostileSettingsAndTextsStayBounded) {
    TextSettings s = Settings();
    // NaN, a negative spacing and an infinite wrap width must still give three glyphs and a
    // positive width.
    s.fontSize = std::numeric_limits<float>::quiet_NaN();
    s.lineSpacing = -5;
    s.width = std::numeric_limits<float>::infinity();
    s.wrap = true;
    auto r = Lay("abc", s);
    EXPECT_EQ(r.glyphs.size(), 3u);
    EXPECT_GT(r.width, 0.0f);

    const std::string huge(100000, 'a');
    r = Lay(huge, Settings());
    EXPECT_TRUE(r.truncated);
    // One glyph per byte, as the text is plain ASCII with nothing to join.
    EXPECT_EQ(r.glyphs.size(), RichText::kMaxTextBytes);
}

TEST_F(Layouts, FacesComeFromTheContentFolderOnly) {
    FontSet set;
    // A missing file, an absolute path and a path that climbs out with ".." are each refused, as
    // are bytes that are no font. The count below shows that a failed load leaves no face behind.
    EXPECT_FALSE(set.LoadFace(store, EFontStyle::Regular, "fonts/NoSuchFont"));
    EXPECT_FALSE(set.LoadFace(store, EFontStyle::Regular, "/usr/share/fonts/truetype/dejavu/DejaVuSans"));
    EXPECT_FALSE(set.LoadFace(store, EFontStyle::Regular, "../content/fonts/DejaVuSans"));
    EXPECT_FALSE(set.AddFace(EFontStyle::Regular, "not a font at all"));
    EXPECT_EQ(set.FaceCount(EFontStyle::Regular), 0u);
    EXPECT_TRUE(set.LoadFace(store, EFontStyle::Regular, FontSet::kRegularFont));
    // Bold text with no bold face falls back to the regular chain.
    TextLayouter regularOnly(set, nullptr);
    TextSettings s = Settings();
    s.richText = true;
    const auto r = regularOnly.Layout("<b>H</b>", s);
    EXPECT_EQ(r.missingGlyphs, 0u);
    EXPECT_NEAR(r.width, 1540 * kSize / kEm, 0.05f);

    // The first face of a chain that has a code point wins: with the bold
    // face ahead of the regular one, regular text comes out bold.
    FontSet boldFirst;
    ASSERT_TRUE(boldFirst.LoadFace(store, EFontStyle::Regular, FontSet::kBoldFont));
    ASSERT_TRUE(boldFirst.LoadFace(store, EFontStyle::Regular, FontSet::kRegularFont));
    TextLayouter chained(boldFirst, nullptr);
    EXPECT_NEAR(chained.Layout("H", Settings()).width, 1714 * kSize / kEm, 0.05f);
    // Face 0 is the one loaded first, here the bold.
    EXPECT_EQ(chained.Layout("H", Settings()).glyphs[0].face, 0u);
}

}  // namespace
