#pragma once
// Drives one client's UI from a test without pixels: finds nodes by name or
// path ("Canvas/Panel/Ok"), presses buttons with the mouse at their centre
// (a click, or down and up apart for hold buttons), reads texts, visibility,
// interactability, fill, sprite and alpha, and steps frames on the virtual
// clock. The widget verbs go through the pointer and the keyboard as a
// player would: typing into an input field, choosing a drop-down option,
// setting a slider or a toggle, dragging; ScrollTo sets a scroll view's
// normalised position. The context must run on virtual time
// (RcTest::TestContext).
#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/EngineContext.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "tests/support/ui/FixedAdvanceTextLayout.h"

namespace RcTest {

class UiDriver {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    // Gives the UI the fixed-advance text layout when it has none, and
    // updates the input at the start of each frame as the window would.
    explicit UiDriver(Oradun::Engine::EngineContext& ctx, int width = 1280, int height = 720)
        : m_ctx(ctx),
          m_input(ctx.Module<Oradun::Engine::Input>()),
          m_ui(ctx.Module<Oradun::Engine::UiSystem>()) {
        m_input.SetScreen({width, height, 0.0f});
        m_input.SetMousePresent(true);
        if (!m_ui.TextLayout()) m_ui.SetTextLayout(std::make_shared<FixedAdvanceTextLayout>());
        m_hook = ctx.Loop().AddPhaseHook(
            Oradun::Engine::EFramePhase::Input, [this] { m_input.Update(m_ctx.Clock().DeltaTime()); },
            INT_MIN);
    }

    Oradun::Engine::Scene& GetScene() { return m_ctx.Module<Oradun::Engine::Scene>(); }
    Oradun::Engine::UiSystem& Ui() { return m_ui; }
    Oradun::Engine::Input& GetInput() { return m_input; }

    // A name (the first active object so named) or a path of names from a
    // root; null when absent.
    Oradun::Engine::SceneObject* Find(std::string_view path) {
        using namespace Oradun::Engine;
        if (path.find('/') == std::string_view::npos) return GetScene().FindByName(path);
        const size_t slash = path.find('/');
        Transform* at = nullptr;
        for (Transform* r : GetScene().Roots())
            if (r->Object().Name() == path.substr(0, slash)) at = r;
        std::string_view rest = path.substr(slash + 1);
        while (at && !rest.empty()) {
            const size_t next = rest.find('/');
            at = at->Find(rest.substr(0, next));
            rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
        }
        return at ? &at->Object() : nullptr;
    }
    Oradun::Engine::SceneObject& Get(std::string_view path) {
        if (auto* o = Find(path)) return *o;
        throw std::runtime_error("no UI node " + std::string(path));
    }

    void Step(int frames = 1, float dt = kFrame) { m_ctx.Loop().RunFrames(frames, dt); }
    double Time() const { return m_ctx.Clock().TimeDouble(); }

    // The centre of the node's drawn rect, clipped by its masks. [Units: px]
    Oradun::Engine::Vector2 CentreOf(std::string_view path) { return CentreOfObject(Get(path)); }
    Oradun::Engine::Vector2 CentreOfObject(Oradun::Engine::SceneObject& o) {
        using namespace Oradun::Engine;
        m_ui.LayOut();
        const std::string path = o.Name();
        if (const UiSystem::Entry* e = m_ui.EntryOf(o))
            return (e->clipped ? UiRect::Intersect(e->screenRect, e->clip) : e->screenRect).center();
        if (auto* rt = o.GetComponent<RectTransform>()) return rt->WorldRect().center();
        throw std::runtime_error("UI node without a rect " + std::string(path));
    }
    void MoveTo(Oradun::Engine::Vector2 p) {
        m_input.InjectMouseMove(p);
        Step();
    }
    // The mouse moves to the node's centre (one frame) and goes down (one frame).
    void Down(std::string_view path) { DownAt(CentreOf(path)); }
    void DownAt(Oradun::Engine::Vector2 p) {
        MoveTo(p);
        m_input.InjectMouseButton(0, true);
        Step();
    }
    void ClickAt(Oradun::Engine::Vector2 p) {
        DownAt(p);
        Up();
    }
    void Up() {
        m_input.InjectMouseButton(0, false);
        Step();
    }
    void Click(std::string_view path) {
        Down(path);
        Up();
    }

    // Mouse down at from, moved by delta in `steps` frames, released.
    void DragAt(Oradun::Engine::Vector2 from, Oradun::Engine::Vector2 delta, int steps = 4) {
        DownAt(from);
        for (int k = 1; k <= steps; ++k)
            MoveTo(from + delta * (static_cast<float>(k) / static_cast<float>(steps)));
        Up();
    }
    void Drag(std::string_view path, Oradun::Engine::Vector2 delta, int steps = 4) {
        DragAt(CentreOf(path), delta, steps);
    }
    // A key pressed for one frame and released.
    void PressKey(Oradun::Engine::KeyCode key) {
        m_input.InjectKeyDown(key);
        Step();
        m_input.InjectKeyUp(key);
        Step();
    }
    // Clicks the field (which selects and focuses it) and types the text in one frame.
    void TypeInto(std::string_view path, std::string_view text) {
        Click(path);
        m_input.InjectText(text);
        Step();
    }
    // Clicks the toggle when it is not already as asked.
    void SetToggle(std::string_view path, bool on) {
        auto* t = Get(path).GetComponent<Oradun::Engine::Toggle>();
        if (!t) throw std::runtime_error("no toggle at " + std::string(path));
        if (t->isOn() != on) Click(path);
    }
    // Presses the slider's area at the point of that normalised value and releases.
    void SetSlider(std::string_view path, float normalized) {
        using namespace Oradun::Engine;
        auto* s = Get(path).GetComponent<Slider>();
        if (!s) throw std::runtime_error("no slider at " + std::string(path));
        RectTransform* part = s->handleRect() ? s->handleRect() : s->fillRect();
        RectTransform* area = part ? part->ParentRect() : nullptr;
        if (!area) throw std::runtime_error("slider without an area " + std::string(path));
        m_ui.LayOut();
        const UiRect r = area->WorldRect();
        const bool horizontal =
            s->direction == Slider::Direction::LeftToRight || s->direction == Slider::Direction::RightToLeft;
        const bool reversed =
            s->direction == Slider::Direction::RightToLeft || s->direction == Slider::Direction::TopToBottom;
        const float t = reversed ? 1.0f - normalized : normalized;
        const Vector2 p =
            horizontal ? Vector2{r.x + r.width * t, r.center().y} : Vector2{r.center().x, r.y + r.height * t};
        ClickAt(p);
    }
    // Opens the drop-down and clicks the option with that text.
    void ChooseOption(std::string_view path, std::string_view option) {
        using namespace Oradun::Engine;
        auto* d = Get(path).GetComponent<Dropdown>();
        if (!d) throw std::runtime_error("no drop-down at " + std::string(path));
        if (!d->IsExpanded()) Click(path);
        for (size_t i = 0; i < d->options.size(); ++i)
            if (d->options[i].text == option)
                if (SceneObject* item = d->ItemObject(static_cast<int>(i))) {
                    ClickAt(CentreOfObject(*item));
                    return;
                }
        throw std::runtime_error("no option " + std::string(option) + " at " + std::string(path));
    }
    // Sets the scroll view's normalised position (0..1 each axis, bottom left) and steps a frame.
    void ScrollTo(std::string_view path, Oradun::Engine::Vector2 normalized) {
        auto* s = Get(path).GetComponent<Oradun::Engine::ScrollRect>();
        if (!s) throw std::runtime_error("no scroll view at " + std::string(path));
        s->SetNormalizedPosition(normalized);
        Step();
    }

    // The text of the node's Text, or of the first Text below it.
    std::string ReadText(std::string_view path) {
        auto* t = Get(path).GetComponentInChildren<Oradun::Engine::Text>(true);
        if (!t) throw std::runtime_error("no text at " + std::string(path));
        return t->text();
    }
    // Active, drawn, inside its masks and not faded out.
    bool IsVisible(std::string_view path) {
        m_ui.LayOut();
        Oradun::Engine::SceneObject& o = Get(path);
        const auto* e = m_ui.EntryOf(o);
        return o.ActiveInHierarchy() && e && e->Visible() && e->alpha * e->graphic->color().a > 0.0f;
    }
    bool IsInteractable(std::string_view path) {
        auto* s = Get(path).GetComponent<Oradun::Engine::Selectable>();
        return s && s->IsActiveAndEnabled() && s->IsInteractable();
    }
    float Fill(std::string_view path) { return ImageAt(path).fillAmount(); }
    // The drawn sprite's name, "" without one.
    std::string Sprite(std::string_view path) {
        const auto* s = ImageAt(path).activeSprite();
        return s ? s->name : std::string();
    }
    // The canvas groups' alpha over the node.
    float Alpha(std::string_view path) { return Oradun::Engine::GroupStateOf(Get(path)).alpha; }

private:
    Oradun::Engine::Image& ImageAt(std::string_view path) {
        auto* i = Get(path).GetComponent<Oradun::Engine::Image>();
        if (!i) throw std::runtime_error("no image at " + std::string(path));
        return *i;
    }

    Oradun::Engine::EngineContext& m_ctx;
    Oradun::Engine::Input& m_input;
    Oradun::Engine::UiSystem& m_ui;
    Oradun::Engine::Subscription m_hook;
};

}  // namespace RcTest
