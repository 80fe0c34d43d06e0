/*
 * Drives tabs, exclusive button rows, a page carousel and a rect that fits its children. Tabs and
 * button rows react to click subscriptions made in Start and kept in m_clicks, which hold them for
 * the component's lifetime. The carousel polls instead: a click merely sets a target in
 * ScreensListModel, and each Update finds the nearest page, refreshes the buttons and asks the
 * model for the next scroll position. The fitter gathers its children's rects into plain values,
 * computes a size from them, and repeats this from a coroutine while enabled.
 */
#include "screens/common/UiControls.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/AnimatorComponent.h"
#include "engine/core/EngineContext.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace Utils::UiControls {

using namespace Oradun::Engine;

// ---- Tabs

Tabs::Page* Tabs::GetPage(std::string_view name) {
    for (Page& p : m_pages)
        if (p.m_name == name) return &p;
    return nullptr;
}

void Tabs::OpenPage(std::string_view name) {
    // An unknown name is ignored and leaves the current page open.
    if (Page* p = GetPage(name)) ActivatePage(p);
}

void Tabs::OpenPageForce(std::string_view name) {
    Page* p = GetPage(name);
    if (!p) return;
    // Clears m_currPage, without which ActivatePage would return early when p is already current.
    // The second call also resets p when it was not the current page.
    DeactivatePage(m_currPage);
    DeactivatePage(p);
    ActivatePage(p);
}

void Tabs::SetActive(AnimatorComponent* a, bool on) {
    if (Animator* an = a ? a->GetAnimator() : nullptr) an->SetBool(kActiveParameter, on);
}

void Tabs::Jump(AnimatorComponent* a, const char* state) {
    if (Animator* an = a ? a->GetAnimator() : nullptr) an->Play(state);
}

void Tabs::ActivatePage(Page* page) {
    if (page == m_currPage) return;
    DeactivatePage(m_currPage);
    // Set before the event is raised, so a listener that asks for CurrentPage() gets the new page.
    // A null page closes the current one and leaves none open.
    m_currPage = page;
    if (!page) return;
    if (page->m_selector) page->m_selector->Object().SetActive(true);
    SetActive(page->m_buttonAnimation, true);
    SetActive(page->m_pageAnimation, true);
    onActivatePage.Invoke(*page);
}

void Tabs::DeactivatePage(Page* page) {
    if (!page) return;
    if (page->m_selector) page->m_selector->Object().SetActive(false);
    SetActive(page->m_buttonAnimation, false);
    SetActive(page->m_pageAnimation, false);
    // Closing some other page must not make the tabs forget the current one.
    if (page == m_currPage) m_currPage = nullptr;
}

void Tabs::Start() {
    for (Page& p : m_pages) {
        // Looked up before the first ActivatePage below, which sets the parameters on these
        // animators.
        if (p.m_button) p.m_buttonAnimation = p.m_button->Object().GetComponent<AnimatorComponent>();
        if (p.m_page) p.m_pageAnimation = p.m_page->Object().GetComponent<AnimatorComponent>();
    }
    m_currPage = nullptr;
    if (m_activePage >= 0 && m_activePage < static_cast<int>(m_pages.size()))
        ActivatePage(&m_pages[size_t(m_activePage)]);
    else
        GetScene().Context().Log().LogError("Tabs " + Object().Name() + ": no page " +
                                            std::to_string(m_activePage));
    m_clicks.clear();
    for (Page& p : m_pages) {
        if (!p.m_button) continue;
        // The listener keeps a pointer into m_pages, as m_currPage does. Adding or removing pages
        // after this point can reallocate the vector and leave both dangling.
        Page* page = &p;
        m_clicks.push_back(p.m_button->onClick.AddListener([this, page] { ActivatePage(page); }));
    }
}

void Tabs::OnEnable() {
    if (m_showAnimationIfEnable) {
        // Saved first because DeactivatePage clears m_currPage. Reopening raises onActivatePage
        // again on every enabling; with no current page, as before Start, both calls do nothing.
        Page* current = m_currPage;
        DeactivatePage(current);
        ActivatePage(current);
        return;
    }
    if (!m_currPage) return;
    // Puts each page straight into its shown or hidden state, setting the parameter to match, and
    // raises no event.
    for (Page& p : m_pages) {
        const bool current = &p == m_currPage;
        if (current) {
            SetActive(p.m_pageAnimation, true);
            Jump(p.m_pageAnimation, kShowState);
        } else {
            Jump(p.m_pageAnimation, kHideState);
            SetActive(p.m_pageAnimation, false);
        }
        SetActive(p.m_buttonAnimation, current);
    }
}

// ---- ButtonsGrid

void ButtonsGrid::Start() {
    m_clicks.clear();
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (Button* b = m_buttons[i])
            m_clicks.push_back(b->onClick.AddListener([this, i] { OnButtonClick(static_cast<int>(i)); }));
    // Raises a real click, so button 0 is selected through OnButtonClick and other listeners
    // already on that button run too.
    if (!m_buttons.empty() && m_buttons[0]) m_buttons[0]->onClick.Invoke();
}

void ButtonsGrid::OnButtonClick(int index) {
    ActiveButtonId = index;
    // All buttons are reset first, then one is coloured. An index outside the row is still stored
    // in ActiveButtonId but leaves every button in m_noActive.
    for (Button* b : m_buttons)
        if (Graphic* g = b ? b->targetGraphic() : nullptr) g->SetColor(m_noActive);
    if (index >= 0 && index < static_cast<int>(m_buttons.size()) && m_buttons[size_t(index)])
        if (Graphic* g = m_buttons[size_t(index)]->targetGraphic()) g->SetColor(m_active);
}

Subscription ButtonsGrid::AddListner(int index, std::function<void()> action) {
    if (index < 0 || index >= static_cast<int>(m_buttons.size()) || !m_buttons[size_t(index)]) return {};
    return m_buttons[size_t(index)]->onClick.AddListener(std::move(action));
}

void ButtonsGrid::RemoveListner(int /*index*/, Subscription& listener) {
    // The subscription identifies its own listener, so the index is not needed.
    listener.Reset();
}

// ---- ScreensListModel

void ScreensListModel::SelectItem(int index, int childCount) {
    // Page 1 of 5 gives 1 / 4 = 0.25, in the scroll view's normalised range.
    m_targetAnimSelect = static_cast<float>(static_cast<double>(index) / static_cast<double>(childCount - 1));
}

// The floor lies between kNoGlide (-1) and the first page's target (0), so a glide to page 0 still
// counts.
bool ScreensListModel::Gliding() const {
    // 0 / 0 (one page) is no glide; nor is x / 0, which would run to infinity.
    return std::isfinite(m_targetAnimSelect) && m_targetAnimSelect > kGlideFloor;
}

int ScreensListModel::NearestPage(float position, int childCount, int collectedCount) {
    if (childCount <= 0) return -1;
    int index = 0;
    if (childCount > 1) {
        // With 5 pages, position 0.4 gives 0.4 x 4 + 0.5 = 2.1, so page 2.
        const float f = position * static_cast<float>(childCount - 1) + 0.5f;
        // Truncated toward zero; a position far outside clamps below anyway.
        index = std::isfinite(f) ? static_cast<int>(std::clamp(f, -1.0e6f, 1.0e6f)) : 0;
    }
    // Keeps the result usable as an index into the collected pages: with 5 children but 3
    // collected, position 1 yields 4 and is cut to 2. The inner max keeps the upper bound from
    // dropping below the lower one, which std::clamp requires.
    return std::clamp(index, 0, std::max(collectedCount - 1, 0));
}

float ScreensListModel::Step(float position, int childCount, int currentSibling, bool pointerHeld) {
    if (childCount <= 0 || currentSibling < 0) return position;
    // A glide takes precedence over the pointer and continues while it is held. From 0 towards
    // 0.25 the first frame moves to 0.025. Once within kArrived the glide is dropped, and the
    // snapping below covers the remaining distance.
    if (Gliding()) {
        position += (m_targetAnimSelect - position) * kFollow;
        if (std::fabs(position - m_targetAnimSelect) < kArrived) m_targetAnimSelect = kNoGlide;
        return position;
    }
    if (pointerHeld || childCount <= 1) return position;
    const float page = static_cast<float>(currentSibling) / static_cast<float>(childCount - 1);
    return position + (page - position) * kFollow;
}

// ---- ScreensList

void ScreensList::Start() {
    m_arItems.clear();
    m_clicks.clear();
    if (!m_content || m_content->ChildCount() == 0) return;
    // Handles rather than pointers, so a page destroyed later is found missing instead of being
    // dereferenced.
    for (Transform* page : m_content->Children()) m_arItems.push_back(page->Object().Handle());
    m_currentSelected = m_arItems.front();
    // Buttons beyond the number of pages get no listener.
    const size_t wired = std::min(m_buttons.size(), m_arItems.size());
    for (size_t i = 0; i < wired; ++i)
        if (Button* b = m_buttons[i])
            m_clicks.push_back(b->onClick.AddListener([this, i] { SelectItem(static_cast<int>(i)); }));
    // Matches page 0 being current; Update touches the buttons again only when the current page
    // changes.
    if (!m_buttons.empty() && m_buttons[0]) m_buttons[0]->SetInteractable(false);
}

void ScreensList::SelectItem(int index) {
    m_model.SelectItem(index, m_content ? m_content->ChildCount() : 0);
}

std::vector<Transform*> ScreensList::Items() const {
    std::vector<Transform*> items;
    for (const ObjectHandle& h : m_arItems) {
        SceneObject* o = GetScene().Find(h);
        // Destroyed pages keep their slot as null, so positions still match the button indices.
        items.push_back(o ? &o->GetTransform() : nullptr);
    }
    return items;
}

Transform* ScreensList::CurrentSelected() const {
    SceneObject* o = m_currentSelected.Empty() ? nullptr : GetScene().Find(m_currentSelected);
    return o ? &o->GetTransform() : nullptr;
}

bool ScreensList::PointerHeld() const {
    const Input& input = GetScene().Context().Module<Input>();
    if (input.GetMouseButton(0)) return true;
    const auto touch = input.GetTouch(0);
    // A touch can still be reported in the frame it ends, so its phase decides whether it counts
    // as held.
    return touch && touch->phase != TouchPhase::Ended && touch->phase != TouchPhase::Canceled;
}

void ScreensList::Update() {
    if (!m_content || !m_list) return;
    const int n = m_content->ChildCount();
    // Pages made after start count for n but were never collected.
    if (n == 0 || m_arItems.empty()) return;
    const float position = m_list->horizontalNormalizedPosition();
    // The current page is updated from the position before Step runs, so a released drag snaps to
    // the page nearest now, not to the one it left.
    const int index = ScreensListModel::NearestPage(position, n, static_cast<int>(m_arItems.size()));
    const ObjectHandle nearest = m_arItems[size_t(index)];
    if (nearest != m_currentSelected) {
        m_currentSelected = nearest;
        for (size_t i = 0; i < m_buttons.size(); ++i)
            if (m_buttons[i]) m_buttons[i]->SetInteractable(static_cast<int>(i) != index);
    }
    Transform* current = CurrentSelected();
    if (!current) return;
    const float next = m_model.Step(position, n, current->GetSiblingIndex(), PointerHeld());
    // Setting the position stops the view's own movement: only when it moved.
    if (next != position) m_list->SetHorizontalNormalizedPosition(next);
}

// ---- ContentSizeFilterEx

Vector2 FitContentSize(std::span<const FitChild> children, Vector2 currentSizeDelta,
                       const FitSettings& settings) {
    // Starting from zero, a rect with no counted children gets addSize alone on a controlled axis,
    // then raised to minSize.
    float extentX = 0.0f, extentY = 0.0f;
    for (const FitChild& c : children) {
        if (!c.activeInHierarchy || c.excluded) continue;
        const bool stretched =
            c.anchorMin.x == 0.0f && c.anchorMin.y == 0.0f && c.anchorMax.x == 1.0f && c.anchorMax.y == 1.0f;
        if (stretched) continue;
        // For anchorMax.x 1, x -20, pivot.x 0.5 and width 100 the reach is 20 + 50 = 70. With
        // anchorMax.x 0 the offset drops out and just the pivot share counts.
        const float x = std::fabs(c.anchorMax.x * c.anchoredPosition.x) + (1.0f - c.pivot.x) * c.size.x;
        const float y = std::fabs(c.anchorMax.y * c.anchoredPosition.y) + c.pivot.y * c.size.y;
        extentX = std::max(extentX, x);
        extentY = std::max(extentY, y);
    }
    float width = settings.controlX ? extentX + settings.addSize.x : currentSizeDelta.x;
    float height = settings.controlY ? extentY + settings.addSize.y : currentSizeDelta.y;
    // The minimum also applies to an axis that is not controlled, so its current size delta can
    // still grow.
    return {std::max(width, settings.minSize.x), std::max(height, settings.minSize.y)};
}

void ContentSizeFilterEx::Resize() {
    auto* own = Object().GetComponent<RectTransform>();
    if (!own) return;
    std::vector<FitChild> children;
    for (Transform* t : GetTransform().Children()) {
        const auto* rt = t->Object().GetComponent<RectTransform>();
        if (!rt) continue;
        FitChild c;
        c.activeInHierarchy = t->Object().ActiveInHierarchy();
        c.excluded = std::find(m_exclude.begin(), m_exclude.end(), t) != m_exclude.end();
        c.anchorMin = rt->anchorMin();
        c.anchorMax = rt->anchorMax();
        c.anchoredPosition = rt->anchoredPosition();
        c.pivot = rt->pivot();
        // The resolved size is used, not the size delta, which for a stretched child is merely the
        // difference from its parent.
        c.size = rt->rect().size();
        children.push_back(c);
    }
    own->SetSizeDelta(
        FitContentSize(children, own->sizeDelta(), {m_controllX, m_controllY, m_minSize, m_addSize}));
    if (ContentSizeFitter* fitter = ParentFitter()) {
        fitter->SetEnabled(false);
        fitter->SetEnabled(true);
    }
}

ContentSizeFitter* ContentSizeFilterEx::ParentFitter() {
    // The fitter (or its object) may have gone since it was found.
    SceneObject* o = m_parentFitter ? GetScene().Find(m_parentFitterObject) : nullptr;
    // Compares the stored pointer with what the object holds now and never dereferences it, since
    // it may dangle. Once cleared, it stays null until the next enabling.
    if (!o || o->GetComponent<ContentSizeFitter>() != m_parentFitter) m_parentFitter = nullptr;
    return m_parentFitter;
}

void ContentSizeFilterEx::OnEnable() {
    m_parentFitter = Object().GetComponentInParent<ContentSizeFitter>();
    // The handle is kept beside the pointer so that ParentFitter can later check whether the
    // fitter still exists.
    m_parentFitterObject = m_parentFitter ? m_parentFitter->Object().Handle() : ObjectHandle{};
    // Off while the size is computed; the nudge at the end of Resize turns it on again.
    if (m_parentFitter) m_parentFitter->SetEnabled(false);
    Resize();
    m_routines.StopAll();
    m_routines.Start(*this, Follow(), "ContentSizeFilterEx resize");
}

Routine ContentSizeFilterEx::Follow() {
    co_await NextFrame{};
    Resize();
    // Polls because Resize depends on child sizes, anchors and active flags, which can change
    // without the list of children changing. The loop has no exit of its own and runs until
    // OnDisable stops it.
    for (;;) {
        co_await WaitForSeconds{kPeriod};
        Resize();
    }
}

}  // namespace Utils::UiControls
