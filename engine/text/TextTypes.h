#pragma once
// Values shared by the text module's fonts, atlas and layout.
#include <cstdint>

namespace Oradun::Engine {

// Straight (not premultiplied) 8-bit colour of a text run.
struct TextColor {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const TextColor&) const = default;
};

// Which fallback chain a run is shaped with; a bold run falls back to the
// regular chain when no bold face has a code point.
enum class EFontStyle : int32_t { Regular, Bold };

// Where the laid-out block sits in its rectangle.
enum class ETextAnchor : int32_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// A rectangle of atlas pixels; w == 0 for a glyph with no pixels (a space).
struct AtlasRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const AtlasRect&) const = default;
};

}  // namespace Oradun::Engine
