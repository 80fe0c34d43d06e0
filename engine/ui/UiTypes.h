#pragma once
// Plain values of the UI toolkit: rectangles, vertices, sprites and the
// materials graphics draw with. [Units: canvas units; on an overlay canvas
// with scale 1 these are screen pixels, origin bottom left]
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/effects/Color.h"

namespace Oradun::Engine {

// An axis-aligned rectangle by its lower-left corner and size.
struct UiRect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Half-open, like the event system's screen rectangles.
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool Empty() const { return !(width > 0.0f) || !(height > 0.0f); }
    static UiRect MinMax(float x0, float y0, float x1, float y1) { return {x0, y0, x1 - x0, y1 - y0}; }
    // The common part; empty (size 0) when they do not meet.
    static UiRect Intersect(const UiRect& a, const UiRect& b);
    friend bool operator==(const UiRect&, const UiRect&) = default;
};

inline UiRect UiRect::Intersect(const UiRect& a, const UiRect& b) {
    const float x0 = a.x > b.x ? a.x : b.x, y0 = a.y > b.y ? a.y : b.y;
    const float x1 = a.xMax() < b.xMax() ? a.xMax() : b.xMax(),
                y1 = a.yMax() < b.yMax() ? a.yMax() : b.yMax();
    if (!(x1 > x0) || !(y1 > y0)) return {x0, y0, 0.0f, 0.0f};
    return MinMax(x0, y0, x1, y1);
}

inline Color operator*(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// One vertex of the draw list: canvas position, linear colour with the
// groups' alpha applied, texture coordinate.
struct UiVertex {
    Vector3 position;
    Color color;
    Vector2 uv;
};

// A region of a texture with its nine-slice borders.
struct UiSprite {
    std::string name;
    uint32_t texture = 0;               // the renderer's texture id; 0: white
    UiRect uv{0.0f, 0.0f, 1.0f, 1.0f};  // [Units: 0..1 of the texture]
    Vector2 size;                       // the region's size [Units: px]
    // Left, bottom, right, top borders of the sliced form [Units: px of the region]
    float borderLeft = 0.0f, borderBottom = 0.0f, borderRight = 0.0f, borderTop = 0.0f;
    bool HasBorder() const { return borderLeft > 0 || borderBottom > 0 || borderRight > 0 || borderTop > 0; }
};

// A named shader with float properties. Graphics share one until one asks
// for its own copy, which is batched apart (batches compare by identity).
struct UiMaterial {
    std::string shader = "UI/Default";
    std::map<std::string, float, std::less<>> floats;

    void SetFloat(const std::string& name, float value) { floats[name] = value; }
    // 0 when absent.
    float GetFloat(std::string_view name) const {
        auto it = floats.find(name);
        return it == floats.end() ? 0.0f : it->second;
    }
    bool HasProperty(std::string_view name) const { return floats.find(name) != floats.end(); }
};

// What a node asks of the layout along each axis (the layout groups and the
// content size fitter read these). A negative value means "no say": the
// component with the highest priority that has a say wins, equal priorities
// the largest value. [Units: canvas units; flexible: relative weight]
class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual float minWidth() { return -1.0f; }
    virtual float preferredWidth() { return -1.0f; }
    virtual float flexibleWidth() { return -1.0f; }
    virtual float minHeight() { return -1.0f; }
    virtual float preferredHeight() { return -1.0f; }
    virtual float flexibleHeight() { return -1.0f; }
    virtual int layoutPriority() { return 0; }
};

}  // namespace Oradun::Engine
