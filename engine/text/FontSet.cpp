// FreeType and HarfBuzz stay in this file.
#include "engine/text/FontSet.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/AssetStore.h"

namespace Oradun::Engine {

namespace {

// One opened font with its bytes and the library handles onto them. It lives behind a unique_ptr,
// so the bytes keep their address when the list of faces grows; they must not be changed once the
// handles exist.
struct Face {
    std::string bytes;  // FreeType and HarfBuzz read from it for the face's life
    FT_Face ft = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hbFace = nullptr;
    hb_font_t* font = nullptr;
    float upem = 0;

    // The null checks let AddFace drop a half-built face at any step. The bytes are a member and
    // so outlive this body, which the handles need.
    ~Face() {
        if (font) hb_font_destroy(font);
        if (hbFace) hb_face_destroy(hbFace);
        if (blob) hb_blob_destroy(blob);
        if (ft) FT_Done_Face(ft);
    }
    bool Has(char32_t cp) const {
        // Glyph 0 is the font's missing-glyph shape, so it does not count as having the character.
        hb_codepoint_t g = 0;
        return hb_font_get_nominal_glyph(font, cp, &g) && g != 0;
    }
};

// Spaces, digits, punctuation and marks take the script of their run.
bool JoinsAnyRun(hb_script_t s) {
    return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

}  // namespace

// The chains hold indices into faces, with regular at 0 and bold at 1. The buffer and runs are
// scratch space that Shape reuses, so two Shape calls on one FontSet must not overlap.
struct FontSet::Impl {
    FT_Library library = nullptr;
    std::vector<std::unique_ptr<Face>> faces;
    std::vector<uint32_t> chains[2];
    hb_buffer_t* buffer = nullptr;
    std::vector<uint32_t> boldChain;  // the bold faces, then the regular ones
    std::vector<TextRun> runs;        // of the current Shape call

    Impl() {
        // With a null library AddFace refuses every font, and the set simply stays empty.
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
        buffer = hb_buffer_create();
    }
    ~Impl() {
        // Faces must go before the library: FT_Done_FreeType frees the faces still open, and their
        // own destructors would then free them again.
        faces.clear();
        if (buffer) hb_buffer_destroy(buffer);
        if (library) FT_Done_FreeType(library);
    }
    // The faces a style searches, in order.
    const std::vector<uint32_t>& Chain(EFontStyle style) const {
        // Bold falls back to regular faces, but regular text never falls back to bold ones.
        return style == EFontStyle::Bold ? boldChain : chains[0];
    }
};

FontSet::FontSet() : m_impl(std::make_unique<Impl>()) {}
// Defaulted here because unique_ptr needs the complete Impl to delete it.
FontSet::~FontSet() = default;

// The face joins the lists only after the last check, so a failure leaves the set as it was.
bool FontSet::AddFace(EFontStyle style, std::string bytes) {
    Impl& m = *m_impl;
    auto& chain = m.chains[int(style == EFontStyle::Bold)];
    if (!m.library || chain.size() >= kMaxFacesPerChain || bytes.empty() || bytes.size() > kMaxFontBytes)
        return false;
    auto face = std::make_unique<Face>();
    // Moved in before any pointer is taken, since both libraries keep pointing into this string.
    face->bytes = std::move(bytes);
    const auto* data = reinterpret_cast<const FT_Byte*>(face->bytes.data());
    if (FT_New_Memory_Face(m.library, data, FT_Long(face->bytes.size()), 0, &face->ft) != 0) {
        face->ft = nullptr;
        return false;
    }
    if (!FT_IS_SCALABLE(face->ft) || face->ft->units_per_EM == 0) return false;
    face->blob = hb_blob_create(face->bytes.data(), unsigned(face->bytes.size()), HB_MEMORY_MODE_READONLY,
                                nullptr, nullptr);
    face->hbFace = hb_face_create(face->blob, 0);
    const unsigned upem = hb_face_get_upem(face->hbFace);
    // hb_face_create gives an empty face rather than null for data it cannot use, so the glyph
    // count shows the failure.
    if (upem == 0 || hb_face_get_glyph_count(face->hbFace) == 0) return false;
    face->font = hb_font_create(face->hbFace);
    // Positions come out in font units; we scale them to ems ourselves.
    hb_font_set_scale(face->font, int(upem), int(upem));
    face->upem = float(upem);
    chain.push_back(uint32_t(m.faces.size()));
    m.faces.push_back(std::move(face));
    // Rebuilt after each addition. Adding regular, bold, regular gives chains {0, 2} and {1}, and
    // a boldChain of {1, 0, 2}.
    m.boldChain = m.chains[1];
    m.boldChain.insert(m.boldChain.end(), m.chains[0].begin(), m.chains[0].end());
    return true;
}

bool FontSet::LoadFace(const AssetStore& store, EFontStyle style, std::string_view name) {
    auto bytes = store.LoadFile(name, ".ttf", kMaxFontBytes);
    return bytes && AddFace(style, std::move(*bytes));
}

bool FontSet::LoadDefaultFonts(const AssetStore& store) {
    // Both loads run before the results are combined, so a missing regular font does not keep the
    // bold one from loading.
    const bool regular = LoadFace(store, EFontStyle::Regular, kRegularFont);
    const bool bold = LoadFace(store, EFontStyle::Bold, kBoldFont);
    return regular && bold;
}

size_t FontSet::FaceCount(EFontStyle style) const {
    // Counts the style's own faces, without the regular fallbacks behind bold.
    return m_impl->chains[int(style == EFontStyle::Bold)].size();
}

FontMetrics FontSet::Metrics(EFontStyle style) const {
    const auto& chain = m_impl->Chain(style);
    if (chain.empty()) return {};
    // Only the first face of the chain sets the line metrics, so fallback glyphs do not change
    // them. An ascender of 1536 at 2048 units per em gives 0.75.
    const Face& f = *m_impl->faces[chain.front()];
    hb_font_extents_t ext{};
    if (!hb_font_get_h_extents(f.font, &ext)) return {};
    return {float(ext.ascender) / f.upem, float(ext.descender) / f.upem, float(ext.line_gap) / f.upem};
}

std::vector<TextRun> FontSet::Runs(std::u32string_view text, size_t begin, size_t end, EFontStyle style) {
    std::vector<TextRun> runs;
    SplitRuns(text, begin, end, style, runs);
    return runs;
}

// Cuts [begin, end) into runs that each have one face and at most one real script, since HarfBuzz
// shapes one font and script at a time. The runs cover the range in order without gaps.
void FontSet::SplitRuns(std::u32string_view text, size_t begin, size_t end, EFontStyle style,
                        std::vector<TextRun>& runs) {
    Impl& m = *m_impl;
    runs.clear();
    end = std::min(end, text.size());
    if (begin >= end) return;
    const auto& chain = m.Chain(style);
    if (chain.empty()) {
        // Face 0 is only a filler here, as no face may exist; Shape returns before it would look
        // one up.
        runs.push_back({begin, end, 0, EScript::Common, uint32_t(HB_SCRIPT_COMMON)});
        return;
    }
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    size_t runStart = begin;
    uint32_t runFace = chain.front();
    bool runHasFace = false;
    hb_script_t runScript = HB_SCRIPT_COMMON;
    const auto close = [&](size_t to) {
        const EScript kind = runScript == HB_SCRIPT_LATIN      ? EScript::Latin
                             : runScript == HB_SCRIPT_CYRILLIC ? EScript::Cyrillic
                             : JoinsAnyRun(runScript)          ? EScript::Common
                                                               : EScript::Other;
        runs.push_back({runStart, to, runFace, kind, uint32_t(runScript)});
    };
    for (size_t i = begin; i < end; ++i) {
        const char32_t cp = text[i];
        const hb_script_t script = hb_unicode_script(unicode, cp);
        uint32_t face = runFace;
        bool found = false;
        // Neutral characters stay with the current face if it has them. Otherwise a space between
        // two words in a fallback font would jump back to the first face and split them into three
        // runs.
        if (runHasFace && JoinsAnyRun(script) && m.faces[runFace]->Has(cp)) {
            found = true;
        } else {
            for (uint32_t candidate : chain)
                if (m.faces[candidate]->Has(cp)) {
                    face = candidate;
                    found = true;
                    break;
                }
        }
        // A code point no face has stays in the current run as a missing glyph.
        if (!found) face = runHasFace ? runFace : chain.front();
        // With one face for all, "a, я" breaks at index 3: the comma and space stay in the Latin
        // run [0, 3), and "я" starts a Cyrillic one.
        const bool scriptBreak = !JoinsAnyRun(script) && !JoinsAnyRun(runScript) && script != runScript;
        // The first test avoids an empty run when the very first character already needs a
        // fallback face.
        if (i > runStart && (face != runFace || scriptBreak)) {
            close(i);
            runStart = i;
            runScript = HB_SCRIPT_COMMON;
        }
        runFace = face;
        runHasFace = runHasFace || found;
        // A run that opens with neutral characters takes the first real script after them, so the
        // digits in "12я" are shaped as Cyrillic.
        if (!JoinsAnyRun(script)) runScript = script;
    }
    close(end);
}

// Appends to out without clearing it and returns how many glyphs came out as missing.
size_t FontSet::Shape(std::u32string_view text, size_t begin, size_t end, EFontStyle style,
                      std::vector<ShapedGlyph>& out) {
    Impl& m = *m_impl;
    end = std::min(end, text.size());
    if (begin >= end) return 0;
    if (m.Chain(style).empty()) {
        // Without faces each code point still gets a zero-width glyph, so the caller can map
        // glyphs to text, and all count as missing.
        for (size_t i = begin; i < end; ++i) out.push_back({0, 0, uint32_t(i), 0, 0, 0});
        return end - begin;
    }
    size_t missing = 0;
    SplitRuns(text, begin, end, style, m.runs);
    for (const TextRun& run : m.runs) {
        const Face& f = *m.faces[run.face];
        const auto script = hb_script_t(run.scriptTag);
        hb_buffer_clear_contents(m.buffer);
        // The whole text goes in as context, so shaping sees across run edges.
        hb_buffer_add_utf32(m.buffer, reinterpret_cast<const uint32_t*>(text.data()), int(text.size()),
                            unsigned(run.begin), int(run.end - run.begin));
        hb_buffer_set_direction(m.buffer, HB_DIRECTION_LTR);
        // A run of only neutral characters has no script of its own and is shaped as Latin.
        hb_buffer_set_script(m.buffer, JoinsAnyRun(script) ? HB_SCRIPT_LATIN : script);
        hb_buffer_set_language(m.buffer, hb_language_get_default());
        hb_shape(f.font, m.buffer, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(m.buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(m.buffer, &n);
        for (unsigned k = 0; k < n; ++k) {
            // After hb_shape the codepoint field holds a glyph index, no longer a character.
            if (info[k].codepoint == 0) ++missing;
            // The cluster is an index into the whole text, not into the run. Dividing by the
            // face's own units puts faces of different scale on one measure: 1024 of 2048 and 500
            // of 1000 both give 0.5 em.
            out.push_back({run.face, info[k].codepoint, info[k].cluster, float(pos[k].x_advance) / f.upem,
                           float(pos[k].x_offset) / f.upem, float(pos[k].y_offset) / f.upem});
        }
    }
    return missing;
}

// Draws one glyph as 8-bit coverage. Every failure returns before out is touched. The call changes
// the face's pixel size and glyph slot, so the pixels are copied out rather than referred to.
bool FontSet::Rasterize(uint32_t faceIndex, uint32_t glyph, uint32_t pixelSize, GlyphBitmap& out) {
    Impl& m = *m_impl;
    if (faceIndex >= m.faces.size() || pixelSize == 0 || pixelSize > kMaxPixelSize) return false;
    FT_Face ft = m.faces[faceIndex]->ft;
    if (glyph >= FT_UInt(ft->num_glyphs)) return false;
    if (FT_Set_Pixel_Sizes(ft, 0, pixelSize) != 0) return false;
    if (FT_Load_Glyph(ft, glyph, FT_LOAD_DEFAULT) != 0) return false;
    if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = ft->glyph->bitmap;
    // Glyphs without pixels, such as a space, pass whatever their mode and give an empty bitmap
    // with valid bearings.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.width != 0) return false;
    const bool empty = bm.width == 0 || bm.rows == 0 || !bm.buffer;
    out.width = empty ? 0 : int32_t(bm.width);
    out.height = empty ? 0 : int32_t(bm.rows);
    out.bearingX = ft->glyph->bitmap_left;
    out.bearingY = ft->glyph->bitmap_top;
    out.pixels.assign(size_t(out.width) * size_t(out.height), 0);
    for (int32_t row = 0; row < out.height; ++row) {
        // Source rows lie pitch bytes apart, while out is packed tightly. With width 5 and pitch
        // 8, row 2 is read at byte 16 and written at 10.
        const unsigned char* src = bm.buffer + std::ptrdiff_t(row) * bm.pitch;
        std::copy(src, src + out.width, out.pixels.begin() + std::ptrdiff_t(row) * out.width);
    }
    return true;
}

}  // namespace Oradun::Engine
