#pragma once
// A scroll view: its content (a child of the viewport) moves under the
// viewport (the ScrollRect's own rect when none is set), clipped by a
// RectMask2D on the viewport (added when missing). Dragging moves the
// content with the pointer; past the edges Elastic stretches like rubber
// and springs back (a critically damped spring of `elasticity` seconds),
// Clamped stops at the edges, Unrestricted does neither. Released, the
// content keeps its velocity with inertia (times decelerationRate each
// second). The normalised position is 0..1 per axis, origin bottom left:
// (0, 0) shows the content's bottom-left corner, (0, 1) its top left.
// The movement runs in LateUpdate on the game clock's delta time.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectHandle.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTypes.h"

namespace Oradun::Engine {

class RectTransform;

class ScrollRect : public Component, public UiPointerHandler {
public:
    enum class MovementType : int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    ScrollRect() : Component(0, kPassLateUpdate) {}

    RectTransform* content() const;
    void SetContent(RectTransform* content);
    // The clipping area; null: the ScrollRect's own rect.
    RectTransform* viewport() const;
    void SetViewport(RectTransform* viewport);

    bool horizontal = true, vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;  // [Units: s] the spring's smooth time
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second [Limit: 0..1]

    Vector2 velocity() const { return m_velocity; }
    void SetVelocity(Vector2 v) { m_velocity = v; }
    void StopMovement() { m_velocity = {}; }
    bool isDragging() const { return m_dragging; }

    Vector2 normalizedPosition() { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void SetNormalizedPosition(Vector2 v) {
        SetNormalizedPosition(v.x, 0);
        SetNormalizedPosition(v.y, 1);
    }
    float horizontalNormalizedPosition() { return NormalizedPosition(0); }
    float verticalNormalizedPosition() { return NormalizedPosition(1); }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

    // Raised with the normalised position when the content or the view moved.
    Event<Vector2> onValueChanged;

    bool TakesDrag() const override { return true; }
    void OnBeginDrag(const PointerEventData& eventData) override;
    void OnDrag(const PointerEventData& eventData) override;
    void OnEndDrag(const PointerEventData& eventData) override;

    // The content's and the view's bounds in the viewport's space (the
    // content's grown to the view where smaller, by its pivot).
    struct Bounds {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
        bool operator==(const Bounds&) const = default;
    };
    Bounds ContentBounds() {
        UpdateBounds();
        return m_contentBounds;
    }
    Bounds ViewBounds() {
        UpdateBounds();
        return m_viewBounds;
    }
    // One step of the movement (LateUpdate with the frame's delta). [Units: s]
    void Step(float deltaTime);

    // How far an over-drag of `overStretching` shows in a view of `viewSize`.
    static float RubberDelta(float overStretching, float viewSize);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    RectTransform* ViewRect() const;
    void UpdateBounds();
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 position);
    float NormalizedPosition(int axis);
    void SetNormalizedPosition(float value, int axis);
    void EnsureMask();

    ObjectHandle m_content, m_viewport;
    Vector2 m_velocity;
    bool m_dragging = false;
    Vector2 m_pointerStartLocal, m_contentStartPosition;
    Bounds m_contentBounds, m_viewBounds;
    Bounds m_prevContentBounds, m_prevViewBounds;
    Vector2 m_prevPosition;
    bool m_havePrev = false;
};

// Keeps only the items a long list shows alive: a ScrollRect's content is
// sized to `count` items of `itemSize` apart by `spacing`, items come from
// `makeItem` (once each, reused as the view moves) and get their index
// through `bindItem`. Vertical lists run top down, horizontal left to
// right; an item is anchored to the content's near edge and keeps its
// size across. Runs after the scroll view's movement each frame.
class RecyclingList : public Component {
public:
    // Items shown at once at most, whatever the view and item sizes say.
    static constexpr int kMaxShownItems = 1024;

    RecyclingList() : Component(1, kPassLateUpdate) {}

    bool verticalList = true;
    float itemSize = 40.0f;  // [Units: canvas units] [Limit: > 0]
    float spacing = 0.0f;
    int count() const { return m_count; }
    void SetCount(int count);  // [Limit: >= 0]
    // Makes one item under the content (its rect returned).
    std::function<RectTransform&(RectTransform& content)> makeItem;
    std::function<void(int index, RectTransform& item)> bindItem;

    // The live item showing index; null when it is not shown.
    RectTransform* ItemFor(int index) const;
    // Items made and kept, shown or waiting for reuse.
    int pooledItems() const { return static_cast<int>(m_items.size()); }
    // Lays the items out for the current view now.
    void Refresh();
    // Binds every shown item again (the data changed).
    void RebindAll();

protected:
    void LateUpdate() override { Refresh(); }

private:
    struct Item {
        ObjectHandle object;
        int index = -1;
    };
    ScrollRect* Scroll() const;
    int m_count = 0;
    std::vector<Item> m_items;
};

}  // namespace Oradun::Engine
