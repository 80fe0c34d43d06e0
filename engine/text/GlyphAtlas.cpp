/*
 * Packs coverage bitmaps into horizontal shelves of one byte-per-pixel image. Insert drives the
 * work: it asks Place for a free rectangle, grows or resets the image until there is one, copies
 * the rows in and queues the rectangle through MarkDirty for TakeDirty. The pointers that Find and
 * Insert return lead into the glyph map, so a reset during a later Insert leaves them dangling;
 * copy what you need first.
 */
#include "engine/text/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

namespace Oradun::Engine {

namespace {
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return std::clamp(v, lo, hi);
}
}  // namespace

GlyphAtlas::GlyphAtlas(int32_t width, int32_t height, int32_t maxHeight)
    : m_width(Clamp(width, 16, 4096)),
      m_height(Clamp(height, 16, 4096)),
      m_maxHeight(Clamp(maxHeight, 16, 4096)) {
    // A starting height above the maximum raises the maximum, so m_height <= m_maxHeight holds
    // from here on.
    m_maxHeight = std::max(m_maxHeight, m_height);
    m_pixels.assign(size_t(m_width) * size_t(m_height), 0);
}

const AtlasGlyph* GlyphAtlas::Find(const GlyphKey& key) const {
    const auto it = m_glyphs.find(key);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

bool GlyphAtlas::Place(int32_t w, int32_t h, AtlasRect& out) {
    // Best shelf: the lowest one tall enough with room left, so short glyphs
    // do not waste tall shelves.
    Shelf* best = nullptr;
    for (Shelf& s : m_shelves)
        if (s.height >= h && s.x + w <= m_width && (!best || s.height < best->height)) best = &s;
    // A shelf much taller than the glyph wastes its height: open a new one.
    if (best && best->height > h * 2 + 4) {
        // For h = 10 a shelf up to 24 high is still shared; at 25 a new one is opened, but only if
        // it fits below the last shelf. Otherwise the tall shelf is used after all.
        const int32_t top = m_shelves.empty() ? 0 : m_shelves.back().y + m_shelves.back().height;
        if (top + h <= m_height) best = nullptr;
    }
    if (!best) {
        const int32_t top = m_shelves.empty() ? 0 : m_shelves.back().y + m_shelves.back().height;
        if (top + h > m_height || w > m_width) return false;
        m_shelves.push_back({top, h, 0});
        best = &m_shelves.back();
    }
    out = {best->x, best->y, w, h};
    best->x += w;
    return true;
}

void GlyphAtlas::Reset() {
    m_glyphs.clear();
    m_shelves.clear();
    std::fill(m_pixels.begin(), m_pixels.end(), uint8_t(0));
    m_dirty.clear();
    ++m_generation;
    ++m_resets;
}

void GlyphAtlas::MarkDirty(const AtlasRect& r) {
    m_dirty.push_back(r);
    if (m_dirty.size() <= kMaxDirtyRects) return;
    AtlasRect box = m_dirty.front();
    for (const AtlasRect& d : m_dirty) {
        // Both far edges are taken before box.x and box.y move, because w and h are relative to
        // the old corner.
        const int32_t x1 = std::max(box.x + box.w, d.x + d.w), y1 = std::max(box.y + box.h, d.y + d.h);
        box.x = std::min(box.x, d.x);
        box.y = std::min(box.y, d.y);
        box.w = x1 - box.x;
        box.h = y1 - box.y;
    }
    m_dirty.assign(1, box);
}

const AtlasGlyph* GlyphAtlas::Insert(const GlyphKey& key, int32_t w, int32_t h, int32_t pitch,
                                     const uint8_t* pixels, int32_t bearingX, int32_t bearingY) {
    if (const AtlasGlyph* known = Find(key)) return known;
    if (w < 0 || h < 0 || (w > 0 && h > 0 && (!pixels || pitch < w))) return nullptr;
    AtlasGlyph g{{}, bearingX, bearingY};
    if (w > 0 && h > 0) {
        const int32_t pw = w + kPadding, ph = h + kPadding;
        // Checked against the maximum height, so the loop below ends: after a reset at full height
        // an empty atlas has room for this glyph.
        if (pw > m_width || ph > m_maxHeight) return nullptr;
        AtlasRect r;
        while (!Place(pw, ph, r)) {
            if (m_height < m_maxHeight) {
                m_height = std::min(m_height * 2, m_maxHeight);
                // The width, and so the row stride, stays the same; new rows are added at the
                // bottom and existing pixels keep their offsets.
                m_pixels.resize(size_t(m_width) * size_t(m_height), 0);
                ++m_generation;
            } else if (!m_glyphs.empty() || !m_shelves.empty()) {
                Reset();
            } else {
                return nullptr;
            }
        }
        g.rect = {r.x, r.y, w, h};
        for (int32_t row = 0; row < h; ++row)
            std::memcpy(&m_pixels[size_t(r.y + row) * size_t(m_width) + size_t(r.x)],
                        pixels + size_t(row) * size_t(pitch), size_t(w));
        MarkDirty(g.rect);
    }
    return &m_glyphs.emplace(key, g).first->second;
}

std::vector<AtlasRect> GlyphAtlas::TakeDirty() {
    std::vector<AtlasRect> out;
    out.swap(m_dirty);
    return out;
}

}  // namespace Oradun::Engine
