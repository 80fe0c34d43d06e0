// The value controls through the test driver: a toggle's events and check
// mark, a slider pressed, dragged and keyed, an input field's limit,
// content types and masking with typed text, and a drop-down's choice.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ui/Widgets.h"
#include "tests/engine/ui/UiFixture.h"

using namespace Oradun::Engine;

namespace RcTest {
namespace {

class WidgetTest : public UiFixture {
protected:
    RectTransform& Stretched(const std::string& name, SceneObject& parent) {
        return Node(name, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, &parent);
    }
    std::vector<Subscription> subs;
};

TEST_F(WidgetTest, ToggleRaisesOnlyRealChangesAndShowsItsCheckMark) {
    SceneObject& t = Box("T", 100, 100, 40, 40).Object();
    t.AddComponent<Image>();
    Toggle& toggle = t.AddComponent<Toggle>();
    Image& check = Stretched("Check", t).Object().AddComponent<Image>();
    toggle.SetGraphic(&check);
    std::vector<bool> events;
    subs.push_back(toggle.onValueChanged.AddListener([&](bool on) { events.push_back(on); }));
    ui.Step();
    EXPECT_FALSE(ui.IsVisible("Check"));

    ui.SetToggle("T", true);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_TRUE(ui.IsVisible("Check"));
    ui.SetToggle("T", true);  // already on: no click, no event
    ui.Click("T");
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
    EXPECT_FALSE(ui.IsVisible("Check"));

    toggle.SetIsOnWithoutNotify(true);
    toggle.SetIsOn(true);
    EXPECT_EQ(events.size(), 2u);
    toggle.SetInteractable(false);
    ui.Click("T");
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(WidgetTest, SliderFollowsPressDragAndArrowKeys) {
    // A 200-wide slider at x 100: the handle area is its whole rect.
    SceneObject& s = Box("S", 100, 100, 200, 20).Object();
    s.AddComponent<Image>();
    Slider& slider = s.AddComponent<Slider>();
    RectTransform& area = Stretched("Area", s);
    RectTransform& fill = Stretched("Fill", area.Object());
    fill.Object().AddComponent<Image>();
    RectTransform& handle = Node("Handle", {0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {20, 0}, &area.Object());
    handle.Object().AddComponent<Image>();
    slider.SetFillRect(&fill);
    slider.SetHandleRect(&handle);
    std::vector<float> events;
    subs.push_back(slider.onValueChanged.AddListener([&](float v) { events.push_back(v); }));

    ui.SetSlider("S", 0.25f);  // x 150, off the handle: the value jumps there
    EXPECT_FLOAT_EQ(slider.value(), 0.25f);
    EXPECT_EQ(events, (std::vector<float>{0.25f}));
    EXPECT_FLOAT_EQ(fill.anchorMax().x, 0.25f);
    EXPECT_FLOAT_EQ(handle.anchorMin().x, 0.25f);
    EXPECT_FLOAT_EQ(handle.WorldRect().center().x, 150.0f);

    // Taken on its handle and dragged 50 px right: a quarter of the width more.
    ui.DragAt({150, 110}, {50, 0});
    EXPECT_FLOAT_EQ(slider.value(), 0.5f);
    EXPECT_FLOAT_EQ(events.back(), 0.5f);
    for (size_t i = 1; i < events.size(); ++i) EXPECT_GT(events[i], events[i - 1]);

    // Selected by the press: the arrows step a tenth of the range.
    ui.PressKey(KeyCode::RightArrow);
    EXPECT_FLOAT_EQ(slider.value(), 0.6f);
    ui.PressKey(KeyCode::LeftArrow);
    ui.PressKey(KeyCode::LeftArrow);
    EXPECT_FLOAT_EQ(slider.value(), 0.4f);

    // Dragged past the end: held at 1.
    ui.DragAt(handle.WorldRect().center(), {400, 0});
    EXPECT_FLOAT_EQ(slider.value(), 1.0f);

    slider.SetRange(0, 10);
    slider.SetWholeNumbers(true);
    slider.SetValue(3.4f);
    EXPECT_FLOAT_EQ(slider.value(), 3.0f);
    EXPECT_FLOAT_EQ(slider.normalizedValue(), 0.3f);
    slider.SetValue(NAN);
    EXPECT_FLOAT_EQ(slider.value(), 3.0f);
}

TEST_F(WidgetTest, InputFieldKeepsToItsLimitAndContentTypeAndMasksPasswords) {
    SceneObject& f = Box("Name", 100, 300, 300, 40).Object();
    f.AddComponent<Image>();
    InputField& field = f.AddComponent<InputField>();
    Text& label = Stretched("Text", f).Object().AddComponent<Text>();
    Text& hint = Stretched("Placeholder", f).Object().AddComponent<Text>();
    hint.SetText("Enter a name");
    field.SetTextComponent(&label);
    field.SetPlaceholder(&hint);
    field.SetCharacterLimit(5);
    std::vector<std::string> changes, ends;
    subs.push_back(field.onValueChanged.AddListener([&](const std::string& s) { changes.push_back(s); }));
    subs.push_back(field.onEndEdit.AddListener([&](const std::string& s) { ends.push_back(s); }));

    // Text typed while nothing is selected goes nowhere.
    ui.GetInput().InjectText("zz");
    ui.Step();
    EXPECT_EQ(field.text(), "");
    EXPECT_TRUE(hint.Enabled());

    ui.TypeInto("Name", "abcdefg");
    EXPECT_TRUE(field.isFocused());
    EXPECT_EQ(field.text(), "abcde");
    EXPECT_EQ(ui.ReadText("Canvas/Name/Text"), "abcde");
    EXPECT_FALSE(hint.Enabled());
    ui.PressKey(KeyCode::Backspace);
    EXPECT_EQ(field.text(), "abcd");
    ui.GetInput().InjectText("\xC3\xA9xyz");  // é counts as one
    ui.Step();
    EXPECT_EQ(field.text(), "abcd\xC3\xA9");
    ui.PressKey(KeyCode::Return);
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(changes, (std::vector<std::string>{"abcde", "abcd", "abcd\xC3\xA9"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"abcd\xC3\xA9"}));

    // A password shows one asterisk per code point; the text stays.
    field.SetContentType(InputField::ContentType::Password);
    EXPECT_EQ(label.text(), "*****");
    EXPECT_EQ(field.text(), "abcd\xC3\xA9");

    // A pin keeps digits only; a click elsewhere ends the edit.
    field.SetText("");
    field.SetContentType(InputField::ContentType::Pin);
    ui.TypeInto("Name", "12a3-4");
    EXPECT_EQ(field.text(), "1234");
    EXPECT_EQ(label.text(), "****");
    ui.ClickAt({700, 50});
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(ends.back(), "1234");

    // From code the same rules hold; not interactable, typing does nothing.
    field.SetContentType(InputField::ContentType::IntegerNumber);
    field.SetText("-12-3x");
    EXPECT_EQ(field.text(), "-123");
    field.SetInteractable(false);
    ui.TypeInto("Name", "9");
    EXPECT_EQ(field.text(), "-123");
    EXPECT_FALSE(field.isFocused());
}

TEST_F(WidgetTest, InputFieldContentTypesTable) {
    struct Case {
        InputField::ContentType type;
        const char* in;
        const char* kept;
    };
    const Case cases[] = {
        {InputField::ContentType::Standard, "a b!", "a b!"},
        {InputField::ContentType::IntegerNumber, "1-2.3", "123"},
        {InputField::ContentType::DecimalNumber, "-1.2.3", "-1.23"},
        {InputField::ContentType::Alphanumeric, "ab_1 2", "ab12"},
        {InputField::ContentType::Name, " Jo-Ann O'Neil", "Jo-Ann O'Neil"},
        {InputField::ContentType::EmailAddress, "a.b@c d,e", "a.b@cde"},
    };
    SceneObject& f = Box("F", 0, 0, 100, 30).Object();
    InputField& field = f.AddComponent<InputField>();
    for (const Case& c : cases) {
        field.SetText("");
        field.SetContentType(c.type);
        field.SetText(c.in);
        EXPECT_EQ(field.text(), c.kept) << c.in;
    }
}

TEST_F(WidgetTest, DropdownChoiceThroughItsListAndTheBlocker) {
    SceneObject& d = Box("D", 100, 400, 200, 30).Object();
    d.AddComponent<Image>();
    Dropdown& dropdown = d.AddComponent<Dropdown>();
    Text& caption = Stretched("Label", d).Object().AddComponent<Text>();
    dropdown.options = {{"Low", nullptr}, {"Medium", nullptr}, {"High", nullptr}};
    dropdown.SetCaptionText(&caption);
    std::vector<int> events;
    subs.push_back(dropdown.onValueChanged.AddListener([&](int v) { events.push_back(v); }));
    EXPECT_EQ(ui.ReadText("Canvas/D/Label"), "Low");

    ui.ChooseOption("D", "High");
    EXPECT_EQ(dropdown.value(), 2);
    EXPECT_EQ(dropdown.selectedText(), "High");
    EXPECT_EQ(events, (std::vector<int>{2}));
    EXPECT_EQ(ui.ReadText("Canvas/D/Label"), "High");
    EXPECT_FALSE(dropdown.IsExpanded());
    ui.Step();
    EXPECT_EQ(ui.Find("Dropdown List"), nullptr);

    // Opened, the items hang below the control, the chosen one on.
    ui.Click("D");
    ASSERT_TRUE(dropdown.IsExpanded());
    SceneObject* medium = ui.Find("Canvas/D/Dropdown List/Item 1: Medium");
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(ui.ReadText("Canvas/D/Dropdown List/Item 1: Medium"), "Medium");
    EXPECT_TRUE(dropdown.ItemObject(2)->GetComponent<Toggle>()->isOn());
    EXPECT_EQ(ui.CentreOf("Canvas/D/Dropdown List/Item 0: Low").y, 385.0f);  // 30 tall rows from y 400 down
    // A click anywhere else hits the blocker: closed, nothing chosen.
    ui.ClickAt({700, 50});
    EXPECT_FALSE(dropdown.IsExpanded());
    EXPECT_EQ(events.size(), 1u);

    dropdown.SetValue(7);  // clamped to the last
    EXPECT_EQ(dropdown.value(), 2);
    dropdown.SetValueWithoutNotify(0);
    EXPECT_EQ(ui.ReadText("Canvas/D/Label"), "Low");
    EXPECT_EQ(events.size(), 1u);
    ui.Click("D");  // left open: the scene's teardown takes the list with it
    EXPECT_TRUE(dropdown.IsExpanded());
}

}  // namespace
}  // namespace RcTest
