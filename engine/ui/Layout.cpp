/*
 * Measures and places the rects under a root. RunLayoutPass lists the active fitters and groups
 * parents first, then handles the width of the whole tree before its height, so that wrapped text
 * is measured at its new width. For each axis the groups first add up their children's needs from
 * the leaves upwards, then sizes are handed out from the root downwards. The totals and the child
 * list a group stores while measuring are what it places its children from, so the two steps have
 * to run in that order.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/EngineContext.h"
#include "engine/core/Mathf.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UiSystem.h"

namespace Oradun::Engine {

namespace {

enum class Property { Min, Preferred, Flexible };

float Read(ILayoutElement& e, Property p, int axis) {
    switch (p) {
        case Property::Min:
            return axis == 0 ? e.minWidth() : e.minHeight();
        case Property::Preferred:
            return axis == 0 ? e.preferredWidth() : e.preferredHeight();
        case Property::Flexible:
            return axis == 0 ? e.flexibleWidth() : e.flexibleHeight();
    }
    // Negative means no say, which LayoutProperty skips.
    return -1.0f;
}

// The highest priority with a say wins; equal priorities the largest value.
float LayoutProperty(RectTransform& rect, Property p, int axis) {
    float value = 0.0f;
    int best = std::numeric_limits<int>::min();
    for (const auto& [c, e] : rect.UiParts().layoutElements) {
        if (!c->IsActiveAndEnabled()) continue;
        const int priority = e->layoutPriority();
        if (priority < best) continue;
        const float v = Read(*e, p, axis);
        // Tested before best is raised, so an element without a valid value does not hide lower
        // priorities: -1 at priority 1 and 80 at priority 0 give 80. If no element has a say the
        // result is 0.
        if (!(v >= 0.0f) || !std::isfinite(v)) continue;
        if (priority > best) {
            value = v;
            best = priority;
        } else if (v > value) {
            value = v;
        }
    }
    return value;
}

float Axis(Vector2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}

bool IgnoresLayout(RectTransform& rt) {
    const LayoutElement* le = rt.UiParts().layoutElement;
    // A disabled LayoutElement does not take its object out of the layout.
    return le && le->IsActiveAndEnabled() && le->ignoreLayout;
}

}  // namespace

float LayoutUtility::GetMinSize(RectTransform& rect, int axis) {
    return LayoutProperty(rect, Property::Min, axis);
}

float LayoutUtility::GetPreferredSize(RectTransform& rect, int axis) {
    // Keeps preferred from falling below min, which the shrinking between the two relies on.
    return std::max(LayoutProperty(rect, Property::Min, axis),
                    LayoutProperty(rect, Property::Preferred, axis));
}

float LayoutUtility::GetFlexibleSize(RectTransform& rect, int axis) {
    return LayoutProperty(rect, Property::Flexible, axis);
}

// --- LayoutGroup ---

void LayoutGroup::OnEnable() {
    // Adds one that OnDisable takes off again, so the two calls must stay paired.
    GetScene().Context().Module<UiSystem>().CountLayoutController(1);
}

void LayoutGroup::OnDisable() {
    if (UiSystem* ui = GetScene().Context().FindModule<UiSystem>()) ui->CountLayoutController(-1);
}

RectTransform* LayoutGroup::OwnRect() const {
    return Object().GetComponent<RectTransform>();
}

void LayoutGroup::CollectChildren() {
    // Holds raw pointers in sibling order until the next rebuild, so the children have to outlive
    // the pass.
    m_children.clear();
    for (Transform* t : GetTransform().Children()) {
        SceneObject& o = t->Object();
        if (!o.ActiveInHierarchy()) continue;
        if (auto* rt = o.GetComponent<RectTransform>(); rt && !IgnoresLayout(*rt)) m_children.push_back(rt);
    }
}

float LayoutGroup::AlignmentOnAxis(int axis) const {
    // Reads the value as row times 3 plus column: 5 is column 2 of row 1, so 1.0 across and 0.5
    // down.
    const int a = static_cast<int>(childAlignment);
    return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::StartOffset(int axis, float requiredSpaceWithoutPadding) const {
    const float required =
        requiredSpaceWithoutPadding + (axis == 0 ? padding.horizontal() : padding.vertical());
    const RectTransform* own = OwnRect();
    const float available = own ? Axis(own->rect().size(), axis) : 0.0f;
    // Shares out the spare room by the alignment: 200 available, 100 required plus 10 of padding
    // on both sides, centred, starts at 10 + 80 × 0.5 = 50. When the content is too large the
    // spare room is negative, and centred content sticks out on both sides.
    return (axis == 0 ? padding.left : padding.top) + (available - required) * AlignmentOnAxis(axis);
}

void LayoutGroup::SetTotals(float min, float preferred, float flexible, int axis) {
    m_totalMin[axis] = min;
    m_totalPreferred[axis] = preferred;
    m_totalFlexible[axis] = flexible;
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
    // Vertical positions are measured down from the top edge, although the rect's own y points up.
    child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos,
                                        size);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos) {
    SetChildAlongAxis(child, axis, pos, Axis(child.sizeDelta(), axis));
}

// --- HorizontalOrVerticalLayoutGroup ---

void HorizontalOrVerticalLayoutGroup::ChildSizes(RectTransform& child, int axis, bool control, bool expand,
                                                 float& min, float& preferred, float& flexible) const {
    // A child whose size is not controlled is taken at its sizeDelta, and its layout elements are
    // not asked. Its min of 0 lets the cell shrink although the child itself does not.
    if (!control) {
        min = 0.0f;
        preferred = Axis(child.sizeDelta(), axis);
        flexible = 0.0f;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Forced expansion gives a share of at least 1; a larger flexible value stays.
    if (expand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    // The vertical run reuses the list gathered here, so the horizontal one has to come first.
    if (axis == 0) CollectChildren();
    const float pad = axis == 0 ? padding.horizontal() : padding.vertical();
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    // For a vertical group this is true on axis 0 and false on axis 1; for a horizontal group the
    // other way round.
    const bool across = isVertical != (axis == 1);  // the axis the children do not run along
    float totalMin = pad, totalPreferred = pad, totalFlexible = 0.0f;
    for (RectTransform* child : m_children) {
        float min, preferred, flexible;
        ChildSizes(*child, axis, control, expand, min, preferred, flexible);
        // Across, the largest child decides; along, the children add up.
        if (across) {
            totalMin = std::max(min + pad, totalMin);
            totalPreferred = std::max(preferred + pad, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + spacing;
            totalPreferred += preferred + spacing;
            totalFlexible += flexible;
        }
    }
    // The loop added a spacing after every child, one too many. Three children of 50 with spacing
    // 10 and padding 20 come to 20 + 180 - 10 = 190.
    if (!across && !m_children.empty()) {
        totalMin -= spacing;
        totalPreferred -= spacing;
    }
    // An uncontrolled child with a negative sizeDelta can pull the preferred total below min; the
    // max lifts it back.
    SetTotals(totalMin, std::max(totalMin, totalPreferred), totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    const RectTransform* own = OwnRect();
    if (!own) return;
    const float size = Axis(own->rect().size(), axis);
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const float alignment = AlignmentOnAxis(axis);
    const bool across = isVertical != (axis == 1);
    if (across) {
        const float inner = size - (axis == 0 ? padding.horizontal() : padding.vertical());
        // With size 200 and padding 20 the inner room is 180: a flexible child gets 180, one
        // preferring 100 gets 100, and one with a min of 190 gets 190 and overflows.
        for (RectTransform* child : m_children) {
            float min, preferred, flexible;
            ChildSizes(*child, axis, control, expand, min, preferred, flexible);
            // A flexible child fills the inner room; others keep their preferred size.
            const float required = std::clamp(inner, min, std::max(min, flexible > 0.0f ? size : preferred));
            const float start = StartOffset(axis, required);
            if (control) {
                SetChildAlongAxis(*child, axis, start, required);
            } else {
                const float inCell = (required - Axis(child->sizeDelta(), axis)) * alignment;
                SetChildAlongAxis(*child, axis, start + inCell);
            }
        }
        return;
    }
    float pos = axis == 0 ? padding.left : padding.top;
    float perFlexible = 0.0f;
    // Left by CalcAlongAxis for this axis; children or settings changed since then would no longer
    // match them.
    const float totalMin = m_totalMin[axis], totalPreferred = m_totalPreferred[axis],
                totalFlexible = m_totalFlexible[axis];
    const float surplus = size - totalPreferred;
    if (surplus > 0.0f) {
        // With no flexible child the block stays at its preferred size and is aligned as a whole;
        // the padding comes off because StartOffset adds it itself. Otherwise the surplus is split
        // by share: 100 spare over flexibles 1 and 3 is 25 a share, so 25 and 75.
        if (totalFlexible == 0.0f)
            pos = StartOffset(axis, totalPreferred - (axis == 0 ? padding.horizontal() : padding.vertical()));
        else if (totalFlexible > 0.0f)
            perFlexible = surplus / totalFlexible;
    }
    // Below the preferred total the children shrink from preferred towards min together.
    const float minMaxLerp =
        totalMin != totalPreferred ? Mathf::Clamp01((size - totalMin) / (totalPreferred - totalMin)) : 0.0f;
    for (RectTransform* child : m_children) {
        float min, preferred, flexible;
        ChildSizes(*child, axis, control, expand, min, preferred, flexible);
        // At size 150 between totals of min 100 and preferred 200 the factor is 0.5, so children
        // stand halfway. Above the preferred total it is 1 and the flexible share comes on top;
        // below the min total it is 0 and the children run past the edge.
        const float childSize = Mathf::Lerp(min, preferred, minMaxLerp) + flexible * perFlexible;
        if (control) {
            SetChildAlongAxis(*child, axis, pos, childSize);
        } else {
            // Negative when the child is larger than its cell: 60 in a cell of 40, centred, moves
            // back by 10.
            const float inCell = (childSize - Axis(child->sizeDelta(), axis)) * alignment;
            SetChildAlongAxis(*child, axis, pos + inCell);
        }
        // Moves on by the cell, not by the child's own size, so an uncontrolled child does not
        // shift those after it.
        pos += childSize + spacing;
    }
}

// --- ContentSizeFitter ---

void ContentSizeFitter::OnEnable() {
    GetScene().Context().Module<UiSystem>().CountLayoutController(1);
}

void ContentSizeFitter::OnDisable() {
    if (UiSystem* ui = GetScene().Context().FindModule<UiSystem>()) ui->CountLayoutController(-1);
}

void ContentSizeFitter::SetLayout(int axis) {
    const FitMode fit = axis == 0 ? horizontalFit : verticalFit;
    if (fit == FitMode::Unconstrained) return;
    auto* rt = Object().GetComponent<RectTransform>();
    if (!rt) return;
    const float size = fit == FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis)
                                               : LayoutUtility::GetPreferredSize(*rt, axis);
    const auto a = axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical;
    // A rect that already has the size is left untouched.
    if (Axis(rt->rect().size(), axis) != size) rt->SetSizeWithCurrentAnchors(a, size);
}

// --- the pass ---

namespace {

struct Controllers {
    RectTransform* rect;
    ContentSizeFitter* fitter;
    LayoutGroup* group;
};

void Collect(RectTransform& rt, std::vector<Controllers>& out) {
    SceneObject& o = rt.Object();
    // An inactive object ends the whole branch, while an active one with no controller is still
    // searched below.
    if (!o.ActiveInHierarchy()) return;
    const RectTransform::Parts& parts = rt.UiParts();
    Controllers c{&rt, nullptr, nullptr};
    if (parts.fitter && parts.fitter->IsActiveAndEnabled()) c.fitter = parts.fitter;
    if (parts.layoutGroup && parts.layoutGroup->IsActiveAndEnabled()) c.group = parts.layoutGroup;
    if (c.fitter || c.group) out.push_back(c);
    for (Transform* child : rt.GetTransform().Children())
        if (auto* crt = child->Object().GetComponent<RectTransform>()) Collect(*crt, out);
}

}  // namespace

void RunLayoutPass(RectTransform& root) {
    std::vector<Controllers> list;  // pre-order: parents before children
    Collect(root, list);
    for (int axis = 0; axis < 2; ++axis) {
        // The reverse of parents first meets children before their parents, so a nested group's
        // totals are ready when the outer group reads them.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->group) it->group->CalculateLayoutInput(axis);
        // Parents go first, so a group shares out a size already settled above it. The fitter
        // precedes the group on the same object because it may change the size the group divides;
        // on a child it runs after the parent's placement, so the fitted size stands.
        for (const Controllers& c : list) {
            if (c.fitter) c.fitter->SetLayout(axis);
            if (c.group) c.group->SetLayout(axis);
        }
    }
}

}  // namespace Oradun::Engine
