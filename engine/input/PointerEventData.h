#pragma once

#include "engine/core/Vector2.h"

namespace Oradun::Engine {

// What a pointer handler is told. [Units: px, origin bottom left]
struct PointerEventData {
    static constexpr int kMousePointerId = -1;

    int pointerId = kMousePointerId;  // the finger id of a touch, -1 for the mouse
    Vector2 position;
    Vector2 delta;  // since the pointer's previous event
    Vector2 pressPosition;
    bool dragging = false;
};

// A UI element's pointer hooks; the event system calls the ones that apply.
// A hook that throws is reported and the dispatch goes on.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEventData& /*eventData*/) {}
    virtual void OnPointerUp(const PointerEventData& /*eventData*/) {}
    virtual void OnPointerEnter(const PointerEventData& /*eventData*/) {}
    virtual void OnPointerExit(const PointerEventData& /*eventData*/) {}
    virtual void OnBeginDrag(const PointerEventData& /*eventData*/) {}
    virtual void OnDrag(const PointerEventData& /*eventData*/) {}
    virtual void OnEndDrag(const PointerEventData& /*eventData*/) {}
};

}  // namespace Oradun::Engine
