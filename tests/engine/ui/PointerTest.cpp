// Raycasts and pointer routing: the topmost target wins (sibling and canvas
// order), a non-interactable canvas group still blocks what lies under it,
// a masked-out child is not hit, and a 3D collider behind the UI gets the
// pointer only where no UI is.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "tests/engine/ui/UiFixture.h"

using namespace Oradun::Engine;

namespace RcTest {
namespace {

// Writes "name:event" for each pointer event it gets.
struct Recorder : Component, UiPointerHandler {
    Recorder(std::vector<std::string>& log, std::string name)
        : Component(0, kPassNone), m_log(log), m_name(std::move(name)) {}
    void OnPointerDown(const PointerEventData&) override { m_log.push_back(m_name + ":down"); }
    void OnPointerUp(const PointerEventData&) override { m_log.push_back(m_name + ":up"); }
    void OnPointerClick(const PointerEventData&) override { m_log.push_back(m_name + ":click"); }
    std::vector<std::string>& m_log;
    std::string m_name;
};

class PointerTest : public UiFixture {
protected:
    Button& MakeButton(const std::string& name, float x, float y, float w, float h,
                       SceneObject* parent = nullptr) {
        RectTransform& rt = Box(name, x, y, w, h, parent);
        rt.Object().AddComponent<Image>();
        Button& b = rt.Object().AddComponent<Button>();
        m_subs.push_back(b.onClick.AddListener([this, name] { clicks.push_back(name); }));
        return b;
    }
    std::string HitName(Vector2 p) {
        ui.Ui().LayOut();
        const UiSystem::Entry* e = ui.Ui().Raycast(p);
        return e ? ui.GetScene().Find(e->object)->Name() : std::string("none");
    }
    std::vector<std::string> clicks;
    std::vector<Subscription> m_subs;
};

TEST_F(PointerTest, TopmostTargetWins) {
    Image& a = Box("A", 0, 0, 200, 200).Object().AddComponent<Image>();
    Image& b = Box("B", 100, 100, 200, 200).Object().AddComponent<Image>();
    EXPECT_EQ(HitName({150, 150}), "B");  // the later sibling draws over
    EXPECT_EQ(HitName({50, 50}), "A");
    EXPECT_EQ(HitName({350, 350}), "none");
    b.raycastTarget = false;
    EXPECT_EQ(HitName({150, 150}), "A");
    b.raycastTarget = true;
    // A nested canvas with its own sorting order lifts A over B.
    auto& lifted = a.Object().AddComponent<Canvas>();
    lifted.overrideSorting = true;
    lifted.sortingOrder = 5;
    EXPECT_EQ(HitName({150, 150}), "A");
    // A later canvas of a lower order lies under the first.
    SceneObject& below = ui.GetScene().CreateObject("Below");
    below.AddComponent<Canvas>().sortingOrder = -1;
    below.AddComponent<RectTransform>();
    SceneObject& c = ui.GetScene().CreateObject("C", &below.GetTransform());
    c.AddComponent<RectTransform>().SetAnchors({0, 0}, {1, 1});
    c.GetComponent<RectTransform>()->SetSizeDelta({});
    c.AddComponent<Image>();
    EXPECT_EQ(HitName({250, 250}), "B");
    EXPECT_EQ(HitName({500, 500}), "C");
}

TEST_F(PointerTest, NonInteractableGroupBlocksWhatLiesUnder) {
    MakeButton("Under", 0, 0, 300, 300);
    RectTransform& panel = Box("Panel", 100, 100, 300, 300);
    auto& group = panel.Object().AddComponent<CanvasGroup>();
    group.interactable = false;
    Button& over = MakeButton("Over", 0, 0, 300, 300, &panel.Object());
    ui.ClickAt({200, 200});
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(over.currentSelectionState(), Selectable::SelectionState::Disabled);
    EXPECT_FALSE(ui.IsInteractable("Canvas/Panel/Over"));
    ui.ClickAt({50, 50});  // beside the panel the button under it works
    EXPECT_EQ(clicks, (std::vector<std::string>{"Under"}));
    group.blocksRaycasts = false;  // now pointers pass through the panel
    ui.ClickAt({200, 200});
    EXPECT_EQ(clicks, (std::vector<std::string>{"Under", "Under"}));
}

TEST_F(PointerTest, MaskedOutChildIsNotHit) {
    MakeButton("Back", 0, 0, 800, 600);
    RectTransform& mask = Box("Mask", 0, 0, 100, 100);
    mask.Object().AddComponent<RectMask2D>();
    MakeButton("Child", 50, 50, 100, 100, &mask.Object());
    MakeButton("Gone", 300, 300, 50, 50, &mask.Object());
    ui.ClickAt({120, 120});  // on the child's rect, outside the mask
    ui.ClickAt({75, 75});
    ui.ClickAt({320, 320});
    EXPECT_EQ(clicks, (std::vector<std::string>{"Back", "Child", "Back"}));
    EXPECT_TRUE(ui.IsVisible("Child"));
    EXPECT_FALSE(ui.IsVisible("Gone"));
}

// A button that keeps the hooks it got.
struct LoggingButton : Button {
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
};

TEST_F(PointerTest, APressSurvivesANodeInsertedBelowMidPress) {
    RectTransform& rt = Box("Held", 100, 100, 200, 200);
    rt.Object().AddComponent<Image>();
    auto& held = rt.Object().AddComponent<LoggingButton>();
    auto sub = held.onClick.AddListener([this] { clicks.push_back("Held"); });
    ui.DownAt({200, 200});
    // A node drawn under it shifts every rank by one while it is pressed.
    RectTransform& under = Box("Under", 0, 0, 800, 600);
    under.Object().AddComponent<Image>();
    under.SetAsFirstSibling();
    ui.Step();
    EXPECT_EQ(held.currentSelectionState(), Selectable::SelectionState::Pressed);
    ui.Up();
    EXPECT_EQ(clicks, (std::vector<std::string>{"Held"}));
    // The moved rank shows as a leave and a return, never a lost press.
    EXPECT_EQ(held.log, (std::vector<std::string>{"enter", "down", "exit", "enter", "up"}));
    // Destroyed under the pointer, it gets nothing more and nothing breaks.
    ui.GetScene().Destroy(rt.Object());
    ui.ClickAt({200, 200});
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(PointerTest, GroupsMultiplyAlphaUnlessTheyIgnoreTheirParents) {
    RectTransform& outer = Box("Outer", 0, 0, 400, 400);
    auto& g1 = outer.Object().AddComponent<CanvasGroup>();
    g1.alpha = 0.5f;
    g1.interactable = false;
    RectTransform& inner = Box("Inner", 0, 0, 200, 200, &outer.Object());
    auto& g2 = inner.Object().AddComponent<CanvasGroup>();
    g2.alpha = 0.5f;
    MakeButton("Leaf", 0, 0, 100, 100, &inner.Object());
    EXPECT_FLOAT_EQ(ui.Alpha("Leaf"), 0.25f);
    EXPECT_FALSE(ui.IsInteractable("Leaf"));
    ui.Ui().LayOut();
    EXPECT_FLOAT_EQ(ui.Ui().EntryOf(ui.Get("Leaf"))->alpha, 0.25f);
    g2.ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(ui.Alpha("Leaf"), 0.5f);
    EXPECT_TRUE(ui.IsInteractable("Leaf"));
    ui.ClickAt({50, 50});
    EXPECT_EQ(clicks, (std::vector<std::string>{"Leaf"}));
    g2.alpha = 0.0f;  // faded out but still taking the pointer
    EXPECT_FALSE(ui.IsVisible("Leaf"));
    ui.ClickAt({50, 50});
    EXPECT_EQ(clicks.size(), 2u);
}

// The camera looks along +z from z = -10; a pixel is 1 cm.
class OrthoRaycaster : public IPhysicsPointerRaycaster {
public:
    OrthoRaycaster(const Oradun::Physics::PhysicsWorld& world, std::vector<ObjectHandle> objects)
        : m_world(world), m_objects(std::move(objects)) {}
    std::optional<ObjectHandle> Raycast(Vector2 p) const override {
        auto hit = m_world.Raycast({p.x / 100, p.y / 100, -10}, {0, 0, 1}, 100, Oradun::Physics::kAllLayers);
        if (!hit || hit->userData >= m_objects.size()) return std::nullopt;
        return m_objects[hit->userData];
    }

private:
    const Oradun::Physics::PhysicsWorld& m_world;
    std::vector<ObjectHandle> m_objects;
};

TEST_F(PointerTest, ColliderBehindTheUiGetsThePointerOnlyWhereNoUiIs) {
    Oradun::Physics::PhysicsWorld world(t.ctx.Log());
    Oradun::Physics::ColliderDesc box;
    box.size = {4, 6, 1};
    box.pose.position = {6, 3, 0};  // pixels 400..800 across, the whole height
    box.userData = 0;
    ASSERT_FALSE(world.CreateCollider(box).IsNone());
    std::vector<std::string> log;
    SceneObject& cube = ui.GetScene().CreateObject("Cube");
    cube.AddComponent<Recorder>(log, "cube");
    ui.Ui().SetPhysicsRaycaster(
        std::make_shared<OrthoRaycaster>(world, std::vector<ObjectHandle>{cube.Handle()}));
    MakeButton("Button", 0, 0, 500, 600);

    ui.ClickAt({450, 300});  // the button lies over the cube here
    EXPECT_TRUE(log.empty());
    ui.ClickAt({700, 300});
    EXPECT_EQ(log, (std::vector<std::string>{"cube:down", "cube:up", "cube:click"}));
    ui.ClickAt({300, 300});  // UI, no cube
    EXPECT_EQ(clicks, (std::vector<std::string>{"Button", "Button"}));
    // Pressed on the cube, released over the button: no click for either.
    log.clear();
    ui.DownAt({700, 300});
    ui.MoveTo({450, 300});
    ui.Up();
    EXPECT_EQ(log, (std::vector<std::string>{"cube:down", "cube:up"}));
    EXPECT_EQ(clicks.size(), 2u);
}

}  // namespace
}  // namespace RcTest
