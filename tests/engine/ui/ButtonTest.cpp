// Buttons: colour-tint and sprite-swap transitions through hover, press,
// release and disabling; the event order of a press, a drag off and a
// release; a subclass overriding the hooks (a hold button); programmatic
// clicks; the test driver on a small screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "tests/engine/ui/UiFixture.h"

using namespace Oradun::Engine;

namespace RcTest {
namespace {

// A button that writes each hook it gets, then does the button's part.
class LoggedButton : public Button {
public:
    // Hook names in the order they arrived. Each is written before the base class runs, so a hook
    // raised from within the base would be listed after the one that caused it.
    std::vector<std::string> log;
    void OnPointerEnter(const PointerEventData& e) override {
        log.push_back("enter"), Button::OnPointerEnter(e);
    }
    void OnPointerExit(const PointerEventData& e) override {
        log.push_back("exit"), Button::OnPointerExit(e);
    }
    void OnPointerDown(const PointerEventData& e) override {
        log.push_back("down"), Button::OnPointerDown(e);
    }
    void OnPointerUp(const PointerEventData& e) override { log.push_back("up"), Button::OnPointerUp(e); }
    void OnPointerClick(const PointerEventData& e) override {
        log.push_back("click"), Button::OnPointerClick(e);
    }
    // The drag hooks only log; nothing is passed on to the base class.
    void OnBeginDrag(const PointerEventData&) override { log.push_back("beginDrag"); }
    void OnDrag(const PointerEventData&) override { log.push_back("drag"); }
    void OnEndDrag(const PointerEventData&) override { log.push_back("endDrag"); }
};

// Raises its event on press and on release, twice on a click, and never
// the ordinary click.
class HoldButton : public Button {
public:
    Event<> m_onHold;
    bool m_onHoldActive = false;
    void OnPointerDown(const PointerEventData& e) override {
        // Set before the event is raised, so a listener that reads it during the press sees true;
        // the release likewise clears it first.
        m_onHoldActive = true;
        Button::OnPointerDown(e);
        m_onHold.Invoke();
    }
    void OnPointerUp(const PointerEventData& e) override {
        m_onHoldActive = false;
        Button::OnPointerUp(e);
        m_onHold.Invoke();
    }
    // Leaving out the base call is what keeps onClick silent. The press and the release do call
    // it, so the button's selection state still follows the pointer.
    void OnPointerClick(const PointerEventData&) override {
        m_onHold.Invoke();
        m_onHold.Invoke();
    }
};

class ButtonTest : public UiFixture {
protected:
    // The default box covers x 100 to 300 and y 100 to 200, so the tests press at its centre,
    // (200, 150), and use points such as (600, 500) as off the button. The Image is the graphic
    // whose tint and sprite they read.
    template <class T = Button>
    T& Make(const std::string& name, float x = 100, float y = 100, float w = 200, float h = 100) {
        RectTransform& rt = Box(name, x, y, w, h);
        rt.Object().AddComponent<Image>();
        return rt.Object().AddComponent<T>();
    }
    int clicks = 0;
};

TEST_F(ButtonTest, ColourTintFollowsHoverPressReleaseAndDisabling) {
    Button& b = Make("Ok");
    auto sub = b.onClick.AddListener([this] { ++clicks; });
    Image& img = *b.Object().GetComponent<Image>();
    const Selectable::ColorBlock& c = b.colors;
    ui.Step();
    EXPECT_EQ(img.transitionTint(), c.normalColor);
    ui.MoveTo({200, 150});
    EXPECT_EQ(b.currentSelectionState(), Selectable::SelectionState::Highlighted);
    EXPECT_EQ(img.transitionTint(), c.highlightedColor);
    ui.DownAt({200, 150});
    EXPECT_EQ(img.transitionTint(), c.pressedColor);
    // Pressing alone is no click; it comes with the release.
    EXPECT_EQ(clicks, 0);
    ui.Up();
    EXPECT_EQ(clicks, 1);
    // The pointer is still over the button after the release, so the tint goes back to
    // highlighted, not to normal.
    EXPECT_EQ(img.transitionTint(), c.highlightedColor);
    ui.MoveTo({600, 500});
    EXPECT_EQ(img.transitionTint(), c.normalColor);

    // This takes effect at once, with no frame in between. While it is off, neither Press nor a
    // real click reaches the listener, so the count stays at 1.
    b.SetInteractable(false);
    EXPECT_EQ(img.transitionTint(), c.disabledColor);
    b.Press();
    ui.ClickAt({200, 150});
    EXPECT_EQ(clicks, 1);
    b.SetInteractable(true);
    b.Press();
    EXPECT_EQ(clicks, 2);
    // A group turned off above shows the disabled look from the next frame.
    canvasObject.AddComponent<CanvasGroup>().interactable = false;
    // Unlike SetInteractable, a change in a group above is picked up by the frame, so the tint is
    // read only after a step.
    ui.Step();
    EXPECT_EQ(img.transitionTint(), c.disabledColor);
    b.Press();
    EXPECT_EQ(clicks, 2);
    // The drawn colour carries the tint.
    const UiDrawList& l = ui.Ui().BuildDrawList();
    // The image's own colour is white and the group's alpha untouched, so the vertex shows the
    // tint unchanged.
    EXPECT_EQ(l.vertices[0].color, c.disabledColor);
}

TEST_F(ButtonTest, SpriteSwapShowsEachStatesSprite) {
    Button& b = Make("Swap");
    b.transition = Selectable::Transition::SpriteSwap;
    auto sprite = [](const char* name) {
        auto s = std::make_shared<UiSprite>();
        s->name = name;
        return s;
    };
    Image& img = *b.Object().GetComponent<Image>();
    img.SetSprite(sprite("normal"));
    // In order: highlighted, pressed, disabled. The normal state has no entry, as it shows the
    // image's own sprite.
    b.spriteState = {sprite("lit"), sprite("pressed"), sprite("off")};
    ui.Step();
    EXPECT_EQ(ui.Sprite("Swap"), "normal");
    ui.MoveTo({200, 150});
    EXPECT_EQ(ui.Sprite("Swap"), "lit");
    ui.DownAt({200, 150});
    EXPECT_EQ(ui.Sprite("Swap"), "pressed");
    ui.Up();
    EXPECT_EQ(ui.Sprite("Swap"), "lit");
    b.SetInteractable(false);
    EXPECT_EQ(ui.Sprite("Swap"), "off");
    EXPECT_EQ(img.transitionTint(), Color{});  // no tint in this mode
}

TEST_F(ButtonTest, EventOrderOfAPressADragOffAndARelease) {
    auto& b = Make<LoggedButton>("Drag");
    auto sub = b.onClick.AddListener([this] { ++clicks; });
    ui.DownAt({200, 150});
    EXPECT_EQ(b.currentSelectionState(), Selectable::SelectionState::Pressed);
    // The right edge is at x = 300, so this one move both leaves the button and starts a drag.
    ui.MoveTo({500, 150});  // off the button, past the drag threshold
    // Leaving drops the pressed look even though the pointer is still held down.
    EXPECT_EQ(b.currentSelectionState(), Selectable::SelectionState::Normal);
    ui.Up();
    // The exit comes before the drag begins, and the up before the drag ends. There is no click,
    // since the release happened off the button.
    EXPECT_EQ(b.log,
              (std::vector<std::string>{"enter", "down", "exit", "beginDrag", "drag", "up", "endDrag"}));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(b.currentSelectionState(), Selectable::SelectionState::Normal);

    // Released back over it: the click follows the up.
    b.log.clear();
    // The pointer was last at (500, 150), so coming back logs a new enter.
    ui.DownAt({200, 150});
    ui.MoveTo({205, 150});  // within the threshold: no drag
    ui.Up();
    EXPECT_EQ(b.log, (std::vector<std::string>{"enter", "down", "up", "click"}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, SubclassHooksOverrideTheClick) {
    auto& hold = Make<HoldButton>("Hold");
    int holds = 0;
    auto s1 = hold.m_onHold.AddListener([&] { ++holds; });
    auto s2 = hold.onClick.AddListener([this] { ++clicks; });
    ui.Down("Canvas/Hold");
    EXPECT_TRUE(hold.m_onHoldActive);
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(hold.currentSelectionState(), Selectable::SelectionState::Pressed);
    // The final count of 4 also shows that these frames raised nothing: holding does not repeat
    // the event.
    ui.Step(30);  // held half a second
    EXPECT_TRUE(hold.m_onHoldActive);
    ui.Up();
    EXPECT_FALSE(hold.m_onHoldActive);
    // One from the press, one from the release and two from the click that follows it: 1 + 1 + 2.
    EXPECT_EQ(holds, 4);  // up once, the click twice
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, DriverPressesAButtonAndReadsTheScreen) {
    RectTransform& panel = Node("Panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    panel.Object().AddComponent<CanvasGroup>().alpha = 0.75f;
    RectTransform& ok = Box("Ok", 10, 10, 120, 40, &panel.Object());
    ok.Object().AddComponent<Image>();
    Button& button = ok.Object().AddComponent<Button>();
    RectTransform& caption = Node("Caption", {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}, &ok.Object());
    caption.Object().AddComponent<Text>().SetText("Ok");
    RectTransform& label = Box("Label", 300, 300, 200, 40, &panel.Object());
    Text& text = label.Object().AddComponent<Text>();
    text.SetText("Waiting");
    RectTransform& bar = Box("Bar", 300, 200, 200, 20, &panel.Object());
    Image& fill = bar.Object().AddComponent<Image>();
    fill.type = Image::Type::Filled;
    fill.SetFillAmount(0.3f);
    // The listener changes three things the driver can read back: a text, a fill amount and
    // whether an object is active.
    auto sub = button.onClick.AddListener([&] {
        text.SetText("Pressed");
        fill.SetFillAmount(1.0f);
        bar.Object().SetActive(false);
    });

    EXPECT_EQ(ui.ReadText("Canvas/Panel/Ok"), "Ok");  // the text below the button
    EXPECT_EQ(ui.Find("Canvas/Panel/Nope"), nullptr);
    // The driver takes a bare name as well as a full path; "Bar" and "Canvas/Panel/Bar" both reach
    // this object.
    EXPECT_TRUE(ui.IsVisible("Bar"));
    EXPECT_TRUE(ui.IsInteractable("Canvas/Panel/Ok"));
    EXPECT_FLOAT_EQ(ui.Fill("Bar"), 0.3f);
    // The caption has no group of its own: the 0.75 comes from the panel two levels up.
    EXPECT_FLOAT_EQ(ui.Alpha("Caption"), 0.75f);
    const double before = ui.Time();
    ui.Click("Canvas/Panel/Ok");
    // A click through the driver runs three frames, so time in the scene moves on with it.
    EXPECT_NEAR(ui.Time() - before, 3 * UiDriver::kFrame, 1e-6);
    EXPECT_EQ(ui.ReadText("Label"), "Pressed");
    // The listener has switched the bar off by now. It can still be found and its fill read,
    // though it no longer counts as visible.
    EXPECT_FLOAT_EQ(ui.Fill("Canvas/Panel/Bar"), 1.0f);
    EXPECT_FALSE(ui.IsVisible("Canvas/Panel/Bar"));
    // Get throws for a name that is not there, where Find above returns null.
    EXPECT_THROW(ui.Get("Nope"), std::runtime_error);
}

}  // namespace
}  // namespace RcTest
