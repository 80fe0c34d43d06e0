/*
 * Turns each frame's mouse and touch state into pointer events for registered screen rectangles.
 * Process updates every reported pointer in the order move, hover, press, drag, release, so a
 * handler gets enter before down. Hit picks the target under a point, and Send delivers to it by
 * id, with 0 meaning no target. A press binds the pointer to its target: drag and up events go
 * there even when the pointer has left the rectangle.
 */
#include "engine/input/EventSystem.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "engine/core/EngineContext.h"

namespace Oradun::Engine {

EventSystem::TargetId EventSystem::AddTarget(std::weak_ptr<PointerHandler> handler, ScreenRect rect,
                                             int sortOrder) {
    // Expired handlers are dropped first so they don't use up the limit; a return of 0 means the
    // target was not added.
    std::erase_if(m_targets, [](const Target& t) { return t.handler.expired(); });
    if (m_targets.size() >= kMaxTargets) return 0;
    TargetId id = m_nextId++;
    m_targets.push_back({id, std::move(handler), rect, sortOrder, m_added++});
    return id;
}

void EventSystem::SetTargetRect(TargetId id, ScreenRect rect) {
    for (auto& t : m_targets)
        if (t.id == id) t.rect = rect;
}

void EventSystem::RemoveTarget(TargetId id) {
    std::erase_if(m_targets, [&](const Target& t) { return t.id == id; });
}

EventSystem::TargetId EventSystem::Hit(Vector2 p) const {
    const Target* best = nullptr;
    for (const auto& t : m_targets) {
        if (t.handler.expired() || !t.rect.Contains(p)) continue;
        // The higher sortOrder wins, and among equals the one added last, so later targets lie on
        // top.
        if (!best || t.sortOrder > best->sortOrder ||
            (t.sortOrder == best->sortOrder && t.added > best->added))
            best = &t;
    }
    return best ? best->id : 0;
}

void EventSystem::Send(TargetId target, Hook hook, const PointerEventData& e) {
    if (target == 0) return;
    std::shared_ptr<PointerHandler> h;
    // Takes a shared_ptr so the handler outlives its own call, and calls it only after the loop,
    // so a handler may add or remove targets.
    for (const auto& t : m_targets)
        if (t.id == target) h = t.handler.lock();
    if (!h) return;
    // A std::exception from one handler is reported and goes no further, so the remaining events
    // of the frame are still sent.
    try {
        ((*h).*hook)(e);
    } catch (const std::exception& ex) {
        if (m_errorSink)
            m_errorSink(ex.what());
        else if (EngineContext* ctx = EngineContext::TryCurrent())
            ctx->Log().LogException(ex, "pointer event handler");
        else
            std::fprintf(stderr, "pointer event handler: %s\n", ex.what());
    }
}

PointerEventData EventSystem::Data(const Pointer& ptr, Vector2 delta) const {
    PointerEventData e;
    e.pointerId = ptr.id;
    e.position = ptr.position;
    e.delta = delta;
    e.pressPosition = ptr.pressPosition;
    e.dragging = ptr.dragging;
    return e;
}

EventSystem::Pointer& EventSystem::PointerFor(int id) {
    for (auto& p : m_pointers)
        if (p.id == id) return p;
    m_pointers.push_back({});
    m_pointers.back().id = id;
    return m_pointers.back();
}

void EventSystem::Move(Pointer& ptr, Vector2 position, Vector2& delta) {
    // A pointer seen for the first time has no earlier position, so its delta is zero rather than
    // a jump from the origin.
    delta = ptr.seen ? position - ptr.position : Vector2{};
    ptr.position = position;
    ptr.seen = true;
}

void EventSystem::Hover(Pointer& ptr, TargetId now, const PointerEventData& e) {
    if (now == ptr.hover) return;
    TargetId old = ptr.hover;
    // Stored before the events go out, so the pointer already has its new hover target when the
    // handlers run.
    ptr.hover = now;
    Send(old, &PointerHandler::OnPointerExit, e);
    Send(now, &PointerHandler::OnPointerEnter, e);
}

void EventSystem::Press(Pointer& ptr, Vector2 position) {
    ptr.pressed = true;
    ptr.dragging = false;
    ptr.pressPosition = position;
    ptr.press = Hit(position);
    Send(ptr.press, &PointerHandler::OnPointerDown, Data(ptr, {}));
}

void EventSystem::Drag(Pointer& ptr, const Vector2& delta) {
    if (!ptr.pressed || ptr.press == 0) return;
    const float t = static_cast<float>(std::max(0, pixelDragThreshold));
    // Distance is measured from the press point, not per frame, so slow movement adds up. With a
    // threshold of 10, an offset of (6, 8) gives 100 >= 100 and starts the drag; OnDrag can follow
    // in the same frame.
    if (!ptr.dragging && (ptr.position - ptr.pressPosition).SqrMagnitude() >= t * t) {
        ptr.dragging = true;
        Send(ptr.press, &PointerHandler::OnBeginDrag, Data(ptr, delta));
    }
    if (ptr.dragging && delta.SqrMagnitude() > 0.0f)
        Send(ptr.press, &PointerHandler::OnDrag, Data(ptr, delta));
}

void EventSystem::Release(Pointer& ptr) {
    if (!ptr.pressed) return;
    // Taken before the flags are reset, so OnPointerUp and OnEndDrag both still see dragging as it
    // was.
    PointerEventData e = Data(ptr, {});
    Send(ptr.press, &PointerHandler::OnPointerUp, e);
    if (ptr.dragging) Send(ptr.press, &PointerHandler::OnEndDrag, e);
    ptr.pressed = ptr.dragging = false;
    ptr.press = 0;
}

void EventSystem::Process(const Input& input) {
    std::erase_if(m_targets, [](const Target& t) { return t.handler.expired(); });
    std::vector<int> live;
    if (input.mousePresent()) {
        Pointer& m = PointerFor(PointerEventData::kMousePointerId);
        Vector2 delta;
        Move(m, input.mousePosition(), delta);
        live.push_back(m.id);
        Hover(m, Hit(m.position), Data(m, delta));
        if (input.GetMouseButtonDown(0) && !m.pressed) Press(m, m.position);
        Drag(m, delta);
        // Tests the held state rather than a release event, so a click that began and ended within
        // one frame is also released.
        if (!input.GetMouseButton(0)) Release(m);
    }
    for (const Touch& t : input.touches()) {
        if (t.fingerId == PointerEventData::kMousePointerId) continue;  // that id is the mouse's
        Pointer& p = PointerFor(t.fingerId);
        Vector2 delta;
        Move(p, t.position, delta);
        Hover(p, Hit(p.position), Data(p, delta));
        if (!p.pressed) Press(p, p.position);  // also a touch that began and ended within a frame
        Drag(p, delta);
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            Release(p);
            // Target 0 sends the exit for whatever was hovered and no enter.
            Hover(p, 0, Data(p, {}));
            continue;  // forgotten below
        }
        live.push_back(p.id);
    }
    // Pointers no longer reported (a touch gone, the mouse unplugged) end what they held.
    for (auto& p : m_pointers)
        if (std::find(live.begin(), live.end(), p.id) == live.end()) {
            // Has no effect for touches that ended above: they are no longer pressed and hover
            // nothing, so no event is sent twice.
            Release(p);
            Hover(p, 0, Data(p, {}));
        }
    std::erase_if(m_pointers,
                  [&](const Pointer& p) { return std::find(live.begin(), live.end(), p.id) == live.end(); });
}

}  // namespace Oradun::Engine
