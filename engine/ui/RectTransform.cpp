/*
 * Turns a node's anchors, pivot, anchored position and size delta into its rectangle and local
 * position, then does the same down its subtree. The setters store a value and run LayOutTree at
 * once; because LayOut reads the parent's m_rect, a parent has to be laid out before its children.
 * World matrices are a separate step, LayOutWorld, which needs the parent's finished matrix.
 * UiParts and CheckChildren keep components and child lists between passes and search again only
 * when counts, destroyed flags or child handles show a change.
 */
#include "engine/ui/RectTransform.h"

#include <climits>
#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"

namespace Oradun::Engine {

namespace {

// Guards the setters: a NaN or infinity stored in one node would reach its rect and, through
// LayOut, the rects below it.
bool Finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}
Vector2 Mul(Vector2 a, Vector2 b) {
    return {a.x * b.x, a.y * b.y};
}

}  // namespace

void RectTransform::SetAnchorMin(Vector2 v) {
    if (!Finite(v)) return;
    m_anchorMin = v;
    LayOutTree();
}

void RectTransform::SetAnchorMax(Vector2 v) {
    if (!Finite(v)) return;
    m_anchorMax = v;
    LayOutTree();
}

// Both anchors are checked before either is stored, so a bad pair changes nothing, and the subtree
// is laid out once instead of twice.
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    if (!Finite(min) || !Finite(max)) return;
    m_anchorMin = min;
    m_anchorMax = max;
    LayOutTree();
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    if (!Finite(v)) return;
    m_anchoredPosition = v;
    LayOutTree();
}

void RectTransform::SetSizeDelta(Vector2 v) {
    if (!Finite(v)) return;
    m_sizeDelta = v;
    LayOutTree();
}

// Anchored position and size delta are kept, so the rect shifts around the pivot point: with both
// anchors together, a 100 wide node goes from -50..50 to 0..100 when pivot x changes from 0.5 to
// 0, and its local position stays.
void RectTransform::SetPivot(Vector2 v) {
    if (!Finite(v)) return;
    m_pivot = v;
    LayOutTree();
}

Vector2 RectTransform::offsetMin() const {
    return m_anchoredPosition - Mul(m_sizeDelta, m_pivot);
}

Vector2 RectTransform::offsetMax() const {
    return m_anchoredPosition + Mul(m_sizeDelta, Vector2::One() - m_pivot);
}

void RectTransform::SetOffsetMin(Vector2 v) {
    if (!Finite(v)) return;
    // Moves the min corner and leaves the max corner in place. With size 100, pivot 0.5 and
    // position 0, offsetMin is -50; setting -30 gives d = 20, size 80 and position 10, so
    // offsetMax is still 10 + 40 = 50.
    const Vector2 d = v - offsetMin();
    m_sizeDelta = m_sizeDelta - d;
    m_anchoredPosition = m_anchoredPosition + Mul(d, Vector2::One() - m_pivot);
    LayOutTree();
}

void RectTransform::SetOffsetMax(Vector2 v) {
    if (!Finite(v)) return;
    // The mirror case: growth goes into the size, and the position takes the pivot's share of it,
    // which keeps offsetMin unchanged.
    const Vector2 d = v - offsetMax();
    m_sizeDelta = m_sizeDelta + d;
    m_anchoredPosition = m_anchoredPosition + Mul(d, m_pivot);
    LayOutTree();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    if (!std::isfinite(size)) return;
    const RectTransform* p = ParentRect();
    // Uses the parent's rect from its last layout. Stretched anchors already supply part of the
    // size: in a 400 wide parent with anchors 0 and 1, a width of 300 needs a size delta of -100.
    // Without a parent rect the size delta is the size itself.
    const Vector2 parentSize = p ? p->m_rect.size() : Vector2{};
    if (axis == Axis::Horizontal)
        m_sizeDelta.x = size - parentSize.x * (m_anchorMax.x - m_anchorMin.x);
    else
        m_sizeDelta.y = size - parentSize.y * (m_anchorMax.y - m_anchorMin.y);
    LayOutTree();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    if (!std::isfinite(inset) || !std::isfinite(size)) return;
    const int axis = edge == Edge::Top || edge == Edge::Bottom ? 1 : 0;
    const bool far = edge == Edge::Top || edge == Edge::Right;
    const float anchor = far ? 1.0f : 0.0f;
    // Works on copies so that the result can be compared before anything is stored. For the top
    // edge with inset 10, size 40 and pivot 0.5 the position is -10 - 20 = -30; for the left edge
    // it is 10 + 20 = 30. The other axis keeps its values.
    Vector2 amin = m_anchorMin, amax = m_anchorMax, sd = m_sizeDelta, ap = m_anchoredPosition;
    float& pivot = axis == 0 ? m_pivot.x : m_pivot.y;
    (axis == 0 ? amin.x : amin.y) = anchor;
    (axis == 0 ? amax.x : amax.y) = anchor;
    (axis == 0 ? sd.x : sd.y) = size;
    (axis == 0 ? ap.x : ap.y) = far ? -inset - size * (1.0f - pivot) : inset + size * pivot;
    // Callers may repeat the same placement every frame; leaving here spares them a layout of the
    // whole subtree.
    if (amin == m_anchorMin && amax == m_anchorMax && sd == m_sizeDelta && ap == m_anchoredPosition) return;
    m_anchorMin = amin, m_anchorMax = amax, m_sizeDelta = sd, m_anchoredPosition = ap;
    LayOutTree();
}

// Looks at the direct parent only: a plain object in between makes this node a root for the
// layout.
RectTransform* RectTransform::ParentRect() const {
    Transform* parent = GetTransform().Parent();
    return parent ? parent->Object().GetComponent<RectTransform>() : nullptr;
}

void RectTransform::LayOut() {
    const RectTransform* p = ParentRect();
    if (!p) {
        m_rect = {-m_pivot.x * m_sizeDelta.x, -m_pivot.y * m_sizeDelta.y, m_sizeDelta.x, m_sizeDelta.y};
        return;
    }
    const UiRect& pr = p->m_rect;
    const Vector2 a0 = pr.min() + Mul(m_anchorMin, pr.size());
    const Vector2 a1 = pr.min() + Mul(m_anchorMax, pr.size());
    // Example on one axis: a parent rect of -100..100, anchors 0 and 1, size delta -20, pivot 0.5
    // and position 0 give size 180, local position 0 and rect -90..90.
    const Vector2 size = (a1 - a0) + m_sizeDelta;
    const Vector2 at = a0 + Mul(a1 - a0, m_pivot) + m_anchoredPosition;
    m_rect = {-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
    Transform& t = GetTransform();
    const Vector3 lp = t.LocalPosition();
    // The layout owns x and y only, so z is carried over, and the transform is left untouched when
    // neither has moved.
    if (lp.x != at.x || lp.y != at.y) t.SetLocalPosition({at.x, at.y, lp.z});
}

// The node comes first, since its children measure against its new m_rect. A child without a rect
// transform ends the descent on its branch.
void RectTransform::LayOutTree() {
    LayOut();
    for (Transform* child : GetTransform().Children())
        if (auto* rt = child->Object().GetComponent<RectTransform>()) rt->LayOutTree();
}

// Fills m_world for this node alone and does not visit children, so the caller has to go top down
// and hand in the parent's new matrix.
void RectTransform::LayOutWorld(const Matrix4x4& parentWorld) {
    const Transform& t = GetTransform();
    const Vector3 p = t.LocalPosition();
    if (t.LocalRotation() == Quaternion::Identity() && t.LocalScale() == Vector3::One()) {
        // Most nodes only move: the parent's matrix with its translation moved.
        m_world = parentWorld;
        // The translation column becomes the parent's matrix applied to p. With a parent scale of
        // 2 and translation 10 on x, p.x = 5 gives 2 * 5 + 10 = 20.
        for (int r = 0; r < 3; ++r)
            m_world(r, 3) += parentWorld(r, 0) * p.x + parentWorld(r, 1) * p.y + parentWorld(r, 2) * p.z;
        return;
    }
    m_world = parentWorld * Matrix4x4::TRS(p, t.LocalRotation(), t.LocalScale());
}

void RectTransform::ForceUpdateRectTransforms() {
    LayOutTree();
}

// Reads the live transforms rather than m_world, so the corners also follow a move made since the
// last layout pass.
std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    const Transform& t = GetTransform();
    const UiRect r = m_rect;
    return {t.TransformPoint({r.xMin(), r.yMin(), 0.0f}), t.TransformPoint({r.xMin(), r.yMax(), 0.0f}),
            t.TransformPoint({r.xMax(), r.yMax(), 0.0f}), t.TransformPoint({r.xMax(), r.yMin(), 0.0f})};
}

UiRect RectTransform::WorldRect() const {
    const auto c = GetWorldCorners();
    float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
    // All four corners are needed because a rotated node's extremes can be any of them: a 100 by
    // 100 square turned by 45 degrees has a bound about 141 wide.
    for (const Vector3& v : c) {
        x0 = std::fmin(x0, v.x);
        y0 = std::fmin(y0, v.y);
        x1 = std::fmax(x1, v.x);
        y1 = std::fmax(y1, v.y);
    }
    return UiRect::MinMax(x0, y0, x1, y1);
}

int RectTransform::GetSiblingIndex() const {
    return GetTransform().GetSiblingIndex();
}

void RectTransform::SetSiblingIndex(int index) {
    GetTransform().SetSiblingIndex(index);
}

void RectTransform::SetAsLastSibling() {
    GetTransform().SetSiblingIndex(INT_MAX);
}  // clamped to the last

namespace {

// Null counts as not gone: an empty slot stays valid until the component count changes.
template <class T>
bool Gone(T* c) {
    return c && c->Destroyed();
}

}  // namespace

// Returns a reference to the cached m_parts, whose contents a later call may replace.
// m_partsComponents starts at SIZE_MAX, which no real count matches, so the first call does the
// search.
const RectTransform::Parts& RectTransform::UiParts() {
    const auto& comps = Object().Components();
    bool fresh = comps.size() == m_partsComponents && !Gone(m_parts.graphic) && !Gone(m_parts.group) &&
                 !Gone(m_parts.canvas) && !Gone(m_parts.mask) && !Gone(m_parts.selectable) &&
                 !Gone(m_parts.fitter) && !Gone(m_parts.layoutGroup) && !Gone(m_parts.layoutElement);
    for (size_t i = 0; fresh && i < m_parts.layoutElements.size(); ++i)
        fresh = !m_parts.layoutElements[i].first->Destroyed();
    if (fresh) return m_parts;
    // Cleared and then moved out, so the vector's storage survives the reset of m_parts and is
    // filled again below.
    m_parts.layoutElements.clear();
    std::vector<std::pair<Component*, ILayoutElement*>> elements = std::move(m_parts.layoutElements);
    m_parts = {};
    m_partsComponents = comps.size();
    for (const auto& c : comps) {
        Component* comp = c.get();
        if (comp->Destroyed()) continue;
        // Tested apart from the chain below, because a layout group or layout element is also an
        // ILayoutElement and has to land in both places. In the chain the first live component of
        // each kind wins.
        if (auto* e = dynamic_cast<ILayoutElement*>(comp)) elements.emplace_back(comp, e);
        if (auto* g = dynamic_cast<Graphic*>(comp)) {
            if (!m_parts.graphic) m_parts.graphic = g;
        } else if (auto* cg = dynamic_cast<CanvasGroup*>(comp)) {
            if (!m_parts.group) m_parts.group = cg;
        } else if (auto* cv = dynamic_cast<Canvas*>(comp)) {
            if (!m_parts.canvas) m_parts.canvas = cv;
        } else if (auto* m = dynamic_cast<RectMask2D*>(comp)) {
            if (!m_parts.mask) m_parts.mask = m;
        } else if (auto* sel = dynamic_cast<Selectable*>(comp)) {
            if (!m_parts.selectable) m_parts.selectable = sel;
        } else if (auto* f = dynamic_cast<ContentSizeFitter*>(comp)) {
            if (!m_parts.fitter) m_parts.fitter = f;
        } else if (auto* lg = dynamic_cast<LayoutGroup*>(comp)) {
            if (!m_parts.layoutGroup) m_parts.layoutGroup = lg;
        } else if (auto* le = dynamic_cast<LayoutElement*>(comp)) {
            if (!m_parts.layoutElement) m_parts.layoutElement = le;
        }
    }
    m_parts.layoutElements = std::move(elements);
    return m_parts;
}

// Children are compared by handle and position, so a reorder counts as a change just as an added
// or removed child does.
void RectTransform::CheckChildren() {
    const auto& children = GetTransform().Children();
    bool same = m_children.size() == children.size();
    for (size_t i = 0; same && i < children.size(); ++i)
        same = m_children[i] == children[i]->Object().Handle();
    if (same && m_childrenSeen) {
        for (size_t i = 0; i < children.size(); ++i) {
            const SceneObject& o = children[i]->Object();
            // The same children can still have gained or lost components; only those whose count
            // differs or whose rect transform was destroyed are looked up again.
            if (o.Components().size() != m_childComponents[i] || Gone(m_childRects[i])) {
                m_childRects[i] = o.GetComponent<RectTransform>();
                m_childComponents[i] = o.Components().size();
            }
        }
        return;
    }
    m_children.clear();
    m_childRects.clear();
    m_childComponents.clear();
    for (Transform* c : children) {
        m_children.push_back(c->Object().Handle());
        m_childRects.push_back(c->Object().GetComponent<RectTransform>());
        m_childComponents.push_back(c->Object().Components().size());
    }
    if (!m_childrenSeen) {  // the first look records, it does not notify
        m_childrenSeen = true;
        return;
    }
    // The lists are already up to date when the handlers run, so a handler that changes the
    // children causes a fresh difference for the next call. Components are told before the event
    // is raised.
    for (const auto& c : Object().Components())
        if (!c->Destroyed())
            if (auto* h = dynamic_cast<ITransformChildrenChanged*>(c.get())) h->OnTransformChildrenChanged();
    onChildrenChanged.Invoke();
}

}  // namespace Oradun::Engine
