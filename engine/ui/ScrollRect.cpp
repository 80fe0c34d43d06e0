/*
 * Scrolls a content rect inside a view and shows long lists with a small set of reused nodes.
 * Dragging and the per-frame Step both move the content's anchored position; UpdateBounds first
 * expresses view and content in the view's space, and CalculateOffset then measures from those
 * bounds how far the content has left an edge. Drag, velocity and the previous bounds are shared
 * between the pointer handlers and Step. RecyclingList::Refresh sizes the content for all items,
 * works out which indices the view overlaps, and binds pooled nodes to them. Nodes are held as
 * handles and looked up at each use.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EngineContext.h"
#include "engine/core/Mathf.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace Oradun::Engine {

namespace {

// The reference form lets the per-axis loops write through it; the const form below returns a
// copy.
float& At(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float At(const Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

}  // namespace

RectTransform* ScrollRect::content() const {
    SceneObject* o = GetScene().Find(m_content);
    return o ? o->GetComponent<RectTransform>() : nullptr;
}

void ScrollRect::SetContent(RectTransform* c) {
    m_content = c ? c->Object().Handle() : ObjectHandle{};
    // Makes the next Step record the new state without raising onValueChanged.
    m_havePrev = false;
    EnsureMask();
}

RectTransform* ScrollRect::viewport() const {
    SceneObject* o = GetScene().Find(m_viewport);
    return o ? o->GetComponent<RectTransform>() : nullptr;
}

void ScrollRect::SetViewport(RectTransform* v) {
    m_viewport = v ? v->Object().Handle() : ObjectHandle{};
    m_havePrev = false;
    EnsureMask();
}

// Without a viewport of its own the scroll rect's node serves as the view.
RectTransform* ScrollRect::ViewRect() const {
    if (RectTransform* v = viewport()) return v;
    return Object().GetComponent<RectTransform>();
}

void ScrollRect::EnsureMask() {
    RectTransform* view = ViewRect();
    if (view && !view->Object().GetComponent<RectMask2D>()) view->Object().AddComponent<RectMask2D>();
}

// Turns the distance dragged past an edge into the distance shown, which keeps growing but stays
// below viewSize. With a view of 400, 200 past the edge gives (1 - 1 / 1.275) * 400, about 86. The
// sign follows overStretching, and a view size of zero, below zero or NaN gives 0.
float ScrollRect::RubberDelta(float overStretching, float viewSize) {
    if (!(viewSize > 0.0f)) return 0.0f;
    const float a = std::fabs(overStretching);
    return (1.0f - 1.0f / (a * 0.55f / viewSize + 1.0f)) * viewSize * (overStretching < 0.0f ? -1.0f : 1.0f);
}

// Has to run after any change of the content's position or size and before CalculateOffset, which
// only reads the stored bounds.
void ScrollRect::UpdateBounds() {
    RectTransform* view = ViewRect();
    RectTransform* c = content();
    if (!view) {
        m_viewBounds = m_contentBounds = {};
        return;
    }
    const UiRect vr = view->rect();
    m_viewBounds = {vr.min(), vr.max()};
    if (!c) {
        m_contentBounds = {};
        return;
    }
    // The content's corners in the view's space.
    const Matrix4x4 m = view->GetTransform().WorldToLocalMatrix() * c->GetTransform().LocalToWorldMatrix();
    const UiRect cr = c->rect();
    // Starts inverted so that the first corner sets both ends. All four corners are taken since
    // the content may be rotated against the view.
    Vector2 lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
    for (const Vector2 p :
         {cr.min(), cr.max(), Vector2{cr.xMin(), cr.yMax()}, Vector2{cr.xMax(), cr.yMin()}}) {
        const Vector3 q = m.MultiplyPoint3x4({p.x, p.y, 0.0f});
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    }
    // Content smaller than the view counts as the view's size, grown around its pivot.
    Vector2 size = hi - lo;
    Vector2 centre = (lo + hi) * 0.5f;
    const Vector2 excess = m_viewBounds.size() - size;
    const Vector2 pivot = c->pivot();
    for (int axis = 0; axis < 2; ++axis) {
        // Example with a view height of 300, content at 0..100 and pivot y 1: excess is 200, the
        // centre goes from 50 to -50 and the size to 300, giving -200..100. The top edge, where
        // the pivot is, stays put.
        if (At(excess, axis) > 0.0f) {
            At(centre, axis) -= At(excess, axis) * (At(pivot, axis) - 0.5f);
            At(size, axis) = At(m_viewBounds.size(), axis);
        }
    }
    m_contentBounds = {centre - size * 0.5f, centre + size * 0.5f};
}

// Returns what must be added to a move of delta so that the content covers the view again; zero on
// a locked axis or with unrestricted movement. With a view of 0..100, content of 0..300 and delta
// 20, a gap of 20 opens at the min side and the offset is -20. The 0.001 margin ignores rounding
// errors.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    const Vector2 min = m_contentBounds.min + delta, max = m_contentBounds.max + delta;
    if (horizontal) {
        const float maxOffset = m_viewBounds.max.x - max.x, minOffset = m_viewBounds.min.x - min.x;
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (vertical) {
        const float maxOffset = m_viewBounds.max.y - max.y, minOffset = m_viewBounds.min.y - min.y;
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

// Axes that may not scroll keep their present value. An unchanged position returns early, which
// saves a layout of the content's subtree.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = content();
    if (!c) return;
    const Vector2 now = c->anchoredPosition();
    if (!horizontal) position.x = now.x;
    if (!vertical) position.y = now.y;
    if (position == now) return;
    c->SetAnchoredPosition(position);
    UpdateBounds();
}

void ScrollRect::Step(float dt) {
    RectTransform* c = content();
    // A zero dt has to stop here as well, because the drag velocity below divides by it.
    if (!c || !(dt > 0.0f)) return;
    UpdateBounds();
    const Vector2 offset = CalculateOffset({});
    // At rest inside the edges, or while the pointer holds the content, there is nothing to
    // animate.
    if (!m_dragging && (offset != Vector2{} || m_velocity != Vector2{})) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float& v = At(m_velocity, axis);
            // Decided per axis, so one axis can spring back while the other still glides.
            // SmoothDamp updates the velocity through v; speeds below 1 are cut to zero so that
            // the motion ends.
            if (movementType == MovementType::Elastic && At(offset, axis) != 0.0f) {
                const float from = At(c->anchoredPosition(), axis);
                At(position, axis) = Mathf::SmoothDamp(from, from + At(offset, axis), v, elasticity, dt);
                if (std::fabs(v) < 1.0f) v = 0.0f;
            } else if (inertia) {
                // Raising the rate to dt makes the slowdown independent of the frame rate: with a
                // rate of 0.135, a speed of 1000 is 135 after one second, in however many steps.
                // Clamping the rate keeps it from speeding up.
                v *= std::pow(Mathf::Clamp01(decelerationRate), dt);
                if (std::fabs(v) < 1.0f) v = 0.0f;
                At(position, axis) += v * dt;
            } else {
                v = 0.0f;
            }
        }
        // The bounds still describe the old position, so the planned move is passed as the delta
        // and corrected before it is written.
        if (movementType == MovementType::Clamped)
            position = position + CalculateOffset(position - c->anchoredPosition());
        SetContentAnchoredPosition(position);
    }
    // Tracks the drag speed so that a release can glide on. Each step blends in 10 * dt of the
    // newest speed, a fifth at dt = 0.02, and all of it from 0.1 upwards. m_prevPosition must
    // still hold the last step's value here.
    if (m_dragging && inertia) {
        const Vector2 now = (c->anchoredPosition() - m_prevPosition) / dt;
        m_velocity = m_velocity + (now - m_velocity) * Mathf::Clamp01(dt * 10.0f);
    }
    UpdateBounds();
    const Vector2 at = c->anchoredPosition();
    if (!m_havePrev || !(m_viewBounds == m_prevViewBounds) || !(m_contentBounds == m_prevContentBounds) ||
        at != m_prevPosition) {
        // The new state is stored before the event is raised, so a handler that calls SetContent
        // leaves m_havePrev false for the next step.
        const bool notify = m_havePrev;
        m_prevViewBounds = m_viewBounds;
        m_prevContentBounds = m_contentBounds;
        m_prevPosition = at;
        m_havePrev = true;
        if (notify) onValueChanged.Invoke(normalizedPosition());
    }
}

void ScrollRect::LateUpdate() {
    Step(GetScene().Context().Clock().DeltaTime());
}

float ScrollRect::NormalizedPosition(int axis) {
    UpdateBounds();
    const float content = At(m_contentBounds.size(), axis), view = At(m_viewBounds.size(), axis);
    const float viewMin = At(m_viewBounds.min, axis), contentMin = At(m_contentBounds.min, axis);
    // With nothing to scroll the division below would be by zero or nearly so; the answer is then
    // just one end or the other.
    if (content <= view || Mathf::Approximately(content, view)) return viewMin > contentMin ? 1.0f : 0.0f;
    // 0 is the content's min edge on the view's min edge, 1 the max edges together. With a view of
    // 0..100 and content of -50..250 it is 50 / 200 = 0.25.
    return (viewMin - contentMin) / (content - view);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
    RectTransform* c = content();
    if (!c || !std::isfinite(value)) return;
    UpdateBounds();
    const float hidden = At(m_contentBounds.size(), axis) - At(m_viewBounds.size(), axis);
    // The inverse of NormalizedPosition: for 300 of content in a view of 100, 0.25 puts the
    // content's min 50 before the view's. The value is not clamped, so one outside 0..1 goes past
    // an edge.
    const float wantMin = At(m_viewBounds.min, axis) - value * hidden;
    const float move = wantMin - At(m_contentBounds.min, axis);
    if (std::fabs(move) <= 0.01f) return;
    Vector2 p = c->anchoredPosition();
    At(p, axis) += move;
    c->SetAnchoredPosition(p);
    // Otherwise a glide still under way would carry the content off the position just set.
    At(m_velocity, axis) = 0.0f;
    UpdateBounds();
}

void ScrollRect::OnBeginDrag(const PointerEventData& e) {
    RectTransform* view = ViewRect();
    RectTransform* c = content();
    if (!IsActiveAndEnabled() || !view || !c) return;
    UpdateBounds();
    // If the pointer cannot be mapped into the view, the drag does not begin and OnDrag ignores
    // the moves that follow.
    if (!ScreenPointToLocal(*view, e.position, m_pointerStartLocal)) return;
    m_contentStartPosition = c->anchoredPosition();
    m_dragging = true;
}

void ScrollRect::OnDrag(const PointerEventData& e) {
    RectTransform* view = ViewRect();
    RectTransform* c = content();
    if (!m_dragging || !IsActiveAndEnabled() || !view || !c) return;
    Vector2 local;
    if (!ScreenPointToLocal(*view, e.position, local)) return;
    UpdateBounds();
    // Measured from the start of the drag, not from the last event, so rounding errors and edge
    // corrections do not add up.
    Vector2 position = m_contentStartPosition + (local - m_pointerStartLocal);
    const Vector2 offset = CalculateOffset(position - c->anchoredPosition());
    // Puts the content back on the edge, which is final for clamped movement. Elastic movement
    // then lets out a damped part: in a view of 400, an offset of -200 leaves the content about 86
    // past the edge.
    position = position + offset;
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0.0f) position.x -= RubberDelta(offset.x, m_viewBounds.size().x);
        if (offset.y != 0.0f) position.y -= RubberDelta(offset.y, m_viewBounds.size().y);
    }
    SetContentAnchoredPosition(position);
}

// The velocity is kept, so the next Step glides on or springs back from here.
void ScrollRect::OnEndDrag(const PointerEventData&) {
    m_dragging = false;
}

void ScrollRect::OnEnable() {
    EnsureMask();
}

// Cleared so that enabling it again does not resume an old drag or glide.
void ScrollRect::OnDisable() {
    m_dragging = false;
    m_velocity = {};
}

// --- RecyclingList ---

ScrollRect* RecyclingList::Scroll() const {
    return Object().GetComponent<ScrollRect>();
}

void RecyclingList::SetCount(int count) {
    m_count = std::max(count, 0);
    Refresh();
}

RectTransform* RecyclingList::ItemFor(int index) const {
    for (const Item& i : m_items)
        if (i.index == index)
            if (SceneObject* o = GetScene().Find(i.object)) return o->GetComponent<RectTransform>();
    return nullptr;
}

// An index of -1 marks a node as free. Freeing them all makes Refresh call bindItem again for
// indices that were already shown, which it otherwise skips.
void RecyclingList::RebindAll() {
    for (Item& i : m_items) i.index = -1;
    Refresh();
}

void RecyclingList::Refresh() {
    ScrollRect* scroll = Scroll();
    RectTransform* c = scroll ? scroll->content() : nullptr;
    RectTransform* view =
        scroll ? (scroll->viewport() ? scroll->viewport() : Object().GetComponent<RectTransform>()) : nullptr;
    if (!c || !view) return;
    // Bad sizes fall back to 1 and no spacing: the index sums below stay finite.
    const float size = std::isfinite(itemSize) && itemSize >= 1.0f ? itemSize : 1.0f;
    const float gap = std::isfinite(spacing) && spacing > 0.0f ? spacing : 0.0f;
    const float stride = size + gap;
    // The last item has no gap after it: 10 items of 50 with a gap of 5 take 10 * 55 - 5 = 545.
    const float total = m_count > 0 ? static_cast<float>(m_count) * stride - gap : 0.0f;
    const auto a = verticalList ? RectTransform::Axis::Vertical : RectTransform::Axis::Horizontal;
    if ((verticalList ? c->rect().height : c->rect().width) != total) c->SetSizeWithCurrentAnchors(a, total);
    // The view's extent in the content's space, measured from the edge the items start at.
    const UiRect cr = c->rect();
    float d0 = INFINITY, d1 = -INFINITY;
    for (const Vector3& w : view->GetWorldCorners()) {
        const Vector3 p = c->GetTransform().InverseTransformPoint(w);
        const float d = verticalList ? cr.yMax() - p.y : p.x - cr.xMin();
        d0 = std::min(d0, d), d1 = std::max(d1, d);
    }
    // An empty range: if the view misses the items, the loop below does nothing and all the nodes
    // are freed.
    int first = 0, last = -1;
    if (m_count > 0 && d1 > 0.0f && d0 < total && std::isfinite(d0) && std::isfinite(d1)) {
        // Shown: the items that start before the view's far side and end after its near side.
        const auto index = [&](float at) {
            return static_cast<int>(std::clamp(at, 0.0f, static_cast<float>(m_count - 1)));
        };
        // With size 50, stride 55 and a view of 120..320: first is floor(70 / 55) + 1 = 2,
        // covering 110..160, and last is ceil(320 / 55) - 1 = 5, starting at 275. The lambda
        // clamps while still in float, so the conversion to int stays in range.
        first = index(std::floor((d0 - size) / stride) + 1.0f);
        last = std::min(index(std::ceil(d1 / stride) - 1.0f), first + kMaxShownItems - 1);
    }
    Scene& scene = GetScene();
    // Nodes that left the range are freed before the loop, so it can reuse them instead of making
    // new ones.
    for (Item& i : m_items)
        if (i.index < first || i.index > last) i.index = -1;
    for (int index = first; index <= last; ++index) {
        Item* item = nullptr;
        for (Item& i : m_items)
            if (i.index == index) item = &i;
        bool bind = false;
        if (!item) {
            for (Item& i : m_items)
                if (i.index == -1 && scene.Find(i.object)) {
                    item = &i;
                    break;
                }
            if (!item) {
                if (!makeItem) return;
                RectTransform& made = makeItem(*c);
                m_items.push_back({made.Object().Handle(), -1});
                // Taken after push_back, since growing the vector would invalidate an earlier
                // pointer.
                item = &m_items.back();
            }
            item->index = index;
            bind = true;
        }
        SceneObject* o = scene.Find(item->object);
        auto* rt = o ? o->GetComponent<RectTransform>() : nullptr;
        if (!rt) continue;
        if (!o->ActiveSelf()) o->SetActive(true);
        // Repeated for nodes already bound too, which follows a changed item size and costs no
        // layout when nothing moved.
        rt->SetInsetAndSizeFromParentEdge(verticalList ? RectTransform::Edge::Top : RectTransform::Edge::Left,
                                          static_cast<float>(index) * stride, size);
        if (bind && bindItem) bindItem(index, *rt);
    }
    // Spare nodes are hidden, not destroyed, and wait for a later Refresh.
    for (Item& i : m_items)
        if (i.index == -1)
            if (SceneObject* o = scene.Find(i.object); o && o->ActiveSelf()) o->SetActive(false);
    // Left to the end because the loop above holds pointers into m_items.
    std::erase_if(m_items, [&](const Item& i) { return !scene.Find(i.object); });
}

}  // namespace Oradun::Engine
