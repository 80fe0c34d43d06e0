#pragma once
// Lays out a label's text: rich-text runs (where the label opts in), shaped
// glyphs, lines broken at '\n' and, with wrapping on, at the last space that
// fits the width (inside a word when no space does), then each line placed
// by the alignment in the label's rectangle. Coordinates are canvas units
// from the rectangle's upper-left corner, y down. Glyph bitmaps come from the
// atlas (rasterised on first use at size × pixelsPerUnit pixels).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/text/FontSet.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/RichText.h"
#include "engine/text/TextTypes.h"

namespace Oradun::Engine {

struct TextSettings {
    float fontSize = 14.0f;  // [Limit: > 0, at most RichText::kMaxMarkupSize] [Units: canvas units]
    EFontStyle style = EFontStyle::Regular;
    TextColor color;
    ETextAnchor alignment = ETextAnchor::UpperLeft;
    float width = 0, height = 0;  // the rectangle [Limit: >= 0] [Units: canvas units]
    bool wrap = false;            // break lines at width (ignored when width is 0)
    float lineSpacing = 1.0f;     // line pitch as a multiple of the line height [Limit: 0..10]
    bool richText = false;        // read <b>, <size=N>, <color=#..> tags
    float pixelsPerUnit = 1.0f;   // atlas pixels per canvas unit (the canvas scale) [Limit: > 0]
};

struct PositionedGlyph {
    float x = 0, y = 0;          // pen on the baseline [Units: canvas units]
    float quadX = 0, quadY = 0;  // upper-left of the bitmap quad [Units: canvas units]
    float quadW = 0, quadH = 0;  // 0 for a glyph with no pixels
    AtlasRect atlas;             // its pixels in the atlas (w == 0: nothing to draw)
    float advance = 0;           // [Units: canvas units]
    float size = 0;              // font size of its run [Units: canvas units]
    TextColor color;
    uint32_t face = 0, glyph = 0;
    uint32_t cluster = 0;  // its first code point in the parsed text
};

struct TextLine {
    size_t first = 0, count = 0;  // glyphs of the line
    float x = 0;                  // left edge after alignment
    float top = 0, baseline = 0;  // [Units: canvas units]
    float width = 0;              // without trailing spaces
    float height = 0;             // line height of its largest run (before spacing)
};

struct TextLayoutResult {
    std::vector<PositionedGlyph> glyphs;
    std::vector<TextLine> lines;
    float width = 0, height = 0;  // the block: widest line, lines' pitches (the last one unspaced)
    size_t missingGlyphs = 0;     // glyphs no face of the chain had (drawn as the missing box)
    size_t unplacedGlyphs = 0;    // glyphs the atlas could not take (too large): not drawn
    bool truncated = false;       // the text was cut at RichText::kMaxTextBytes
};

struct TextSize {
    float width = 0, height = 0;
};

class TextLayouter {
public:
    // atlas may be null: metrics only, no bitmaps.
    TextLayouter(FontSet& fonts, GlyphAtlas* atlas);

    TextLayoutResult Layout(std::string_view text, const TextSettings& settings);
    // The size the text needs: unwrapped width, and the height at the
    // settings' width when wrapping. Touches no atlas.
    TextSize PreferredSize(std::string_view text, const TextSettings& settings);
    // The same for a text already laid out with these settings: only a
    // wrapped text is shaped again (for its unwrapped width).
    TextSize PreferredSize(std::string_view text, const TextSettings& settings,
                           const TextLayoutResult& laidOut);

private:
    TextLayoutResult Build(std::string_view text, const TextSettings& settings, bool withAtlas);
    void ResolveBitmaps(TextLayoutResult& result, float pixelsPerUnit);

    FontSet& m_fonts;
    GlyphAtlas* m_atlas;
    std::vector<ShapedGlyph> m_shaped;
    GlyphBitmap m_bitmap;
};

}  // namespace Oradun::Engine
