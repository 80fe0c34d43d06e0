/*
 * Carries user input and setter calls into the state of a toggle, slider, text field or dropdown,
 * and from there into the scene objects that show it. Changes funnel through each control's
 * private Set, which brings the new value into its allowed form where needed, returns if nothing
 * changed, stores it, refreshes the visuals and raises the event last, so a listener finds the
 * control up to date. Linked graphics are held as handles and looked up at each use. The dropdown
 * builds its list from ordinary objects and toggles when opened and destroys them when closed.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/EngineContext.h"
#include "engine/core/Mathf.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace Oradun::Engine {

namespace {

// Resolved on each call instead of keeping a pointer: when the object can't be found the result is
// null, and the callers below skip that part of the display.
template <class T>
T* ComponentOf(const Scene& scene, ObjectHandle h) {
    SceneObject* o = scene.Find(h);
    return o ? o->GetComponent<T>() : nullptr;
}

// Without a UI system nothing counts as selected, so the keyboard is ignored rather than heard by
// every control.
bool Selected(const Component& c) {
    const UiSystem* ui = c.GetScene().Context().FindModule<UiSystem>();
    return ui && ui->SelectedObject() == &c.Object();
}

// One code point of UTF-8 from s at i (advanced); 0xFFFD for a bad byte.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
    // The caller must make sure that i < s.size(). The read moves i on by at least one byte even
    // for bad input, which is what ends the loops in CodePoints and InputField::Set.
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    // The lead byte tells how many bytes follow. For E2 82 AC, extra is 2, the mask 0x3F >> 2
    // keeps 2, and the low six bits 02 and 2C are shifted in to give 0x20AC. A byte in 0x80..0xBF
    // can't lead, hence -1.
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    uint32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks a sequence is not consumed, so the next call starts on it: C3 41
        // gives 0xFFFD and then 'A'.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// Splits the code point into groups of six bits below the lead byte: 0x20AC takes the three-byte
// branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

size_t CodePoints(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();) NextCodePoint(s, i), ++n;
    return n;
}

bool IsDigit(uint32_t c) {
    return c >= '0' && c <= '9';
}
bool IsAsciiLetter(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// The point is taken on the plane z = 0. A result that isn't finite is turned down before local is
// written, so on false the caller's value stays as it was.
bool ScreenPointToLocal(const RectTransform& rect, Vector2 screen, Vector2& local) {
    const Matrix4x4 inv = rect.GetTransform().LocalToWorldMatrix().Inverse();
    const Vector3 p = inv.MultiplyPoint3x4({screen.x, screen.y, 0.0f});
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    local = {p.x, p.y};
    return true;
}

// --- Toggle ---

Graphic* Toggle::graphic() const {
    return ComponentOf<Graphic>(GetScene(), m_graphic);
}

// The new graphic may be enabled or not, so it is matched to the current state at once. The one
// linked before is left as it stands.
void Toggle::SetGraphic(Graphic* g) {
    m_graphic = g ? g->Object().Handle() : ObjectHandle{};
    ShowGraphic();
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
    if (m_isOn == on) return;
    m_isOn = on;
    ShowGraphic();
    if (notify) onValueChanged.Invoke(on);
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic(); g && g->Enabled() != m_isOn) g->SetEnabled(m_isOn);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    ShowGraphic();
}

// The guards sit here and not in Set: code may still change a toggle that is disabled or not
// interactable, a click may not.
void Toggle::OnPointerClick(const PointerEventData&) {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!m_isOn);
}

// --- Slider ---

void Slider::SetRange(float min, float max) {
    if (!std::isfinite(min) || !std::isfinite(max) || min > max) return;
    m_min = min;
    m_max = max;
    // Set returns early when the value still fits, yet its place in the range may have moved: 0.5
    // is halfway in 0..1 but a quarter of the way in 0..2. The visuals are therefore refreshed in
    // any case.
    Set(m_value, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool on) {
    m_wholeNumbers = on;
    // Turning rounding on moves the present value and notifies if that changed it (0.4 becomes 0).
    // Turning it off doesn't bring the earlier fraction back.
    Set(m_value, true);
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    Set(v, true);
}

void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

// A range of no width counts as 0 instead of being divided by.
float Slider::normalizedValue() const {
    return m_max > m_min ? Mathf::InverseLerp(m_min, m_max, m_value) : 0.0f;
}

void Slider::SetNormalizedValue(float v) {
    if (std::isnan(v)) return;
    Set(Mathf::Lerp(m_min, m_max, v), true);
}

// NaN has to go first: it compares false with everything, so it would pass both the clamp and the
// equality test and be stored. The clamp needs m_min <= m_max, which SetRange ensures by refusing
// anything else.
void Slider::Set(float v, bool notify) {
    if (std::isnan(v)) return;
    v = std::clamp(v, m_min, m_max);
    if (m_wholeNumbers) v = std::round(v);
    if (v == m_value) return;
    m_value = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(v);
}

RectTransform* Slider::fillRect() const {
    return ComponentOf<RectTransform>(GetScene(), m_fill);
}

RectTransform* Slider::handleRect() const {
    return ComponentOf<RectTransform>(GetScene(), m_handle);
}

void Slider::SetFillRect(RectTransform* rect) {
    m_fill = rect ? rect->Object().Handle() : ObjectHandle{};
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* rect) {
    m_handle = rect ? rect->Object().Handle() : ObjectHandle{};
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const float n = normalizedValue();
    const int axis = Axis();
    if (RectTransform* fill = fillRect()) {
        auto* image = fill->Object().GetComponent<Image>();
        // A filled image shows the value by its fill amount and keeps its anchors; other fills are
        // stretched through the anchors.
        if (image && image->type == Image::Type::Filled) {
            image->SetFillAmount(n);
        } else {
            // At n = 0.25 the fill spans anchors 0 to 0.25 along the slider's axis, or 0.75 to 1
            // when reversed. The other axis stays stretched from 0 to 1.
            Vector2 amin{0, 0}, amax{1, 1};
            if (Reversed())
                (axis == 0 ? amin.x : amin.y) = 1.0f - n;
            else
                (axis == 0 ? amax.x : amax.y) = n;
            fill->SetAnchors(amin, amax);
        }
    }
    if (RectTransform* handle = handleRect()) {
        // Both anchors meet at the value along the slider's axis, so the handle is moved there but
        // not stretched. Across it they spread from 0 to 1 and follow the parent's thickness.
        Vector2 amin = handle->anchorMin(), amax = handle->anchorMax();
        const float at = Reversed() ? 1.0f - n : n;
        (axis == 0 ? amin.x : amin.y) = at;
        (axis == 0 ? amax.x : amax.y) = at;
        (axis == 0 ? amin.y : amin.x) = 0.0f;
        (axis == 0 ? amax.y : amax.x) = 1.0f;
        handle->SetAnchors(amin, amax);
    }
}

// The handle's parent wins over the fill's. With neither linked there is no area, and UpdateDrag
// ignores the pointer.
RectTransform* Slider::ClickRect() const {
    // The area the fill or handle moves in: their parent.
    if (RectTransform* h = handleRect()) return h->ParentRect();
    if (RectTransform* f = fillRect()) return f->ParentRect();
    return nullptr;
}

void Slider::UpdateDrag(Vector2 screen) {
    RectTransform* area = ClickRect();
    Vector2 local;
    if (!area || !ScreenPointToLocal(*area, screen, local)) return;
    // The offset is zero after a press beside the handle, so the value goes to the pointer. After
    // a press on the handle it is the distance from the handle's centre, which keeps the handle
    // under the pointer as it was taken.
    local = local - m_offset;
    const UiRect r = area->rect();
    const int axis = Axis();
    const float extent = axis == 0 ? r.width : r.height;
    // Negated so that a NaN extent is refused along with zero and negative ones.
    if (!(extent > 0.0f)) return;
    // The distance from the area's near edge as a share of its length: edge -100, length 200 and
    // local 50 give 150 / 200 = 0.75, which becomes 0.25 when reversed. Past either end the share
    // stays at 0 or 1.
    const float v = Mathf::Clamp01(((axis == 0 ? local.x - r.x : local.y - r.y)) / extent);
    SetNormalizedValue(Reversed() ? 1.0f - v : v);
}

void Slider::OnPointerDown(const PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    // Cleared on each accepted press, or the offset of an earlier grab would shift a press beside
    // the handle.
    m_offset = {};
    // Pressed on the handle: it keeps where it was taken, no jump.
    if (RectTransform* h = handleRect(); h && h->Object().ActiveInHierarchy()) {
        Vector2 local;
        if (h->WorldRect().Contains(e.position) && ScreenPointToLocal(*h, e.position, local)) {
            // Taken 4 units right of its centre, the handle gets an offset of 4, which UpdateDrag
            // subtracts from the pointer. The value itself doesn't change until a drag arrives.
            m_offset = local - h->rect().center();
            return;
        }
    }
    UpdateDrag(e.position);
}

void Slider::OnDrag(const PointerEventData& e) {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    UpdateDrag(e.position);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Slider::Update() {
    if (!IsInteractable() || !Selected(*this)) return;
    const Input* in = GetScene().Context().FindModule<Input>();
    if (!in) return;
    const float step = m_wholeNumbers ? 1.0f : (m_max - m_min) * 0.1f;
    const bool horizontal = Axis() == 0;
    const bool up = in->GetKeyDown(horizontal ? KeyCode::RightArrow : KeyCode::UpArrow);
    const bool down = in->GetKeyDown(horizontal ? KeyCode::LeftArrow : KeyCode::DownArrow);
    // The keys are screen directions: on a reversed slider, Right or Up lowers the value, so the
    // handle still moves the way the key points.
    const float sign = Reversed() ? -1.0f : 1.0f;
    if (up) SetValue(m_value + sign * step);
    if (down) SetValue(m_value - sign * step);
}

// --- InputField ---

uint32_t InputField::Validate(ContentType type, std::string_view before, uint32_t c) {
    switch (type) {
        case ContentType::Standard:
        case ContentType::Password:
            return c >= 0x20 && c != 0x7F ? c : 0;
        case ContentType::Pin:
            return IsDigit(c) ? c : 0;
        case ContentType::IntegerNumber:
            return IsDigit(c) || (c == '-' && before.empty()) ? c : 0;
        case ContentType::DecimalNumber:
            if (IsDigit(c) || (c == '-' && before.empty())) return c;
            return c == '.' && before.find('.') == std::string_view::npos ? c : 0;
        case ContentType::Alphanumeric:
            return IsDigit(c) || IsAsciiLetter(c) ? c : 0;
        case ContentType::Name:
            // These may follow a letter but not open the name, so leading spaces are dropped.
            if (c == ' ' || c == '\'' || c == '-') return before.empty() ? 0 : c;
            // From 0xC0 up code points pass as letters without a closer look, except 0xD7 and
            // 0xF7, the multiplication and division signs.
            return IsAsciiLetter(c) || (c >= 0xC0 && c != 0xD7 && c != 0xF7) ? c : 0;
        case ContentType::EmailAddress:
            if (IsDigit(c) || IsAsciiLetter(c)) return c;
            // The range test must precede the cast: 0x140 cut down to a char would be 0x40, '@',
            // and pass.
            return c < 0x80 && std::string_view("!#$%&'*+-/=?^_`{|}~.@").find(static_cast<char>(c)) !=
                                   std::string_view::npos
                       ? c
                       : 0;
    }
    return 0;
}

void InputField::SetText(std::string_view text) {
    Set(text, true);
}

void InputField::SetTextWithoutNotify(std::string_view text) {
    Set(text, false);
}

void InputField::SetContentType(ContentType type) {
    m_contentType = type;
    Set(std::string(m_text), true);  // the kept text must pass the new type
    // Changing between a plain and a masked type can leave the text as it is. Set then returns
    // without touching the label, so it is redrawn here.
    UpdateLabel();
}

void InputField::SetCharacterLimit(int limit) {
    m_limit = std::max(limit, 0);
    Set(std::string(m_text), true);
}

// Rebuilds the text one code point at a time, each judged against what was kept before it. Refused
// ones don't count toward the limit: with a limit of 3 and Integer, "1a2b34" becomes "123". The
// argument may be a view into m_text, as in Backspace, because it is read to the end before m_text
// is replaced.
void InputField::Set(std::string_view text, bool notify) {
    std::string kept;
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        if (m_limit > 0 && count >= static_cast<size_t>(m_limit)) break;
        const uint32_t cp = Validate(m_contentType, kept, NextCodePoint(text, i));
        if (cp == 0) continue;
        const size_t was = kept.size();
        AppendUtf8(kept, cp);
        // Takes the whole code point back, since a cut at the byte cap itself could leave part of
        // one.
        if (kept.size() > kMaxTextBytes) {
            kept.resize(was);
            break;
        }
        ++count;
    }
    if (kept == m_text) return;
    m_text = std::move(kept);
    UpdateLabel();
    if (notify) onValueChanged.Invoke(m_text);
}

// Typed text is joined to the present text and goes through Set as a whole, so a minus or point is
// judged in its place. readOnly bars typing and Backspace, not the setters.
void InputField::Append(std::string_view typed) {
    if (typed.empty() || readOnly) return;
    std::string next = m_text;
    next.append(typed);
    Set(next, true);
}

void InputField::Backspace() {
    if (m_text.empty() || readOnly) return;
    // Steps back over continuation bytes to the lead byte: "aé" is 61 C3 A9, so cut goes from 2 to
    // 1 and "a" stays.
    size_t cut = m_text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(m_text[cut]) & 0xC0) == 0x80) --cut;
    Set(std::string_view(m_text).substr(0, cut), true);
}

Text* InputField::textComponent() const {
    return ComponentOf<Text>(GetScene(), m_textComponent);
}

void InputField::SetTextComponent(Text* text) {
    m_textComponent = text ? text->Object().Handle() : ObjectHandle{};
    UpdateLabel();
}

Graphic* InputField::placeholder() const {
    return ComponentOf<Graphic>(GetScene(), m_placeholder);
}

void InputField::SetPlaceholder(Graphic* graphic) {
    m_placeholder = graphic ? graphic->Object().Handle() : ObjectHandle{};
    UpdateLabel();
}

void InputField::UpdateLabel() {
    if (Text* t = textComponent()) {
        if (m_contentType == ContentType::Password || m_contentType == ContentType::Pin)
            t->SetText(std::string(CodePoints(m_text), asteriskChar));
        else if (t->text() != m_text)
            t->SetText(m_text);
    }
    if (Graphic* p = placeholder(); p && p->Enabled() != m_text.empty()) p->SetEnabled(m_text.empty());
}

// The flag drops before the event, so a listener that disables the field can't raise onEndEdit a
// second time. Without focus the call does nothing, which is why Update can make it on every frame
// without selection.
void InputField::EndEdit() {
    if (!m_focused) return;
    m_focused = false;
    onEndEdit.Invoke(m_text);
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    UpdateLabel();
}

void InputField::OnDisable() {
    EndEdit();
    Selectable::OnDisable();
}

void InputField::Update() {
    const bool selected = Selected(*this) && IsInteractable();
    if (!selected) {
        EndEdit();
        return;
    }
    m_focused = true;
    const Input* in = GetScene().Context().FindModule<Input>();
    if (!in) return;
    // Typing comes before Backspace, so a character typed in the same frame is the one removed.
    // Validate refuses control characters under each content type, so those in the typed text
    // never reach m_text.
    Append(in->inputString());
    if (in->GetKeyDown(KeyCode::Backspace)) Backspace();
    if (in->GetKeyDown(KeyCode::Return)) {
        // Giving up the selection keeps the next Update from focusing the field again.
        if (UiSystem* ui = GetScene().Context().FindModule<UiSystem>()) ui->SetSelectedObject(nullptr);
        EndEdit();
    }
}

// --- Dropdown ---

SceneObject* Dropdown::Find(ObjectHandle h) const {
    return GetScene().Find(h);
}

Text* Dropdown::captionText() const {
    return ComponentOf<Text>(GetScene(), m_caption);
}

void Dropdown::SetCaptionText(Text* text) {
    m_caption = text ? text->Object().Handle() : ObjectHandle{};
    RefreshShownValue();
}

Image* Dropdown::captionImage() const {
    return ComponentOf<Image>(GetScene(), m_captionImage);
}

void Dropdown::SetCaptionImage(Image* image) {
    m_captionImage = image ? image->Object().Handle() : ObjectHandle{};
    RefreshShownValue();
}

void Dropdown::SetValue(int index) {
    Set(index, true);
}

void Dropdown::SetValueWithoutNotify(int index) {
    Set(index, false);
}

void Dropdown::Set(int index, bool notify) {
    // The empty case is split off because std::clamp is undefined when its upper bound, here -1,
    // lies below the lower. With three options, 7 becomes 2 and -1 becomes 0.
    index = options.empty() ? 0 : std::clamp(index, 0, static_cast<int>(options.size()) - 1);
    if (index == m_value) return;
    m_value = index;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(index);
}

void Dropdown::RefreshShownValue() {
    // options is public and may have shrunk since m_value was set, so the index is checked again.
    // Out of range, the caption is emptied.
    const OptionData* o =
        m_value >= 0 && m_value < static_cast<int>(options.size()) ? &options[size_t(m_value)] : nullptr;
    if (Text* t = captionText()) t->SetText(o ? o->text : std::string());
    if (Image* i = captionImage()) {
        i->SetSprite(o ? o->image : nullptr);
        i->SetEnabled(o && o->image);
    }
}

SceneObject* Dropdown::ItemObject(int index) const {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return nullptr;
    return Find(m_items[size_t(index)]);
}

void Dropdown::Show() {
    // An open list is refused because a second one would overwrite the handles Hide needs to
    // destroy the first.
    if (IsExpanded() || !IsActiveAndEnabled() || !IsInteractable() || options.empty()) return;
    Scene& scene = GetScene();
    // The blocker covers the root canvas, just under the list.
    Canvas* root = nullptr;
    // The walk doesn't stop at the first match, so the outermost enabled canvas wins. With none,
    // the list opens without a blocker.
    for (Transform* t = &GetTransform(); t; t = t->Parent())
        if (auto* c = t->Object().GetComponent<Canvas>(); c && c->IsActiveAndEnabled()) root = c;
    if (root) {
        SceneObject& b = scene.CreateObject("Blocker", &root->GetTransform());
        auto& rt = b.AddComponent<RectTransform>();
        rt.SetAnchors({0, 0}, {1, 1});
        rt.SetSizeDelta({0, 0});
        auto& cv = b.AddComponent<Canvas>();
        cv.overrideSorting = true;
        cv.sortingOrder = kListSortingOrder - 1;
        b.AddComponent<Image>().SetColor({0, 0, 0, 0});
        Button& close = b.AddComponent<Button>();
        close.transition = Transition::None;
        m_itemSubs.push_back(close.onClick.AddListener([this] { Hide(); }));
        m_blocker = b.Handle();
    }
    SceneObject& list = scene.CreateObject("Dropdown List", &GetTransform());
    auto& lrt = list.AddComponent<RectTransform>();
    // Anchored to the control's bottom edge with the pivot at its own top, the list hangs below
    // the control at the same width.
    lrt.SetAnchors({0, 0}, {1, 0});
    lrt.SetPivot({0.5f, 1.0f});
    lrt.SetAnchoredPosition({0, 0});
    // NaN, infinity and heights below 1 become 1, so no item collapses.
    const float h = std::isfinite(itemHeight) && itemHeight >= 1.0f ? itemHeight : 1.0f;
    lrt.SetSizeDelta({0, h * static_cast<float>(options.size())});
    auto& lcv = list.AddComponent<Canvas>();
    lcv.overrideSorting = true;
    lcv.sortingOrder = kListSortingOrder;
    list.AddComponent<Image>().SetColor(listColor);
    m_list = list.Handle();
    m_items.clear();
    for (size_t i = 0; i < options.size(); ++i) {
        SceneObject& item =
            scene.CreateObject("Item " + std::to_string(i) + ": " + options[i].text, &list.GetTransform());
        auto& irt = item.AddComponent<RectTransform>();
        irt.SetAnchors({0, 1}, {1, 1});
        irt.SetPivot({0.5f, 1.0f});
        // Items hang from the list's top edge: at height 30, item 2 starts at -60, and four items
        // fill the list's 120.
        irt.SetAnchoredPosition({0, -h * static_cast<float>(i)});
        irt.SetSizeDelta({0, h});
        item.AddComponent<Image>();
        Toggle& toggle = item.AddComponent<Toggle>();
        SceneObject& label = scene.CreateObject("Item Label", &item.GetTransform());
        auto& lbrt = label.AddComponent<RectTransform>();
        lbrt.SetAnchors({0, 0}, {1, 1});
        lbrt.SetSizeDelta({0, 0});
        Text& text = label.AddComponent<Text>();
        text.SetText(options[i].text);
        text.fontSize = labelFontSize;
        text.alignment = TextAnchor::MiddleLeft;
        text.SetColor(labelColor);
        // Set quietly and before the listener is added, or marking the present choice would itself
        // count as choosing and close the list.
        toggle.SetIsOnWithoutNotify(static_cast<int>(i) == m_value);
        const int index = static_cast<int>(i);
        // The bool is ignored because a click on the marked item turns its toggle off. That must
        // close the list too, and Set then finds nothing changed.
        m_itemSubs.push_back(toggle.onValueChanged.AddListener([this, index](bool) {
            Set(index, true);
            Hide();
        }));
        m_items.push_back(item.Handle());
    }
}

// The handles are cleared at once, so IsExpanded() is false right away even while the objects
// linger. Either object may be gone, or the blocker never made, hence the lookups. The
// subscriptions move to a local and are let go only on return.
void Dropdown::Hide() {
    // The items' listeners may be running: the objects go at the end of the frame.
    std::vector<Subscription> subs = std::move(m_itemSubs);
    m_itemSubs.clear();
    if (SceneObject* l = Find(m_list)) GetScene().Destroy(*l);
    if (SceneObject* b = Find(m_blocker)) GetScene().Destroy(*b);
    m_list = m_blocker = {};
    m_items.clear();
}

void Dropdown::OnPointerClick(const PointerEventData&) {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    if (IsExpanded())
        Hide();
    else
        Show();
}

void Dropdown::OnEnable() {
    Selectable::OnEnable();
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    // The blocker hangs under the root canvas, not under this control, so it has to be removed
    // explicitly or it would stay over the canvas.
    Hide();
    Selectable::OnDisable();
}

}  // namespace Oradun::Engine
