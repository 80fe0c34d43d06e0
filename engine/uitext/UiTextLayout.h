#pragma once
// The UI's text layout through the text module: a Text component's settings
// become the layouter's, its glyphs are rasterised into the glyph atlas and
// come back as quads on the atlas texture (uv in the atlas image, row 0 at
// v = 0, as the renderer uploads it). One per client, owned by its UI.
#include <cstdint>
#include <string_view>

#include "engine/text/FontSet.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/Graphic.h"

namespace Oradun::Engine {

class UiTextLayout : public ITextLayout {
public:
    // atlasTexture: the texture id the glyph quads' batches carry, which the
    // renderer maps to the atlas's R8 texture. [Limit: != 0]
    UiTextLayout(FontSet& fonts, GlyphAtlas& atlas, uint32_t atlasTexture);

    void Layout(std::string_view text, const UiTextSettings& settings,
                UiTextLayoutResult& out) const override;

    GlyphAtlas& Atlas() const { return m_atlas; }
    uint32_t AtlasTexture() const { return m_texture; }

private:
    GlyphAtlas& m_atlas;
    uint32_t m_texture;
    // Layout is const to the UI; the layouter's scratch buffers are not.
    mutable TextLayouter m_layouter;
};

}  // namespace Oradun::Engine
