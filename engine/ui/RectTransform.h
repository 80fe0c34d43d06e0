#pragma once
// The rectangle of a UI node, placed in its parent's rectangle by anchors
// and a pivot. With parent rectangle P (in the parent's pivot space):
//   anchor area  A = [P.min + anchorMin * P.size, P.min + anchorMax * P.size]
//   size         = A.size + sizeDelta
//   pivot point  = A.min + A.size * pivot + anchoredPosition  (the object's
//                  local position, written by the layout)
//   rect         = [-pivot * size, (1 - pivot) * size]  (in the own pivot space)
// offsetMin / offsetMax are the corners' distances from the anchor area's
// corners. A node whose parent has no rect transform (a canvas root) keeps
// its own local position and takes sizeDelta as its size.
//
// Setters lay out the node and its subtree at once; the UI system lays out
// every canvas again each frame (reparenting and sibling moves show there).
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Matrix4x4.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectHandle.h"
#include "engine/ui/UiTypes.h"

namespace Oradun::Engine {

class Canvas;
class CanvasGroup;
class ContentSizeFitter;
class Graphic;
class ILayoutElement;
class LayoutElement;
class LayoutGroup;
class RectMask2D;
class Selectable;

// Told when the set or order of an object's children changed (seen by the
// UI system's layout pass); components on that object implement it.
class ITransformChildrenChanged {
public:
    virtual ~ITransformChildrenChanged() = default;
    virtual void OnTransformChildrenChanged() = 0;
};

class RectTransform : public Component {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    RectTransform() : Component(0, kPassNone) {}

    Vector2 anchorMin() const { return m_anchorMin; }
    Vector2 anchorMax() const { return m_anchorMax; }
    Vector2 anchoredPosition() const { return m_anchoredPosition; }
    Vector2 sizeDelta() const { return m_sizeDelta; }
    Vector2 pivot() const { return m_pivot; }
    // Non-finite values are refused (kept).
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    void SetAnchoredPosition(Vector2 v);
    void SetSizeDelta(Vector2 v);
    void SetPivot(Vector2 v);

    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    // Sets sizeDelta so that the size along the axis is `size`.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors the node to one edge of its parent along that edge's axis, its
    // near side `inset` from the edge and `size` long (how the layout groups
    // place children). Lays out only when something changed.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // In the node's own pivot space.
    UiRect rect() const { return m_rect; }
    // World corners: bottom left, top left, top right, bottom right.
    std::array<Vector3, 4> GetWorldCorners() const;
    // The axis-aligned bound of the world corners.
    UiRect WorldRect() const;

    // The parent's rect transform, null for a canvas root.
    RectTransform* ParentRect() const;

    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // Lays out this node and its subtree from the parent now.
    void ForceUpdateRectTransforms();

    // Raised with the components' OnTransformChildrenChanged.
    Event<> onChildrenChanged;

    // The layout pass's world matrix (parent's times the local pose).
    const Matrix4x4& CachedWorld() const { return m_world; }

    // What the layout passes read of this object, found by type once and
    // again when the object's components change.
    struct Parts {
        Graphic* graphic = nullptr;
        CanvasGroup* group = nullptr;
        Canvas* canvas = nullptr;
        RectMask2D* mask = nullptr;
        Selectable* selectable = nullptr;
        ContentSizeFitter* fitter = nullptr;
        LayoutGroup* layoutGroup = nullptr;
        LayoutElement* layoutElement = nullptr;
        // Every component that has a say in the layout sizes, with its component.
        std::vector<std::pair<Component*, ILayoutElement*>> layoutElements;
    };
    const Parts& UiParts();

private:
    friend class UiSystem;
    void LayOut();                                   // from the parent's rect
    void LayOutTree();                               // this and the subtree
    void LayOutWorld(const Matrix4x4& parentWorld);  // matrix only
    // Compares the children with the last pass; notifies on a change.
    // Keeps the children's rect transforms at hand too.
    void CheckChildren();

    Vector2 m_anchorMin{0.5f, 0.5f}, m_anchorMax{0.5f, 0.5f};
    Vector2 m_anchoredPosition;
    Vector2 m_sizeDelta{100.0f, 100.0f};
    Vector2 m_pivot{0.5f, 0.5f};
    UiRect m_rect{-50.0f, -50.0f, 100.0f, 100.0f};
    Matrix4x4 m_world = Matrix4x4::Identity();
    std::vector<ObjectHandle> m_children;
    std::vector<RectTransform*> m_childRects;  // null: a child without one
    std::vector<size_t> m_childComponents;     // each child's component count when looked up
    Parts m_parts;
    size_t m_partsComponents = SIZE_MAX;
    bool m_childrenSeen = false;
};

}  // namespace Oradun::Engine
