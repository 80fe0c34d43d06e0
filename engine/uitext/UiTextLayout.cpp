/*
 * Turns one text request from the UI into textured quads. Layout clamps the settings into the text
 * module's form, lets the layouter place glyphs through the shared atlas, then flips each glyph
 * from y down to y up and scales its atlas pixels to uv. The quads carry only a texture id, which
 * the renderer maps to the real atlas texture. The same layout result also yields the preferred
 * size and the line and missing glyph counts.
 */
#include "engine/uitext/UiTextLayout.h"

#include <algorithm>
#include <cmath>

namespace Oradun::Engine {

namespace {

uint8_t ToByte(float v) {
    // Rounds to the nearest step: 0.5 gives 127.5 and so 128, while 1.7 is clamped first and gives
    // 255.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// The UI's anchors are handed to the text module by value.
static_assert(static_cast<int>(TextAnchor::UpperLeft) == static_cast<int>(ETextAnchor::UpperLeft) &&
              static_cast<int>(TextAnchor::UpperCenter) == static_cast<int>(ETextAnchor::UpperCenter) &&
              static_cast<int>(TextAnchor::UpperRight) == static_cast<int>(ETextAnchor::UpperRight) &&
              static_cast<int>(TextAnchor::MiddleLeft) == static_cast<int>(ETextAnchor::MiddleLeft) &&
              static_cast<int>(TextAnchor::MiddleCenter) == static_cast<int>(ETextAnchor::MiddleCenter) &&
              static_cast<int>(TextAnchor::MiddleRight) == static_cast<int>(ETextAnchor::MiddleRight) &&
              static_cast<int>(TextAnchor::LowerLeft) == static_cast<int>(ETextAnchor::LowerLeft) &&
              static_cast<int>(TextAnchor::LowerCenter) == static_cast<int>(ETextAnchor::LowerCenter) &&
              static_cast<int>(TextAnchor::LowerRight) == static_cast<int>(ETextAnchor::LowerRight));

Color FromText(TextColor c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

}  // namespace

UiTextLayout::UiTextLayout(FontSet& fonts, GlyphAtlas& atlas, uint32_t atlasTexture)
    : m_atlas(atlas), m_texture(atlasTexture), m_layouter(fonts, &atlas) {}

void UiTextLayout::Layout(std::string_view text, const UiTextSettings& s, UiTextLayoutResult& out) const {
    // A reused result must not keep the quads of the text before.
    out = {};
    TextSettings t;
    t.fontSize = std::clamp(s.fontSize, 1.0f, 1000.0f);
    t.style = s.bold ? EFontStyle::Bold : EFontStyle::Regular;
    t.color = {ToByte(s.color.r), ToByte(s.color.g), ToByte(s.color.b), ToByte(s.color.a)};
    t.alignment = static_cast<ETextAnchor>(s.alignment);
    t.width = std::max(0.0f, s.extent.x);
    t.height = std::max(0.0f, s.extent.y);
    t.wrap = s.wrap;
    t.lineSpacing = std::clamp(s.lineSpacing, 0.0f, 10.0f);
    t.richText = s.richText;

    const TextLayoutResult r = m_layouter.Layout(text, t);
    // The size is read after the layout, since rasterising new glyphs can grow the atlas and uv
    // must fit the grown image.
    const float iw = 1.0f / static_cast<float>(m_atlas.Width());
    const float ih = 1.0f / static_cast<float>(m_atlas.Height());
    out.quads.reserve(r.glyphs.size());
    for (const PositionedGlyph& g : r.glyphs) {
        if (g.atlas.w == 0 || g.quadW <= 0 || g.quadH <= 0) continue;
        // The layouter is y down from the rect's top; the UI is y up from
        // its bottom. The quad's lower edge samples the bitmap's last row.
        const UiRect rect{g.quadX, t.height - (g.quadY + g.quadH), g.quadW, g.quadH};
        // The negative height flips v: a glyph at y 10, 20 high, in an atlas of 100 rows starts at
        // v 0.3 and runs by -0.2 up to 0.1.
        const UiRect uv{g.atlas.x * iw, (g.atlas.y + g.atlas.h) * ih, g.atlas.w * iw, -g.atlas.h * ih};
        // Untagged runs keep the float colour the UI asked for.
        const Color color = g.color == t.color ? s.color : FromText(g.color);
        out.quads.push_back({rect, uv, m_texture, color});
    }
    const TextSize pref = m_layouter.PreferredSize(text, t, r);
    out.preferredSize = {pref.width, pref.height};
    out.lineCount = static_cast<int>(r.lines.size());
    out.missingGlyphs = static_cast<int>(r.missingGlyphs);
}

}  // namespace Oradun::Engine
