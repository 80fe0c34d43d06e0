#pragma once
// What the UI draws: the Graphic base and its kinds Image, RawImage and
// Text. A graphic writes its mesh in its rect transform's own space; the UI
// system places it, colours it and batches it (UiDrawList.h).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/ui/UiDrawList.h"
#include "engine/ui/UiTypes.h"

namespace Oradun::Engine {

class RectTransform;

class Graphic : public Component {
public:
    Graphic() : Component(0, kPassNone) {}

    Color color() const { return m_color; }
    void SetColor(Color c) { m_color = c; }
    // Takes pointers when on (and the groups above let raycasts through).
    bool raycastTarget = true;

    // Shared between graphics until CopyMaterial; null is the default.
    const std::shared_ptr<UiMaterial>& material() const { return m_material; }
    void SetMaterial(std::shared_ptr<UiMaterial> m) { m_material = std::move(m); }
    // Gives this graphic a new copy of its current material (of the default
    // one when it has none) and returns it; earlier copies are left to their
    // other holders.
    UiMaterial& CopyMaterial();

    // The transition's tint, multiplied with color (Selectable sets it).
    void CrossFadeColor(Color tint) { m_tint = tint; }
    Color transitionTint() const { return m_tint; }

    RectTransform* rectTransform() const;

    // The mesh in rect-local space; `rect` is the rect transform's rect.
    virtual void PopulateMesh(UiMeshBuilder& builder, const UiRect& rect) = 0;

private:
    Color m_color;
    Color m_tint;
    std::shared_ptr<UiMaterial> m_material;
};

// Lays out at its sprite's size (0 without one); flexible says nothing.
class Image : public Graphic, public ILayoutElement {
public:
    enum class Type : int32_t { Simple = 0, Sliced = 1, Filled = 2 };
    enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial360 = 4 };
    // fillOrigin values per method.
    enum OriginHorizontal : int32_t { Left = 0, Right = 1 };
    enum OriginVertical : int32_t { Bottom = 0, Top = 1 };
    enum Origin360 : int32_t { Origin360Bottom = 0, Origin360Right = 1, Origin360Top = 2, Origin360Left = 3 };

    const std::shared_ptr<const UiSprite>& sprite() const { return m_sprite; }
    void SetSprite(std::shared_ptr<const UiSprite> s) { m_sprite = std::move(s); }
    // Drawn instead of sprite while set (sprite-swap transitions).
    const std::shared_ptr<const UiSprite>& overrideSprite() const { return m_override; }
    void SetOverrideSprite(std::shared_ptr<const UiSprite> s) { m_override = std::move(s); }
    const UiSprite* activeSprite() const { return m_override ? m_override.get() : m_sprite.get(); }

    Type type = Type::Simple;
    bool fillCenter = true;  // sliced: the middle cell
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;  // radial
    float fillAmount() const { return m_fillAmount; }
    // Clamped to 0..1 (NaN keeps the old amount).
    void SetFillAmount(float amount);

    void PopulateMesh(UiMeshBuilder& builder, const UiRect& rect) override;

    float minWidth() override { return 0.0f; }
    float minHeight() override { return 0.0f; }
    float preferredWidth() override { return activeSprite() ? activeSprite()->size.x : 0.0f; }
    float preferredHeight() override { return activeSprite() ? activeSprite()->size.y : 0.0f; }

private:
    void Sliced(UiMeshBuilder& b, const UiRect& r, const UiSprite& s, Color c);
    void Filled(UiMeshBuilder& b, const UiRect& r, const UiRect& uv, Color c);
    void Radial(UiMeshBuilder& b, const UiRect& r, const UiRect& uv, Color c);

    std::shared_ptr<const UiSprite> m_sprite, m_override;
    float m_fillAmount = 1.0f;
};

// A whole texture, such as a render target, by its id.
class RawImage : public Graphic {
public:
    uint32_t texture = 0;
    UiRect uvRect{0.0f, 0.0f, 1.0f, 1.0f};
    void PopulateMesh(UiMeshBuilder& builder, const UiRect& rect) override;
};

enum class TextAnchor : int32_t {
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

// What a text layout is asked for. [Units: canvas units]
struct UiTextSettings {
    float fontSize = 14.0f;
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;  // times the font's line height
    bool wrap = true;          // wrap at extent.x; off: lines overflow
    bool richText = false;     // the size, colour and bold tags
    Vector2 extent;            // the text's rect size
    Color color;
    bool operator==(const UiTextSettings&) const = default;
};

// One glyph's quad, relative to the lower-left corner of the text's rect.
struct TextGlyphQuad {
    UiRect rect;
    UiRect uv;
    uint32_t texture = 0;
    Color color;
};

struct UiTextLayoutResult {
    std::vector<TextGlyphQuad> quads;
    Vector2 preferredSize;  // unwrapped width, height of the lines
    int lineCount = 0;
    int missingGlyphs = 0;
};

// Shapes and lays out text; the text module implements it with fonts, tests
// with a fixed advance (tests/support/ui/FixedAdvanceTextLayout.h).
class ITextLayout {
public:
    virtual ~ITextLayout() = default;
    virtual void Layout(std::string_view text, const UiTextSettings& settings,
                        UiTextLayoutResult& out) const = 0;
};

// Lays out at its text's size: the unwrapped width, and the height of the
// lines at the rect's current width.
class Text : public Graphic, public ILayoutElement {
public:
    Text() { raycastTarget = false; }

    const std::string& text() const { return m_text; }
    void SetText(std::string text) {
        m_text = std::move(text);
        m_textChanged = true;
    }

    float fontSize = 14.0f;  // [Limit: 1..1000, clamped]
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;
    bool wrap = true;
    bool supportRichText = false;

    // Through the UI system's layout; 0 without one.
    float preferredWidth() override;
    float preferredHeight() override;
    float minWidth() override { return 0.0f; }
    float minHeight() override { return 0.0f; }
    // The last layout (relaid out when text, settings or size change).
    const UiTextLayoutResult& LayoutResult() { return Laid(SystemLayout(), OwnExtent()); }

    void PopulateMesh(UiMeshBuilder& builder, const UiRect& rect) override;

private:
    UiTextSettings Settings(Vector2 extent) const;
    const UiTextLayoutResult& Laid(const ITextLayout* layout, Vector2 extent);
    const ITextLayout* SystemLayout() const;
    Vector2 OwnExtent() const;

    std::string m_text;
    bool m_textChanged = true;
    UiTextSettings m_laidSettings;
    const ITextLayout* m_laidWith = nullptr;
    bool m_laid = false;
    UiTextLayoutResult m_layout;
};

}  // namespace Oradun::Engine
