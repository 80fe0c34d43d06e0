#pragma once
// The value controls on Selectable: Toggle, Slider, InputField, Dropdown.
// Each raises its change event only when its value really changes, and
// only from a user's act or a setter (the WithoutNotify forms stay quiet).
// Keys and typed text reach the control the UI system has selected (the
// last one pressed). Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/ObjectHandle.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTypes.h"

namespace Oradun::Engine {

class Graphic;
class Image;
class RectTransform;
class Text;

// A screen point in a rect's own pivot space (through the layout's world
// matrix, so screen pixels on either canvas mode); false when the matrix
// has no inverse.
bool ScreenPointToLocal(const RectTransform& rect, Vector2 screen, Vector2& local);

// On or off; a click flips it. Its graphic (the check mark) is enabled
// while on and disabled while off.
class Toggle : public Selectable {
public:
    bool isOn() const { return m_isOn; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    Event<bool> onValueChanged;

    Graphic* graphic() const;
    void SetGraphic(Graphic* graphic);

    void OnPointerClick(const PointerEventData& eventData) override;

protected:
    void OnEnable() override;

private:
    void Set(bool on, bool notify);
    void ShowGraphic();
    bool m_isOn = false;
    ObjectHandle m_graphic;
};

// A value between minValue and maxValue (0..1 by default) set by pressing
// or dragging along its fill/handle area, or by the arrow keys along its
// direction while selected (a tenth of the range, 1 with wholeNumbers).
// The fill rect's far anchor and the handle's anchors follow the value.
class Slider : public Selectable {
public:
    enum class Direction : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    Slider() : Selectable(kPassUpdate) {}

    Direction direction = Direction::LeftToRight;
    float minValue() const { return m_min; }
    float maxValue() const { return m_max; }
    // Refused unless finite with min <= max; the value is clamped again.
    void SetRange(float min, float max);
    bool wholeNumbers() const { return m_wholeNumbers; }
    void SetWholeNumbers(bool on);

    float value() const { return m_value; }
    // Clamped to the range (rounded with wholeNumbers); NaN is ignored.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float v);
    Event<float> onValueChanged;

    RectTransform* fillRect() const;
    RectTransform* handleRect() const;
    void SetFillRect(RectTransform* rect);
    void SetHandleRect(RectTransform* rect);

    bool TakesDrag() const override { return true; }
    void OnPointerDown(const PointerEventData& eventData) override;
    void OnDrag(const PointerEventData& eventData) override;

protected:
    void OnEnable() override;
    void Update() override;

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    void UpdateDrag(Vector2 screen);
    int Axis() const {
        return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    }
    bool Reversed() const {
        return direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    }
    RectTransform* ClickRect() const;

    float m_min = 0.0f, m_max = 1.0f, m_value = 0.0f;
    bool m_wholeNumbers = false;
    Vector2 m_offset;  // where on the handle it was pressed
    ObjectHandle m_fill, m_handle;
};

// One line of editable text. Pressing it selects it, which focuses it; the
// frame's typed text (Input::inputString) is added at the end, Backspace
// takes the last code point off, Return ends the edit, and so does the
// selection moving elsewhere. Text is kept to the content type and to
// characterLimit code points (0: no limit), also when set from code.
// Password and Pin show one asteriskChar per code point.
class InputField : public Selectable {
public:
    enum class ContentType : int32_t {
        Standard = 0,
        IntegerNumber = 2,  // digits, a leading minus
        DecimalNumber = 3,  // digits, one point, a leading minus
        Alphanumeric = 4,   // ASCII letters and digits
        Name = 5,           // letters, spaces, apostrophes and hyphens
        EmailAddress = 6,   // ASCII letters, digits and !#$%&'*+-/=?^_`{|}~.@
        Password = 7,       // any text, masked
        Pin = 8,            // digits, masked
    };
    static constexpr size_t kMaxTextBytes = 16 * 1024;  // a cap whatever the limit says

    InputField() : Selectable(kPassUpdate) {}

    const std::string& text() const { return m_text; }
    void SetText(std::string_view text);
    void SetTextWithoutNotify(std::string_view text);
    ContentType contentType() const { return m_contentType; }
    void SetContentType(ContentType type);
    int characterLimit() const { return m_limit; }
    void SetCharacterLimit(int limit);  // [Limit: >= 0]; cuts the text at once
    char asteriskChar = '*';
    bool readOnly = false;

    // The text drawn (the masked or plain text) and the hint shown while empty.
    Text* textComponent() const;
    void SetTextComponent(Text* text);
    Graphic* placeholder() const;
    void SetPlaceholder(Graphic* graphic);

    bool isFocused() const { return m_focused; }
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    // What a typed code point becomes under the content type (0: refused),
    // given the text before it.
    static uint32_t Validate(ContentType type, std::string_view before, uint32_t codePoint);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Set(std::string_view text, bool notify);
    void Append(std::string_view typed);
    void Backspace();
    void EndEdit();
    void UpdateLabel();

    std::string m_text;
    ContentType m_contentType = ContentType::Standard;
    int m_limit = 0;
    bool m_focused = false;
    ObjectHandle m_textComponent, m_placeholder;
};

// A choice among options, shown in its caption. A click opens the list:
// a "Blocker" over the whole canvas (a click on it closes the list) and a
// "Dropdown List" under the control with one toggle "Item <i>: <text>" per
// option (its label "Item Label"), on a canvas of their own drawn over the
// rest; a click on an item chooses it and closes the list.
class Dropdown : public Selectable {
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<const UiSprite> image;
    };
    std::vector<OptionData> options;

    int value() const { return m_value; }
    // Clamped to the options (0 when there are none).
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    Event<int> onValueChanged;
    // The chosen option's text; empty without options.
    std::string selectedText() const {
        return m_value >= 0 && m_value < static_cast<int>(options.size()) ? options[size_t(m_value)].text
                                                                          : std::string();
    }
    // The caption again after the options changed.
    void RefreshShownValue();

    Text* captionText() const;
    void SetCaptionText(Text* text);
    Image* captionImage() const;
    void SetCaptionImage(Image* image);

    // The list's look. [Units: canvas units]
    float itemHeight = 30.0f;
    float labelFontSize = 14.0f;
    Color listColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color labelColor{0.2f, 0.2f, 0.2f, 1.0f};
    static constexpr int kListSortingOrder = 30000;

    void Show();
    void Hide();
    bool IsExpanded() const { return !m_list.Empty(); }
    // The open list's item for an option; null when closed.
    SceneObject* ItemObject(int index) const;

    void OnPointerClick(const PointerEventData& eventData) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Set(int index, bool notify);
    SceneObject* Find(ObjectHandle h) const;

    int m_value = 0;
    ObjectHandle m_caption, m_captionImage;
    ObjectHandle m_list, m_blocker;
    std::vector<ObjectHandle> m_items;
    std::vector<Subscription> m_itemSubs;
};

}  // namespace Oradun::Engine
