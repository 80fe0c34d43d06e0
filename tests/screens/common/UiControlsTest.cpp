// The game's UI controls: tabs (through the driver's clicks and by name,
// OpenPageForce's sequence, enabling before and after start), the button
// row, the carousel's page arithmetic and the carousel through the driver's
// clicks and drags, the fitter's size formula and the fitter with the
// engine's fitter above it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/AnimatorComponent.h"
#include "engine/animation/AnimatorControllerReader.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "screens/common/UiControls.h"
#include "tests/engine/ui/UiFixture.h"

using namespace Oradun::Engine;
using Utils::UiControls::ButtonsGrid;
using Utils::UiControls::FitChild;
using Utils::UiControls::FitContentSize;
using Utils::UiControls::FitSettings;
using Utils::UiControls::ScreensList;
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
    tabs->m_showAnimationIfEnable = false;
    Animator& page = *PageAnim(0)->GetAnimator();
    page.SetRecording(true);
    tabs->Object().SetActive(true);
    EXPECT_TRUE(page.recordedWrites().empty());
    tabs->Object().SetActive(false);
    tabs->m_showAnimationIfEnable = true;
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

// A 400 x 300 carousel at (0, 100) whose content holds `pages` pages of its
// size side by side, and `buttons` page buttons "Dot<i>" below it.
class ScreensListTest : public UiFixture {
protected:
    void Make(int pages, int buttons) {
        RectTransform& view = Box("Carousel", 0, 100, 400, 300);
        view.Object().SetActive(false);
        scroll = &view.Object().AddComponent<ScrollRect>();
        scroll->vertical = false;
        scroll->inertia = false;  // the view moves by the drag and the carousel alone
        RectTransform& content = Box("Pages", 0, 0, 400.0f * float(pages), 300, &view.Object());
        scroll->SetContent(&content);
        for (int i = 0; i < pages; ++i)
            Box("Page" + std::to_string(i), 400.0f * float(i), 0, 400, 300, &content.Object())
                .Object()
                .AddComponent<Image>();
        list = &view.Object().AddComponent<ScreensList>();
        list->m_list = scroll;
        list->m_content = &content.GetTransform();
        for (int i = 0; i < buttons; ++i) {
            RectTransform& b = Box("Dot" + std::to_string(i), 500.0f + 60.0f * float(i), 20, 50, 50);
            b.Object().AddComponent<Image>();
            list->m_buttons.push_back(&b.Object().AddComponent<Button>());
        }
        view.Object().SetActive(true);
        ui.Step();
    }
    float Position() { return scroll->horizontalNormalizedPosition(); }
    // Which page buttons are interactable, as a string of 0 and 1.
    std::string Dots() {
        std::string s;
        for (size_t i = 0; i < list->m_buttons.size(); ++i)
            s += ui.IsInteractable("Dot" + std::to_string(i)) ? '1' : '0';
        return s;
    }
    std::string Current() {
        return list->CurrentSelected() ? list->CurrentSelected()->Object().Name() : "none";
    }
    // Long enough for any glide or snap to close in. The view takes no move
    // under 0.01 px, so a snap rests within 0.1 px of its page.
    void Settle() { ui.Step(120); }
    static constexpr float kRest = 0.1f / 1200.0f;

    ScrollRect* scroll = nullptr;
    ScreensList* list = nullptr;
};

TEST_F(ScreensListTest, APageButtonGlidesToItsPageAndOnlyTheCurrentPagesButtonIsDisabled) {
    Make(4, 5);  // the fifth button has no page
    EXPECT_EQ(list->Items().size(), 4u);
    EXPECT_EQ(Current(), "Page0");
    EXPECT_EQ(Dots(), "01111");
    ui.Click("Dot2");
    // The click came before this frame's carousel step: a tenth of the way.
    EXPECT_NEAR(list->Model().target(), 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(Position(), 0.1f * 2.0f / 3.0f, 1e-5f);
    std::vector<std::string> dots;
    int frames = 0;
    while (list->Model().Gliding() && frames < 100) {
        ui.Step();
        ++frames;
        if (dots.empty() || dots.back() != Dots()) dots.push_back(Dots());
    }
    // 0.9^n x 2/3 < 0.05 first at n = 25, one of them in the click's frame.
    EXPECT_EQ(frames, 24);
    // On the way the nearest page went past page 1.
    EXPECT_EQ(dots, (std::vector<std::string>{"01111", "10111", "11011"}));
    EXPECT_EQ(Current(), "Page2");
    // The glide over, the view snaps on onto page 2.
    Settle();
    EXPECT_NEAR(Position(), 2.0f / 3.0f, kRest);
    EXPECT_NEAR(ui.Get("Pages").GetComponent<RectTransform>()->anchoredPosition().x, -800.0f, 0.1f);

    // The button without a page is not wired: no glide.
    const float before = Position();
    ui.Click("Dot4");
    EXPECT_FALSE(list->Model().Gliding());
    EXPECT_NEAR(Position(), before, 1e-4f);
    EXPECT_EQ(Dots(), "11011");
}

TEST_F(ScreensListTest, AReleasedDragSnapsOntoTheNearestPageAndHeldItDoesNot) {
    Make(4, 4);
    list->SelectItem(1);
    Settle();
    const Vector2 from = ui.CentreOf("Carousel");
    // From page 1 towards page 2: the drag begins with the first 130 px
    // step, so the view moves 390 of the 400 px, past the middle.
    ui.DownAt(from);
    for (int k = 1; k <= 4; ++k) ui.MoveTo(from + Vector2{-130.0f * float(k), 0});
    const float dragged = Position();
    EXPECT_NEAR(dragged, 790.0f / 1200.0f, kRest);
    EXPECT_EQ(Current(), "Page2");
    EXPECT_EQ(Dots(), "1101");
    ui.Step(5);  // held: the view stays where the pointer put it
    EXPECT_EQ(Position(), dragged);
    ui.Up();
    // Released: a tenth of the way a frame onto page 2.
    EXPECT_NEAR(Position(), dragged + (2.0f / 3.0f - dragged) * 0.1f, 1e-5f);
    const float once = Position();
    ui.Step();
    EXPECT_NEAR(Position(), once + (2.0f / 3.0f - once) * 0.1f, 1e-5f);
    Settle();
    EXPECT_NEAR(Position(), 2.0f / 3.0f, kRest);

    // Not past the middle: back to the page it left.
    ui.Drag("Carousel", {100, 0});
    Settle();
    EXPECT_EQ(Current(), "Page2");
    EXPECT_NEAR(Position(), 2.0f / 3.0f, kRest);
}

TEST_F(ScreensListTest, DraggedPastEitherEndTheNearestPageClampsToThatEnd) {
    Make(3, 3);
    const Vector2 from = ui.CentreOf("Carousel");
    ui.DownAt(from);
    for (int k = 1; k <= 4; ++k) ui.MoveTo(from + Vector2{150.0f * float(k), 0});
    EXPECT_LT(Position(), 0.0f);  // stretched past the first page
    EXPECT_EQ(Current(), "Page0");
    EXPECT_EQ(Dots(), "011");
    ui.Up();
    Settle();
    EXPECT_NEAR(Position(), 0.0f, kRest);

    list->SelectItem(2);
    Settle();
    ui.DownAt(from);
    for (int k = 1; k <= 4; ++k) ui.MoveTo(from + Vector2{-150.0f * float(k), 0});
    EXPECT_GT(Position(), 1.0f);
    EXPECT_EQ(Current(), "Page2");
    EXPECT_EQ(Dots(), "110");
    ui.Up();
    Settle();
    EXPECT_NEAR(Position(), 1.0f, kRest);
}

TEST_F(ScreensListTest, ASinglePageNeitherGlidesNorSnapsAndNoPagesLeaveTheButtonsAlone) {
    Make(1, 2);
    EXPECT_EQ(Dots(), "01");
    ui.Click("Dot0");     // not interactable: nothing
    list->SelectItem(0);  // 0 / 0
    EXPECT_FALSE(list->Model().Gliding());
    ui.Step(3);
    EXPECT_EQ(Position(), 0.0f);
    EXPECT_EQ(Current(), "Page0");
}

TEST_F(ScreensListTest, WithoutPagesTheButtonsStayUnwiredAndInteractable) {
    Make(0, 2);
    EXPECT_TRUE(list->Items().empty());
    EXPECT_EQ(Current(), "none");
    EXPECT_EQ(Dots(), "11");
    ui.Click("Dot1");
    EXPECT_FALSE(list->Model().Gliding());
    // A page added later counts for n but was never collected: still nothing.
    Box("Late", 0, 0, 400, 300, &ui.Get("Pages"));
    ui.Step(2);
    EXPECT_EQ(Current(), "none");
    EXPECT_EQ(Dots(), "11");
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

TEST_F(UiFixture, ContentSizeFilterExNudgesTheEnginesFitterAboveIt) {
    // A panel sized by the engine's fitter to its column: 5 of padding above
    // and below the list, which keeps its own height in the column.
    RectTransform& panel = Node("Panel", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {200, 10});
    panel.Object().SetActive(false);
    auto& column = panel.Object().AddComponent<VerticalLayoutGroup>();
    column.padding = {0, 0, 5, 5};
    column.childControlWidth = column.childForceExpandWidth = false;
    column.childControlHeight = column.childForceExpandHeight = false;
    auto& panelFitter = panel.Object().AddComponent<ContentSizeFitter>();
    panelFitter.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    RectTransform& list = Node("List", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {10, 10}, &panel.Object());
    Node("Row", {0, 1}, {0, 1}, {0, 1}, {0, -100}, {300, 50}, &list.Object());
    RectTransform& far = Node("Far", {0, 1}, {0, 1}, {0, 1}, {0, -400}, {300, 50}, &list.Object());
    auto& fit = list.Object().AddComponent<Utils::UiControls::ContentSizeFilterEx>();
    fit.m_controllY = true;
    fit.m_addSize = {0, 8};
    panel.Object().SetActive(true);
    EXPECT_EQ(fit.m_parentFitter, &panelFitter);
    ui.Step(2);
    // The list: 400 + 50 + 8; the panel around it: 458 + 5 + 5.
    EXPECT_EQ(list.sizeDelta(), (Vector2{10, 458}));
    EXPECT_EQ(panel.rect().height, 468.0f);
    EXPECT_TRUE(panelFitter.Enabled());  // on again after the nudge
    far.Object().SetActive(false);
    fit.Resize();
    ui.Step();
    EXPECT_EQ(panel.rect().height, 168.0f);

    // A fitter of its own object comes first.
    auto& own = list.Object().AddComponent<ContentSizeFitter>();
    list.Object().SetActive(false);
    list.Object().SetActive(true);
    EXPECT_EQ(fit.m_parentFitter, &own);
    // One that went is forgotten, not nudged.
    ui.GetScene().Destroy(own);
    ui.Step();
    fit.Resize();
    EXPECT_EQ(fit.m_parentFitter, nullptr);
    // Without any above it: none.
    ui.GetScene().Destroy(panelFitter);
    ui.Step();
    list.Object().SetActive(false);
    list.Object().SetActive(true);
    EXPECT_EQ(fit.m_parentFitter, nullptr);
}

}  // namespace
}  // namespace RcTest
