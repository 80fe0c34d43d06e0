// The game's UI controls: tabs (through the driver's clicks and by name,
// OpenPageForce's sequence, enabling before and after start), the button
// row, the carousel's page arithmetic and the fitter's size formula.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/AnimatorComponent.h"
#include "engine/animation/AnimatorControllerReader.h"
#include "engine/ui/Selectable.h"
#include "screens/common/UiControls.h"
#include "tests/engine/ui/UiFixture.h"

using namespace Oradun::Engine;
using Utils::UiControls::ButtonsGrid;
using Utils::UiControls::FitChild;
using Utils::UiControls::FitContentSize;
using Utils::UiControls::FitSettings;
using Utils::UiControls::ScreensListModel;
using Utils::UiControls::Tabs;

namespace RcTest {
namespace {

constexpr const char* kPageGraph = R"({
  "parameters": [{"name": "Active", "type": "Bool"}],
  "layers": [{"name": "Base", "defaultState": "Hide",
    "states": [{"name": "Hide"}, {"name": "Show"}],
    "transitions": [
      {"from": "Hide", "to": "Show", "conditions": [{"parameter": "Active", "mode": "If"}]},
      {"from": "Show", "to": "Hide", "conditions": [{"parameter": "Active", "mode": "IfNot"}]}]}]
})";

// Notes its object's enabling and disabling in a shared log.
class Witness : public Component {
public:
    Witness() : Component(0, kPassNone) {}
    std::vector<std::string>* log = nullptr;

protected:
    void OnEnable() override {
        if (log) log->push_back(Object().Name() + " on");
    }
    void OnDisable() override {
        if (log) log->push_back(Object().Name() + " off");
    }
};

bool StateIs(AnimatorComponent* a, const char* state) {
    return a->GetAnimator()->GetCurrentAnimatorStateInfo(0).IsName(state);
}

class TabsTest : public UiFixture {
protected:
    // Pages "Robots", "Shop", "Clan": a tab button with an animator at x = 0,
    // 200, 400, a selector and a page with an animator each.
    void SetUp() override {
        SceneObject& host = Box("Tabs", 0, 0, 10, 10).Object();
        host.SetActive(false);
        tabs = &host.AddComponent<Tabs>();
        const char* names[] = {"Robots", "Shop", "Clan"};
        for (int i = 0; i < 3; ++i) {
            Tabs::Page p;
            RectTransform& b = Box(std::string("Tab") + names[i], 200.0f * float(i), 0, 150, 50);
            b.Object().AddComponent<Image>();
            p.m_button = &b.Object().AddComponent<Button>();
            b.Object().AddComponent<AnimatorComponent>().SetController(
                AnimatorControllerReader::Read(kPageGraph));
            RectTransform& sel = Box(std::string("Sel") + names[i], 200.0f * float(i), 60, 10, 10);
            sel.Object().AddComponent<Witness>().log = &log;
            sel.Object().SetActive(false);  // shown by the tabs only
            p.m_selector = &sel.GetTransform();
            RectTransform& page = Box(std::string("Page") + names[i], 0, 100, 300, 300);
            page.Object().AddComponent<AnimatorComponent>().SetController(
                AnimatorControllerReader::Read(kPageGraph));
            p.m_page = &page.GetTransform();
            p.m_name = names[i];
            tabs->m_pages.push_back(p);
        }
        events =
            tabs->onActivatePage.AddListener([this](Tabs::Page& p) { log.push_back("event " + p.m_name); });
    }
    // The log goes before the scene, whose teardown disables the witnesses.
    void TearDown() override {
        for (auto& p : tabs->m_pages)
            if (p.m_selector) p.m_selector->Object().GetComponent<Witness>()->log = nullptr;
        events.Reset();
    }
    AnimatorComponent* PageAnim(int i) {
        return tabs->m_pages[size_t(i)].m_page->Object().GetComponent<AnimatorComponent>();
    }
    AnimatorComponent* ButtonAnim(int i) {
        return tabs->m_pages[size_t(i)].m_button->Object().GetComponent<AnimatorComponent>();
    }
    bool Active(AnimatorComponent* a) { return a->GetAnimator()->GetBool("Active"); }
    void StartTabs() {
        tabs->Object().SetActive(true);
        ui.Step();
        log.clear();
    }

    Tabs* tabs = nullptr;
    std::vector<std::string> log;
    Subscription events;
};

TEST_F(TabsTest, StartActivatesTheConfiguredPageAndClicksSwitchPages) {
    tabs->m_activePage = 1;
    tabs->Object().SetActive(true);
    ui.Step();
    ASSERT_NE(tabs->CurrentPage(), nullptr);
    EXPECT_EQ(tabs->CurrentPage()->m_name, "Shop");
    // The first activation is not a click: the event came once, from start.
    EXPECT_EQ(std::count(log.begin(), log.end(), "event Shop"), 1);
    EXPECT_EQ(tabs->m_pages[1].m_pageAnimation, PageAnim(1));
    EXPECT_TRUE(Active(PageAnim(1)) && Active(ButtonAnim(1)));
    EXPECT_FALSE(Active(PageAnim(0)) || Active(PageAnim(2)));
    ui.Step();  // the animators' first step only enters their states
    EXPECT_TRUE(StateIs(PageAnim(1), "Show"));
    EXPECT_FALSE(tabs->m_pages[0].m_selector->Object().ActiveSelf());
    EXPECT_TRUE(tabs->m_pages[1].m_selector->Object().ActiveSelf());

    log.clear();
    ui.Click("TabClan");
    EXPECT_EQ(tabs->CurrentPage()->m_name, "Clan");
    EXPECT_EQ(log, (std::vector<std::string>{"SelShop off", "SelClan on", "event Clan"}));
    ui.Step();
    EXPECT_TRUE(StateIs(PageAnim(2), "Show"));
    EXPECT_TRUE(StateIs(PageAnim(1), "Hide"));
}

TEST_F(TabsTest, OpenPageByNameIgnoresUnknownAndCurrentPages) {
    StartTabs();
    tabs->OpenPage("Nope");
    tabs->OpenPage("Robots");  // current already
    tabs->OpenPage("robots");  // names are case-sensitive
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(tabs->GetPage("Nope"), nullptr);
    EXPECT_EQ(tabs->CurrentPage()->m_name, "Robots");
    tabs->OpenPage("Shop");
    EXPECT_EQ(log, (std::vector<std::string>{"SelRobots off", "SelShop on", "event Shop"}));
}

TEST_F(TabsTest, OpenPageForceOfTheCurrentPageTogglesItsActiveFlagsAndRaisesAgain) {
    StartTabs();
    Animator& page = *PageAnim(0)->GetAnimator();
    Animator& button = *ButtonAnim(0)->GetAnimator();
    page.SetRecording(true);
    button.SetRecording(true);
    tabs->OpenPageForce("Robots");
    EXPECT_EQ(log, (std::vector<std::string>{"SelRobots off", "SelRobots on", "event Robots"}));
    // Off as the current page, off as the named page, on again.
    for (Animator* a : {&page, &button}) {
        ASSERT_EQ(a->recordedWrites().size(), 3u);
        EXPECT_EQ(a->recordedWrites()[0].value, 0.0f);
        EXPECT_EQ(a->recordedWrites()[1].value, 0.0f);
        EXPECT_EQ(a->recordedWrites()[2].value, 1.0f);
    }
    EXPECT_EQ(tabs->CurrentPage()->m_name, "Robots");

    // Of another page: the current one goes, the named one comes, once each.
    log.clear();
    tabs->OpenPageForce("Clan");
    EXPECT_EQ(log, (std::vector<std::string>{"SelRobots off", "SelClan on", "event Clan"}));
    log.clear();
    tabs->OpenPageForce("Nope");
    EXPECT_TRUE(log.empty());
}

TEST_F(TabsTest, EnablingReplaysTheCurrentPageOrJumpsTheAnimators) {
    // Before start: nothing, with either setting.
    log.clear();
    tabs->Object().SetActive(true);
    EXPECT_EQ(log, std::vector<std::string>{});
    ui.Step();
    log.clear();

    tabs->Object().SetActive(false);
    tabs->Object().SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"SelRobots off", "SelRobots on", "event Robots"}));

    // Without the replay: the animators jump to their states, no event.
    ui.Step(2);
    tabs->m_showAnimationIfEnable = false;
    tabs->OpenPage("Shop");
    tabs->Object().SetActive(false);
    log.clear();
    tabs->Object().SetActive(true);
    EXPECT_TRUE(StateIs(PageAnim(1), "Show"));
    EXPECT_TRUE(StateIs(PageAnim(0), "Hide"));
    EXPECT_TRUE(Active(PageAnim(1)) && Active(ButtonAnim(1)));
    EXPECT_FALSE(Active(PageAnim(0)) || Active(ButtonAnim(0)) || Active(PageAnim(2)));
    EXPECT_EQ(std::count(log.begin(), log.end(), "event Shop"), 0);
}

TEST_F(TabsTest, APageWithoutSelectorOrAnimatorsStillBecomesCurrent) {
    tabs->m_pages[2].m_selector = nullptr;
    tabs->m_pages[2].m_page = nullptr;
    StartTabs();
    tabs->OpenPage("Clan");
    EXPECT_EQ(tabs->CurrentPage()->m_name, "Clan");
    EXPECT_EQ(log, (std::vector<std::string>{"SelRobots off", "event Clan"}));
}

TEST_F(UiFixture, ButtonsGridColoursThePressedButton) {
    const Color on{1, 0, 0, 1}, off{0, 0, 1, 1};
    SceneObject& host = Box("Grid", 0, 0, 10, 10).Object();
    host.SetActive(false);
    auto& grid = host.AddComponent<ButtonsGrid>();
    grid.m_active = on;
    grid.m_noActive = off;
    std::vector<Image*> images;
    for (int i = 0; i < 3; ++i) {
        RectTransform& b = Box("B" + std::to_string(i), 200.0f * float(i), 0, 150, 50);
        images.push_back(&b.Object().AddComponent<Image>());
        grid.m_buttons.push_back(&b.Object().AddComponent<Button>());
    }
    int zeroClicks = 0;
    auto sub = grid.m_buttons[0]->onClick.AddListener([&] { ++zeroClicks; });
    host.SetActive(true);
    ui.Step();
    // Button 0's click event was raised for its other listeners as well.
    EXPECT_EQ(zeroClicks, 1);
    EXPECT_EQ(grid.ActiveButtonId, 0);
    EXPECT_EQ(images[0]->color(), on);
    EXPECT_EQ(images[1]->color(), off);
    EXPECT_EQ(images[2]->color(), off);

    int twoClicks = 0;
    auto two = grid.AddListner(2, [&] { ++twoClicks; });
    ui.Click("B2");
    EXPECT_EQ(grid.ActiveButtonId, 2);
    EXPECT_EQ(twoClicks, 1);
    EXPECT_EQ(images[0]->color(), off);
    EXPECT_EQ(images[2]->color(), on);
    grid.RemoveListner(2, two);
    ui.Click("B2");
    EXPECT_EQ(twoClicks, 1);
    EXPECT_FALSE(grid.AddListner(7, [] {}).Active());
}

TEST(ScreensListModel, NearestPageRoundsClampsAndHasOnePageAtZero) {
    struct Case {
        float position;
        int children, collected, want;
    };
    const Case cases[] = {
        {0.0f, 0, 0, -1},  // no pages
        {0.7f, 1, 1, 0},   // one page: always 0
        {0.0f, 5, 5, 0},  {0.124f, 5, 5, 0}, {0.126f, 5, 5, 1}, {0.5f, 5, 5, 2},
        {1.0f, 5, 5, 4},  {-0.3f, 5, 5, 0},  // dragged past the first page (truncated toward zero)
        {-2.0f, 5, 5, 0}, {1.4f, 5, 5, 4},   // past the last page
        {1.0f, 5, 3, 2},                     // pages added after start count for n but are not collected
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreensListModel::NearestPage(c.position, c.children, c.collected), c.want)
            << c.position << " of " << c.children;
}

TEST(ScreensListModel, AGlideClosesATenthPerFrameAndEndsWithinFiveHundredths) {
    ScreensListModel m;
    EXPECT_FALSE(m.Gliding());
    m.SelectItem(2, 3);  // page 2 of 3: position 1
    EXPECT_EQ(m.target(), 1.0f);
    float p = 0.0f;
    p = m.Step(p, 3, 0, true);  // a glide runs with the pointer held, too
    EXPECT_FLOAT_EQ(p, 0.1f);
    int frames = 1;
    while (m.Gliding() && frames < 100) p = m.Step(p, 3, 0, false), ++frames;
    // 0.9^n < 0.05 first at n = 29.
    EXPECT_EQ(frames, 29);
    EXPECT_LT(std::fabs(1.0f - p), 0.05f);
    EXPECT_EQ(m.target(), ScreensListModel::kNoGlide);

    // Without a glide the view snaps to the current page, only while released.
    EXPECT_FLOAT_EQ(m.Step(0.4f, 3, 1, false), 0.4f + 0.1f * 0.1f);
    EXPECT_EQ(m.Step(0.4f, 3, 1, true), 0.4f);
    EXPECT_EQ(m.Step(0.4f, 0, 1, false), 0.4f);
    EXPECT_EQ(m.Step(0.4f, 3, -1, false), 0.4f);
}

TEST(ScreensListModel, ASinglePageGivesNoGlide) {
    ScreensListModel m;
    m.SelectItem(0, 1);  // 0 / 0
    EXPECT_TRUE(std::isnan(m.target()));
    EXPECT_FALSE(m.Gliding());
    EXPECT_EQ(m.Step(0.3f, 1, 0, false), 0.3f);  // nor a snap with one page
    m.SelectItem(1, 1);                          // 1 / 0 would glide to infinity
    EXPECT_FALSE(m.Gliding());
}

TEST(FitContentSize, ExtentOfCountedChildrenPlusMarginRaisedToTheMinimum) {
    FitChild a;  // anchored at the top-left corner, pivot left-top
    a.anchorMin = a.anchorMax = {0, 1};
    a.anchoredPosition = {20, -30};
    a.pivot = {0, 1};
    a.size = {100, 40};
    // x = |0 * 20| + 1 * 100 = 100; y = |1 * -30| + 1 * 40 = 70
    FitChild b;  // centre anchors, centre pivot
    b.anchorMin = b.anchorMax = {0.5f, 0.5f};
    b.anchoredPosition = {-300, 10};
    b.pivot = {0.5f, 0.5f};
    b.size = {50, 20};
    // x = |0.5 * -300| + 0.5 * 50 = 175; y = |0.5 * 10| + 0.5 * 20 = 15
    FitChild stretched = b;
    stretched.anchorMin = {0, 0};
    stretched.anchorMax = {1, 1};
    stretched.size = {5000, 5000};
    FitChild hidden = b, excluded = b;
    hidden.activeInHierarchy = false;
    hidden.size = excluded.size = {4000, 4000};
    excluded.excluded = true;
    const std::vector<FitChild> children{a, b, stretched, hidden, excluded};

    FitSettings both{true, true, {0, 0}, {10, 5}};
    EXPECT_EQ(FitContentSize(children, {1, 2}, both), (Vector2{185, 75}));
    FitSettings onlyX{true, false, {0, 0}, {10, 5}};
    EXPECT_EQ(FitContentSize(children, {1, 2}, onlyX), (Vector2{185, 2}));
    // The minimum holds on both axes, controlled or not.
    FitSettings minimum{true, false, {200, 300}, {10, 5}};
    EXPECT_EQ(FitContentSize(children, {1, 2}, minimum), (Vector2{200, 300}));
    // Nothing counted: the margin raised to the minimum.
    EXPECT_EQ(FitContentSize(std::vector<FitChild>{stretched, hidden}, {1, 2},
                             FitSettings{true, true, {12, 3}, {10, 5}}),
              (Vector2{12, 5}));
}

TEST_F(UiFixture, ContentSizeFilterExFollowsItsChildren) {
    RectTransform& list = Node("List", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {10, 10});
    RectTransform& row = Node("Row", {0, 1}, {0, 1}, {0, 1}, {0, -100}, {300, 50}, &list.Object());
    RectTransform& far = Node("Far", {0, 1}, {0, 1}, {0, 1}, {0, -400}, {300, 50}, &list.Object());
    list.Object().SetActive(false);
    auto& fit = list.Object().AddComponent<Utils::UiControls::ContentSizeFilterEx>();
    fit.m_controllY = true;
    fit.m_addSize = {0, 8};
    list.Object().SetActive(true);
    // The children wake after their parent: the resize a frame later counts them.
    ui.Step();
    EXPECT_EQ(list.sizeDelta(), (Vector2{10, 458}));
    far.Object().SetActive(false);
    fit.Resize();
    EXPECT_EQ(list.sizeDelta(), (Vector2{10, 158}));
    // A new child: the children-changed notice of the next layout pass.
    ui.Step();
    Node("Late", {0, 1}, {0, 1}, {0, 1}, {0, -200}, {300, 50}, &list.Object());
    ui.Step();
    EXPECT_EQ(list.sizeDelta(), (Vector2{10, 258}));
    (void)row;
}

}  // namespace
}  // namespace RcTest
