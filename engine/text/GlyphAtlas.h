#pragma once
// The glyph atlas: one R8 (coverage) image shelf-packed with rasterised
// glyphs, keyed by face, glyph and pixel size. The renderer uploads what
// TakeDirty() returns; when Generation() changed since its last upload the
// image was re-made (grown or reset) and it uploads the whole image.
//
// Full-atlas policy: a glyph that does not fit doubles the height (rects
// already handed out stay valid) up to the maximum; at the maximum the atlas
// is reset (every glyph dropped, ResetCount() rises) and refilled by the
// next layouts, which is what keeps a long-running client bounded.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/text/TextTypes.h"

namespace Oradun::Engine {

struct GlyphKey {
    uint32_t face = 0;
    uint32_t glyph = 0;
    uint32_t pixelSize = 0;
    bool operator==(const GlyphKey&) const = default;
};

// A glyph's place in the atlas and its bitmap's offset from the pen.
struct AtlasGlyph {
    AtlasRect rect;
    int32_t bearingX = 0;  // bitmap left from the pen [Units: px]
    int32_t bearingY = 0;  // bitmap top above the baseline [Units: px]
};

class GlyphAtlas {
public:
    // Pixels left between glyphs, so sampling never bleeds into a neighbour.
    static constexpr int32_t kPadding = 1;
    // Beyond this many dirty rectangles they merge into their bounding box.
    static constexpr size_t kMaxDirtyRects = 64;

    // [Limit: 16..4096] [Units: px]; height grows up to maxHeight.
    GlyphAtlas(int32_t width = 512, int32_t height = 256, int32_t maxHeight = 2048);

    const AtlasGlyph* Find(const GlyphKey& key) const;
    // Packs a w×h bitmap (rows of `pitch` bytes) under key, growing or
    // resetting as the policy says; null when it cannot fit even an empty
    // atlas. A 0×0 bitmap takes no space.
    const AtlasGlyph* Insert(const GlyphKey& key, int32_t w, int32_t h, int32_t pitch, const uint8_t* pixels,
                             int32_t bearingX, int32_t bearingY);

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    size_t GlyphCount() const { return m_glyphs.size(); }
    uint32_t Generation() const { return m_generation; }
    uint32_t ResetCount() const { return m_resets; }

    // The rectangles written since the last call, then none.
    std::vector<AtlasRect> TakeDirty();

private:
    struct KeyHash {
        size_t operator()(const GlyphKey& k) const {
            return (size_t(k.face) * 0x9E3779B1u) ^ (size_t(k.glyph) << 8) ^ (size_t(k.pixelSize) << 40);
        }
    };
    struct Shelf {
        int32_t y = 0, height = 0, x = 0;
    };

    bool Place(int32_t w, int32_t h, AtlasRect& out);
    void Reset();
    void MarkDirty(const AtlasRect& r);

    int32_t m_width, m_height, m_maxHeight;
    std::vector<uint8_t> m_pixels;
    std::vector<Shelf> m_shelves;
    std::unordered_map<GlyphKey, AtlasGlyph, KeyHash> m_glyphs;
    std::vector<AtlasRect> m_dirty;
    uint32_t m_generation = 0;
    uint32_t m_resets = 0;
};

}  // namespace Oradun::Engine
