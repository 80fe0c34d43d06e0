#pragma once
// The fonts of one client: a regular and a bold fallback chain of faces read
// from the content folder, shaped with HarfBuzz and rasterised with FreeType
// (both stay in FontSet.cpp). A code point takes the first face of its chain
// that has it; the bold chain falls back to the regular one. Text is split
// into runs of one script (Latin, Cyrillic, ...; spaces, digits and marks
// join their neighbours) and one face before shaping.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/TextTypes.h"

namespace Oradun::Engine {

class AssetStore;

// One shaped glyph; advances and offsets in ems (times the size gives canvas units).
struct ShapedGlyph {
    uint32_t face = 0;                            // FontSet face index
    uint32_t glyph = 0;                           // 0: the face's missing-glyph box
    uint32_t cluster = 0;                         // index of its first code point in the shaped text
    float advance = 0, offsetX = 0, offsetY = 0;  // [Units: em]; offsetY up
};

// The script of a run: spaces, digits and punctuation alone are Common.
enum class EScript : int32_t { Common, Latin, Cyrillic, Other };

// Code points [begin, end) shaped together: one face, one script.
struct TextRun {
    size_t begin = 0, end = 0;
    uint32_t face = 0;
    EScript script = EScript::Common;
    uint32_t scriptTag = 0;  // the script's ISO 15924 tag, for the shaper
};

// Vertical metrics of a face [Units: em]; descender is negative.
struct FontMetrics {
    float ascender = 0.8f, descender = -0.2f, lineGap = 0;
    float LineHeight() const { return ascender - descender + lineGap; }
};

// A glyph's coverage bitmap, rows of `width` bytes.
struct GlyphBitmap {
    int32_t width = 0, height = 0, bearingX = 0, bearingY = 0;
    std::vector<uint8_t> pixels;
};

class FontSet {
public:
    // Largest font file read [Units: bytes]; DejaVu Sans is 760 KB.
    static constexpr size_t kMaxFontBytes = 8u << 20;
    // Faces per chain; more are refused.
    static constexpr size_t kMaxFacesPerChain = 8;
    // Largest rasterised size [Units: px]; larger glyphs are not put in the atlas.
    static constexpr uint32_t kMaxPixelSize = 256;
    // The shipped fonts' names in the content folder (".ttf").
    static constexpr std::string_view kRegularFont = "fonts/DejaVuSans";
    static constexpr std::string_view kBoldFont = "fonts/DejaVuSans-Bold";

    FontSet();
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // Appends a face (TrueType/OpenType bytes) to a chain; false when the
    // bytes are no scalable font or the chain is full.
    bool AddFace(EFontStyle chain, std::string bytes);
    // The same for "<name>.ttf" of the content folder; false when missing,
    // refused, over kMaxFontBytes or no font.
    bool LoadFace(const AssetStore& store, EFontStyle chain, std::string_view name);
    // Both shipped faces; false unless both loaded.
    bool LoadDefaultFonts(const AssetStore& store);

    size_t FaceCount(EFontStyle chain) const;
    // The first face of the chain (regular for an empty bold chain); default
    // values when no face is loaded.
    FontMetrics Metrics(EFontStyle chain) const;

    // The runs text[begin, end) is shaped in, in order, covering it.
    std::vector<TextRun> Runs(std::u32string_view text, size_t begin, size_t end, EFontStyle chain);
    // Shapes text[begin, end) (no '\n') with the chain, appending to out;
    // returns how many glyphs came out missing (glyph 0). With no face at all
    // every code point is a missing glyph of zero advance.
    size_t Shape(std::u32string_view text, size_t begin, size_t end, EFontStyle chain,
                 std::vector<ShapedGlyph>& out);

    // Rasterises a glyph at a pixel size; false for a bad face, glyph or size.
    bool Rasterize(uint32_t face, uint32_t glyph, uint32_t pixelSize, GlyphBitmap& out);

private:
    void SplitRuns(std::u32string_view text, size_t begin, size_t end, EFontStyle chain,
                   std::vector<TextRun>& runs);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Oradun::Engine
