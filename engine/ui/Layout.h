#pragma once
// Automatic layout: layout groups place their children in a row or a
// column, a content size fitter sizes its own node, a layout element
// overrides what a node asks for. The UI system runs every canvas's layout
// each frame before its rect pass, in a fixed order: the groups' wishes
// bottom up (children first), then the sizes top down (a node's fitter,
// then its group, before its children), horizontally first, then
// vertically (a text's height depends on the width it was given). Enabling
// or disabling any of them, or a child, shows in the next pass.
#include <cstdint>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTypes.h"

namespace Oradun::Engine {

// Inner margins of a layout group. [Units: canvas units]
struct RectOffset {
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
};

// Overrides the layout sizes of its node (negative: no say) with priority
// 1, over the graphics' own (priority 0); ignoreLayout takes the node out of
// its parent's group.
class LayoutElement : public Component, public ILayoutElement {
public:
    LayoutElement() : Component(0, kPassNone) {}
    bool ignoreLayout = false;
    float m_minWidth = -1.0f, m_minHeight = -1.0f;
    float m_preferredWidth = -1.0f, m_preferredHeight = -1.0f;
    float m_flexibleWidth = -1.0f, m_flexibleHeight = -1.0f;
    int m_layoutPriority = 1;

    float minWidth() override { return m_minWidth; }
    float preferredWidth() override { return m_preferredWidth; }
    float flexibleWidth() override { return m_flexibleWidth; }
    float minHeight() override { return m_minHeight; }
    float preferredHeight() override { return m_preferredHeight; }
    float flexibleHeight() override { return m_flexibleHeight; }
    int layoutPriority() override { return m_layoutPriority; }
};

// The winning layout values of a node (the components' say combined as
// ILayoutElement describes). axis 0 horizontal, 1 vertical.
namespace LayoutUtility {
float GetMinSize(RectTransform& rect, int axis);
// At least the min size.
float GetPreferredSize(RectTransform& rect, int axis);
float GetFlexibleSize(RectTransform& rect, int axis);
}  // namespace LayoutUtility

// The base of the groups: padding, child alignment, the children it lays
// out (active, with a rect, not ignoring layout) and the totals it asks
// of its own parent.
class LayoutGroup : public Component, public ILayoutElement {
public:
    LayoutGroup() : Component(0, kPassNone) {}
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    float minWidth() override { return m_totalMin[0]; }
    float preferredWidth() override { return m_totalPreferred[0]; }
    float flexibleWidth() override { return m_totalFlexible[0]; }
    float minHeight() override { return m_totalMin[1]; }
    float preferredHeight() override { return m_totalPreferred[1]; }
    float flexibleHeight() override { return m_totalFlexible[1]; }

    // One axis of the pass (the UI system runs them); the horizontal input
    // collects the children.
    virtual void CalculateLayoutInput(int axis) = 0;
    virtual void SetLayout(int axis) = 0;

protected:
    void OnEnable() override;
    void OnDisable() override;
    RectTransform* OwnRect() const;
    void CollectChildren();
    // 0 start, 0.5 centre, 1 end of the axis (vertical runs top down).
    float AlignmentOnAxis(int axis) const;
    // Where content of that size starts, padding and alignment taken in.
    float StartOffset(int axis, float requiredSpaceWithoutPadding) const;
    void SetTotals(float min, float preferred, float flexible, int axis);
    static void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size);
    static void SetChildAlongAxis(RectTransform& child, int axis, float pos);

    std::vector<RectTransform*> m_children;
    float m_totalMin[2] = {0, 0}, m_totalPreferred[2] = {0, 0}, m_totalFlexible[2] = {0, 0};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;
    // Whether the group sets its children's size (from their layout
    // values) or leaves it, and whether the children share the spare room.
    bool childControlWidth = true, childControlHeight = true;
    bool childForceExpandWidth = true, childForceExpandHeight = true;

protected:
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void ChildSizes(RectTransform& child, int axis, bool control, bool expand, float& min, float& preferred,
                    float& flexible) const;
};

// Children left to right.
class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInput(int axis) override { CalcAlongAxis(axis, false); }
    void SetLayout(int axis) override { SetChildrenAlongAxis(axis, false); }
};

// Children top to bottom.
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInput(int axis) override { CalcAlongAxis(axis, true); }
    void SetLayout(int axis) override { SetChildrenAlongAxis(axis, true); }
};

// Sizes its own node along each axis to its min or preferred layout size
// (a group's totals, a text's size), keeping its anchors.
class ContentSizeFitter : public Component {
public:
    enum class FitMode : int32_t { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    ContentSizeFitter() : Component(0, kPassNone) {}
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayout(int axis);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// The layout pass of one tree (the UI system runs it on each canvas).
void RunLayoutPass(RectTransform& root);

}  // namespace Oradun::Engine
