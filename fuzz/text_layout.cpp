// Lays out arbitrary bytes as rich text with the shipped fonts: the first
// byte picks the settings, the rest is the text. Every glyph must come from
// the text, every atlas rectangle must lie inside the atlas, and nothing may
// grow past the input's caps.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "engine/assets/AssetStore.h"
#include "engine/core/EngineContext.h"
#include "engine/text/FontSet.h"
#include "engine/text/TextLayout.h"

namespace {

using namespace Oradun::Engine;

struct Fonts {
    std::unique_ptr<EngineContext> ctx = std::make_unique<EngineContext>(EngineContext::Options{});
    FontSet fonts;
    GlyphAtlas atlas{256, 64, 256};  // small, so resets happen
    Fonts() {
        auto& store = ctx->Module<AssetStore>();
        store.SetContentRoot(RC_CONTENT_DIR);
        if (!fonts.LoadDefaultFonts(store)) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fonts* f = new Fonts();  // once per process; the process ends with it
    if (size == 0) return 0;
    TextSettings s;
    const uint8_t pick = data[0];
    s.richText = (pick & 1) != 0;
    s.wrap = (pick & 2) != 0;
    s.width = (pick & 2) ? float(pick % 97) : 0.0f;
    s.height = 50;
    s.fontSize = float(8 + (pick >> 3));
    s.alignment = ETextAnchor(pick % 9);
    s.lineSpacing = (pick & 4) ? 1.5f : 1.0f;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    TextLayouter layouter(f->fonts, &f->atlas);
    const TextLayoutResult r = layouter.Layout(text, s);
    if (r.glyphs.size() > 4 * (text.size() + 1)) std::abort();
    if (r.missingGlyphs > r.glyphs.size() + text.size()) std::abort();
    size_t counted = 0;
    for (const TextLine& line : r.lines) {
        if (line.first + line.count > r.glyphs.size()) std::abort();
        counted += line.count;
    }
    if (counted != r.glyphs.size()) std::abort();
    for (const PositionedGlyph& g : r.glyphs) {
        const AtlasRect& a = g.atlas;
        if (a.x < 0 || a.y < 0 || a.x + a.w > f->atlas.Width() || a.y + a.h > f->atlas.Height()) std::abort();
    }
    (void)f->atlas.TakeDirty();
    (void)layouter.PreferredSize(text, s);
    return 0;
}
