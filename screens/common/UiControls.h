#pragma once
// The game's own reusable widgets for the front-end and hangar screens:
// tabs of named pages shown and hidden by their animators, a row of
// mutually exclusive buttons, the carousel's page arithmetic, the fitter
// that sizes a rect to its visible children, and the marker base of button
// add-ons. Components on scene objects, main thread only.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Vector2.h"
#include "engine/effects/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectHandle.h"
#include "engine/ui/RectTransform.h"
#include "screens/common/ComponentRoutines.h"

namespace Oradun::Engine {
class AnimatorComponent;
class Button;
class ContentSizeFitter;
class ScrollRect;
class Transform;
}  // namespace Oradun::Engine

namespace Utils::UiControls {

// The base that button add-ons derive from (the click sound); no behaviour.
class CustomButton : public Oradun::Engine::Component {
public:
    CustomButton() : Component(0, Oradun::Engine::kPassNone) {}
};

// Named pages with a tab button each, exactly one of them current once
// started. A page's visibility is its animator's business: the bool "Active"
// and the states "Show" and "Hide".
class Tabs : public Oradun::Engine::Component {
public:
    static constexpr const char* kActiveParameter = "Active";
    static constexpr const char* kShowState = "Show";
    static constexpr const char* kHideState = "Hide";

    struct Page {
        Oradun::Engine::Button* m_button = nullptr;  // required
        Oradun::Engine::Transform* m_selector = nullptr;
        Oradun::Engine::Transform* m_page = nullptr;
        // Found when the tabs start: the animators on the button's and the
        // page's objects, or none.
        Oradun::Engine::AnimatorComponent* m_buttonAnimation = nullptr;
        Oradun::Engine::AnimatorComponent* m_pageAnimation = nullptr;
        std::string m_name;  // exact, case-sensitive key
    };

    Tabs() : Component(0, Oradun::Engine::kPassNone) {}

    int m_activePage = 0;  // [Limit: 0..pages - 1] the page made current at start
    std::vector<Page> m_pages;
    bool m_showAnimationIfEnable = true;
    Oradun::Engine::Event<Page&> onActivatePage{"Tabs.onActivatePage listener"};

    Page* CurrentPage() const { return m_currPage; }
    // The first page so named, or null.
    Page* GetPage(std::string_view name);
    // Nothing when already current or unknown.
    void OpenPage(std::string_view name);
    // Runs the activation again even for the current page.
    void OpenPageForce(std::string_view name);
    void OnClickBtn(Page& page) { ActivatePage(&page); }
    void ActivatePage(Page* page);
    void DeactivatePage(Page* page);

protected:
    void Start() override;
    void OnEnable() override;

private:
    static void SetActive(Oradun::Engine::AnimatorComponent* a, bool on);
    static void Jump(Oradun::Engine::AnimatorComponent* a, const char* state);

    Page* m_currPage = nullptr;
    std::vector<Oradun::Engine::Subscription> m_clicks;
};

// A row of mutually exclusive buttons: the last pressed one is remembered
// and coloured m_active, the others m_noActive.
class ButtonsGrid : public Oradun::Engine::Component {
public:
    ButtonsGrid() : Component(0, Oradun::Engine::kPassNone) {}

    std::vector<Oradun::Engine::Button*> m_buttons;  // at least one
    Oradun::Engine::Color m_active;
    Oradun::Engine::Color m_noActive;
    int ActiveButtonId = 0;

    void OnButtonClick(int index);
    // A listener on button index's click event; dropping (or passing to
    // RemoveListner) the subscription removes it. An index outside the row
    // gives an empty subscription.
    [[nodiscard]] Oradun::Engine::Subscription AddListner(int index, std::function<void()> action);
    void RemoveListner(int index, Oradun::Engine::Subscription& listener);

protected:
    void Start() override;

private:
    std::vector<Oradun::Engine::Subscription> m_clicks;
};

// The carousel's page arithmetic over plain values (the scroll view joins
// through its normalised horizontal position: 0 first page, 1 last).
class ScreensListModel {
public:
    static constexpr float kNoGlide = -1.0f;
    static constexpr float kGlideFloor = -0.1f;  // a target not above it is no glide
    static constexpr float kFollow = 0.1f;       // share of the distance closed per frame
    static constexpr float kArrived = 0.05f;

    // A glide to page index of childCount pages. One page divides 0 by 0:
    // no glide (nor for any target that is not a number).
    void SelectItem(int index, int childCount);
    float target() const { return m_targetAnimSelect; }
    bool Gliding() const;

    // The page nearest to the view: 0 for one page, else position x (n - 1)
    // + 0.5 truncated, clamped to the collected pages. -1 when n is 0.
    static int NearestPage(float position, int childCount, int collectedCount);
    // The next frame's position: a glide closes 10 % towards its target and
    // ends within 0.05; without one, and while the pointer is up and there
    // are two pages or more, the view closes 10 % towards the current page
    // (its sibling index). currentSibling < 0: no current page.
    float Step(float position, int childCount, int currentSibling, bool pointerHeld);

private:
    float m_targetAnimSelect = kNoGlide;
};

// The page carousel: a horizontal scroll view whose content's children are
// the pages (collected once, at start). Each frame the page nearest to the
// view becomes the current one, whose button alone is not interactable; a
// page button glides the view to its page, and a released drag snaps onto
// the current page. Both movements close 10 % a frame.
class ScreensList : public Oradun::Engine::Component {
public:
    ScreensList() : Component(0, Oradun::Engine::kPassUpdate) {}

    Oradun::Engine::ScrollRect* m_list = nullptr;
    Oradun::Engine::Transform* m_content = nullptr;
    std::vector<Oradun::Engine::Button*> m_buttons;  // button i selects page i

    // Starts a glide to that page (none with a single page).
    void SelectItem(int index);
    // The pages collected at start, in sibling order (destroyed ones read null).
    std::vector<Oradun::Engine::Transform*> Items() const;
    // The page nearest to the view, or null.
    Oradun::Engine::Transform* CurrentSelected() const;
    const ScreensListModel& Model() const { return m_model; }

protected:
    void Start() override;
    void Update() override;

private:
    bool PointerHeld() const;

    std::vector<Oradun::Engine::ObjectHandle> m_arItems;
    Oradun::Engine::ObjectHandle m_currentSelected;
    ScreensListModel m_model;
    std::vector<Oradun::Engine::Subscription> m_clicks;
};

// The fitter's size formula. A child counts when active in the hierarchy,
// not excluded and not stretched over its whole parent (anchors exactly
// (0, 0) and (1, 1)); its reach is |anchorMax x anchoredPosition| plus
// (1 - pivot.x) x width across, and |anchorMax.y x y| + pivot.y x height up.
struct FitChild {
    bool activeInHierarchy = true;
    bool excluded = false;
    Oradun::Engine::Vector2 anchorMin, anchorMax, anchoredPosition, pivot, size;
};
struct FitSettings {
    bool controlX = false, controlY = false;
    Oradun::Engine::Vector2 minSize;  // applied on both axes
    Oradun::Engine::Vector2 addSize;  // added on a controlled axis
};
// The new size delta: the extent plus addSize on a controlled axis, the
// current size delta on the other, each raised to minSize.
Oradun::Engine::Vector2 FitContentSize(std::span<const FitChild> children,
                                       Oradun::Engine::Vector2 currentSizeDelta, const FitSettings& settings);

// Sizes its own rect to the extent of its visible children: when enabled,
// one frame later, then every second, and whenever its children change.
class ContentSizeFilterEx : public Oradun::Engine::Component,
                            public Oradun::Engine::ITransformChildrenChanged {
public:
    static constexpr float kPeriod = 1.0f;  // [Units: s]
    ContentSizeFilterEx() : Component(0, Oradun::Engine::kPassNone) {}

    bool m_controllX = false, m_controllY = false;
    Oradun::Engine::Vector2 m_minSize, m_addSize;
    std::vector<Oradun::Engine::Transform*> m_exclude;
    // The engine's fitter on this object or its nearest parent, found at
    // each enabling: disabled while this one sizes, nudged (off and on)
    // after each resize so that it recomputes around the new size.
    Oradun::Engine::ContentSizeFitter* m_parentFitter = nullptr;

    void Resize();
    void OnTransformChildrenChanged() override { Resize(); }

protected:
    void OnEnable() override;
    void OnDisable() override { m_routines.StopAll(); }

private:
    Oradun::Engine::Routine Follow();
    Oradun::Engine::ContentSizeFitter* ParentFitter();
    Oradun::Engine::ObjectHandle m_parentFitterObject;
    Utils::UiAnim::ComponentRoutines m_routines;
};

}  // namespace Utils::UiControls
