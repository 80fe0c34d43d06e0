/*
 * Turns a string and its settings into measured lines and positioned glyphs. Build does the work
 * in order: parse into style runs, shape each paragraph into items, break those into line ranges,
 * measure the lines, then align the block in its box. Only Layout goes on to ResolveBitmaps, which
 * finds or rasterises each glyph in the atlas; PreferredSize stops at the measurements and leaves
 * the atlas alone. The shaping and bitmap buffers are members reused between calls, so calls on
 * one layouter must not overlap.
 */
#include "engine/text/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace Oradun::Engine {

namespace {

// The finite test has to come first, since std::clamp would pass a NaN through.
float Sane(float v, float lo, float hi, float fallback) {
    if (!std::isfinite(v)) return fallback;
    return std::clamp(v, lo, hi);
}

// One shaped glyph with its run's style, before the lines are known.
struct Item {
    ShapedGlyph g;
    float size = 0;
    TextColor color;
    bool bold = false;
    bool space = false;
    float Advance() const { return g.advance * size; }
};

// The share of the free width that goes to the left of a line: 0, one half or all of it.
float HorizontalFactor(ETextAnchor a) {
    switch (a) {
        case ETextAnchor::UpperCenter:
        case ETextAnchor::MiddleCenter:
        case ETextAnchor::LowerCenter:
            return 0.5f;
        case ETextAnchor::UpperRight:
        case ETextAnchor::MiddleRight:
        case ETextAnchor::LowerRight:
            return 1.0f;
        default:
            return 0.0f;
    }
}

float VerticalFactor(ETextAnchor a) {
    switch (a) {
        case ETextAnchor::MiddleLeft:
        case ETextAnchor::MiddleCenter:
        case ETextAnchor::MiddleRight:
            return 0.5f;
        case ETextAnchor::LowerLeft:
        case ETextAnchor::LowerCenter:
        case ETextAnchor::LowerRight:
            return 1.0f;
        default:
            return 0.0f;
    }
}

}  // namespace

// The atlas may be null; Layout then positions glyphs without resolving bitmaps.
TextLayouter::TextLayouter(FontSet& fonts, GlyphAtlas* atlas) : m_fonts(fonts), m_atlas(atlas) {}

TextLayoutResult TextLayouter::Layout(std::string_view text, const TextSettings& settings) {
    return Build(text, settings, m_atlas != nullptr);
}

TextSize TextLayouter::PreferredSize(std::string_view text, const TextSettings& settings) {
    TextSettings unwrapped = settings;
    unwrapped.wrap = false;
    const TextLayoutResult free = Build(text, unwrapped, false);
    TextSize size{free.width, free.height};
    // The width stays that of the unwrapped text; only the height comes from wrapping at the given
    // width.
    if (settings.wrap && settings.width > 0) size.height = Build(text, settings, false).height;
    return size;
}

// Saves a layout pass by reusing a finished one, so laidOut must come from the same text and
// settings. With wrapping on, its width is that of the broken lines, and the unwrapped width still
// has to be built.
TextSize TextLayouter::PreferredSize(std::string_view text, const TextSettings& settings,
                                     const TextLayoutResult& laidOut) {
    if (!(settings.wrap && settings.width > 0)) return {laidOut.width, laidOut.height};
    TextSettings unwrapped = settings;
    unwrapped.wrap = false;
    return {Build(text, unwrapped, false).width, laidOut.height};
}

TextLayoutResult TextLayouter::Build(std::string_view text, const TextSettings& in, bool withAtlas) {
    TextSettings s = in;
    s.fontSize = Sane(s.fontSize, 0.5f, float(RichText::kMaxMarkupSize), 14.0f);
    s.lineSpacing = Sane(s.lineSpacing, 0.0f, 10.0f, 1.0f);
    s.width = Sane(s.width, 0.0f, 1e7f, 0.0f);
    s.height = Sane(s.height, 0.0f, 1e7f, 0.0f);
    // The lower bound also keeps the divisions in ResolveBitmaps away from zero.
    s.pixelsPerUnit = Sane(s.pixelsPerUnit, 0.01f, 16.0f, 1.0f);
    const bool wrap = s.wrap && s.width > 0;

    TextLayoutResult result;
    const ParsedText parsed =
        RichText::Parse(text, s.richText, {s.fontSize, s.color, s.style == EFontStyle::Bold});
    result.truncated = parsed.truncated;
    // Indexed by the bold flag: 0 is regular, 1 is bold.
    const FontMetrics metrics[2] = {m_fonts.Metrics(EFontStyle::Regular), m_fonts.Metrics(EFontStyle::Bold)};
    const std::u32string_view chars = parsed.text;

    std::vector<Item> items;
    items.reserve(chars.size());
    struct LineRange {
        size_t begin, end;  // items
        float baseSize;     // size at the line's start, for an empty line's height
    };
    std::vector<LineRange> ranges;
    size_t runIndex = 0;
    size_t paraStart = 0;
    // An empty text has no line and no size.
    while (!chars.empty() && paraStart <= chars.size()) {
        // One pass per paragraph. For "a\n" paraStart reaches 2, equal to the text's length, which
        // yields a second, empty line; at 3 the loop ends.
        size_t paraEnd = chars.find(U'\n', paraStart);
        if (paraEnd == std::u32string_view::npos) paraEnd = chars.size();
        const size_t first = items.size();
        while (runIndex < parsed.runs.size() && parsed.runs[runIndex].end <= paraStart) ++runIndex;
        // After a final '\n' no run may be left, and the base font size gives the empty line its
        // height.
        float baseSize = runIndex < parsed.runs.size() ? parsed.runs[runIndex].style.size : s.fontSize;
        for (size_t r = runIndex; r < parsed.runs.size() && parsed.runs[r].begin < paraEnd; ++r) {
            const TextStyleRun& run = parsed.runs[r];
            // A run can span several paragraphs, so it is clipped to this one; runIndex stays on
            // it until a paragraph starts at or beyond its end.
            const size_t b = std::max(run.begin, paraStart), e = std::min(run.end, paraEnd);
            if (b >= e) continue;
            m_shaped.clear();
            const EFontStyle style = run.style.bold ? EFontStyle::Bold : EFontStyle::Regular;
            result.missingGlyphs += m_fonts.Shape(chars, b, e, style, m_shaped);
            for (const ShapedGlyph& g : m_shaped) {
                const bool space = g.cluster < chars.size() && chars[g.cluster] == U' ';
                items.push_back({g, run.style.size, run.style.color, run.style.bold, space});
            }
        }

        // Break the paragraph: after the last space run that fits, else inside
        // the word (never inside a cluster).
        size_t lineStart = first, breakAt = SIZE_MAX;
        float pen = 0;
        for (size_t i = first; i < items.size(); ++i) {
            const float adv = items[i].Advance();
            // Spaces never cause a break and may hang over the edge. The i > lineStart test leaves
            // at least one glyph on a line however narrow the box, and the small tolerance absorbs
            // rounding in the summed advances.
            if (wrap && i > lineStart && !items[i].space && pen + adv > s.width + 1e-3f &&
                items[i].g.cluster != items[i - 1].g.cluster) {
                // With a width of 50 and glyphs 10 wide, "aaa bbb" overflows at item 5; breakAt is
                // 4, so the first line takes items 0 to 3 and the whole second word moves down.
                const size_t cut = breakAt != SIZE_MAX && breakAt > lineStart ? breakAt : i;
                ranges.push_back({lineStart, cut, baseSize});
                lineStart = cut;
                breakAt = SIZE_MAX;
                pen = 0;
                // Items between the cut and i already belong to the new line, so their advances
                // are counted again: 10 in that example.
                for (size_t k = cut; k < i; ++k) pen += items[k].Advance();
            }
            pen += adv;
            // Only the last space of a group sets the break, which keeps the whole group at the
            // end of the upper line.
            if (items[i].space && (i + 1 == items.size() || !items[i + 1].space)) breakAt = i + 1;
        }
        // Also runs for a paragraph without items, giving it an empty range and thus a line of its
        // own.
        ranges.push_back({lineStart, items.size(), baseSize});
        paraStart = paraEnd + 1;
    }

    // Lines: heights from their largest run, then the block placed.
    float top = 0;
    result.lines.reserve(ranges.size());
    for (size_t li = 0; li < ranges.size(); ++li) {
        const LineRange& r = ranges[li];
        TextLine line;
        line.first = r.begin;
        line.count = r.end - r.begin;
        float ascent = 0, height = 0;
        if (r.begin == r.end) {
            ascent = r.baseSize * metrics[0].ascender;
            height = r.baseSize * metrics[0].LineHeight();
        }
        float pen = 0;
        for (size_t i = r.begin; i < r.end; ++i) {
            const FontMetrics& m = metrics[int(items[i].bold)];
            ascent = std::max(ascent, items[i].size * m.ascender);
            height = std::max(height, items[i].size * m.LineHeight());
            pen += items[i].Advance();
            // The width stops at the last glyph that is not a space, so trailing spaces do not
            // shift centred or right-aligned lines, while inner ones still count through pen.
            if (!items[i].space) {
                line.width = pen;
            }
        }
        line.top = top;
        line.baseline = top + ascent;
        line.height = height;
        result.width = std::max(result.width, line.width);
        top += li + 1 < ranges.size() ? height * s.lineSpacing : height;
        result.lines.push_back(line);
    }
    result.height = top;

    // A box 100 high with text 40 high moves it by 30 for middle and 60 for lower anchors. Text
    // taller than the box gives a negative shift and sticks out above.
    const float dy = (s.height - result.height) * VerticalFactor(s.alignment);
    const float hx = HorizontalFactor(s.alignment);
    result.glyphs.reserve(items.size());
    for (TextLine& line : result.lines) {
        line.x = (s.width - line.width) * hx;
        line.top += dy;
        line.baseline += dy;
        float pen = line.x;
        for (size_t i = line.first; i < line.first + line.count; ++i) {
            const Item& it = items[i];
            PositionedGlyph g;
            g.x = pen + it.g.offsetX * it.size;
            // Positions grow downwards while the shaper's offsetY points up, hence the minus.
            g.y = line.baseline - it.g.offsetY * it.size;
            g.advance = it.Advance();
            g.size = it.size;
            g.color = it.color;
            g.face = it.g.face;
            g.glyph = it.g.glyph;
            g.cluster = it.g.cluster;
            result.glyphs.push_back(g);
            pen += g.advance;
        }
    }
    // Comes last because the quads are computed from the final pen positions.
    if (withAtlas) ResolveBitmaps(result, s.pixelsPerUnit);
    return result;
}

void TextLayouter::ResolveBitmaps(TextLayoutResult& result, float pixelsPerUnit) {
    // A reset part way through drops the glyphs placed before it: one more
    // pass places them again (a layout larger than the whole atlas keeps
    // what the second pass could not place as unplaced).
    for (int pass = 0; pass < 2; ++pass) {
        // Compared after the pass to learn whether any Insert in it reset the atlas.
        const uint32_t resets = m_atlas->ResetCount();
        result.unplacedGlyphs = 0;
        for (PositionedGlyph& g : result.glyphs) {
            // Bitmaps exist at whole pixel sizes only: 14 units at 1.5 pixels per unit is 21. A
            // size that rounds to 0 or exceeds kMaxPixelSize leaves the glyph unplaced.
            const float px = std::round(g.size * pixelsPerUnit);
            const AtlasGlyph* placed = nullptr;
            if (px >= 1 && px <= float(FontSet::kMaxPixelSize)) {
                const GlyphKey key{g.face, g.glyph, uint32_t(px)};
                placed = m_atlas->Find(key);
                if (!placed && m_fonts.Rasterize(g.face, g.glyph, uint32_t(px), m_bitmap))
                    placed = m_atlas->Insert(key, m_bitmap.width, m_bitmap.height, m_bitmap.width,
                                             m_bitmap.pixels.data(), m_bitmap.bearingX, m_bitmap.bearingY);
            }
            if (!placed) {
                ++result.unplacedGlyphs;
                g.atlas = {};
                g.quadW = g.quadH = 0;
                continue;
            }
            // The rectangle is copied rather than the pointer kept, as a later Insert in this loop
            // may clear the map.
            g.atlas = placed->rect;
            // Bearings and sizes are in pixels and are scaled back to canvas units: 3 pixels at
            // 1.5 per unit is 2 units.
            g.quadX = g.x + float(placed->bearingX) / pixelsPerUnit;
            g.quadY = g.y - float(placed->bearingY) / pixelsPerUnit;
            g.quadW = float(placed->rect.w) / pixelsPerUnit;
            g.quadH = float(placed->rect.h) / pixelsPerUnit;
        }
        // Without a reset, all rectangles handed out in this pass are still valid together.
        if (m_atlas->ResetCount() == resets) return;
    }
    // Reset again in the second pass: the text needs more than the whole
    // atlas. What the atlas no longer holds is not drawn.
    for (PositionedGlyph& g : result.glyphs) {
        // Zero width means the glyph is already counted as unplaced or has an empty bitmap, so
        // there is nothing to check.
        if (g.atlas.w == 0) continue;
        const GlyphKey key{g.face, g.glyph, uint32_t(std::round(g.size * pixelsPerUnit))};
        const AtlasGlyph* placed = m_atlas->Find(key);
        // Being in the map is not enough: a glyph packed again after the reset may sit elsewhere,
        // and its old rectangle may hold other pixels.
        if (placed && placed->rect == g.atlas) continue;
        ++result.unplacedGlyphs;
        g.atlas = {};
        g.quadW = g.quadH = 0;
    }
}

}  // namespace Oradun::Engine
