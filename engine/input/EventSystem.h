#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/PointerEventData.h"

namespace Oradun::Engine {

// A screen rectangle a handler answers for. [Units: px, origin bottom left]
struct ScreenRect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

// Turns a frame's touches and mouse into pointer events on the topmost
// handler under each pointer: enter and exit as the pointer crosses
// handlers, down and up on press and release (both to the pressed handler),
// and a drag that begins once the pointer is pixelDragThreshold from where
// it was pressed, then one drag event per frame that moves it, and its end
// on release. Handlers are held weakly; one that is gone is skipped.
class EventSystem {
public:
    using TargetId = uint32_t;
    using ErrorSink = std::function<void(const std::string& message)>;
    static constexpr size_t kMaxTargets = 4096;

    // Higher sortOrder is on top; equal orders: the later added is on top.
    // Returns 0 when the table is full.
    TargetId AddTarget(std::weak_ptr<PointerHandler> handler, ScreenRect rect, int sortOrder = 0);
    void SetTargetRect(TargetId id, ScreenRect rect);
    void RemoveTarget(TargetId id);

    // [Units: px] [Limit: >= 0]
    int pixelDragThreshold = 10;

    // Dispatches the current frame of `input` (after input.Update).
    void Process(const Input& input);

    // Where a failing handler is reported; without one, the current engine
    // context's log.
    void SetErrorSink(ErrorSink sink) { m_errorSink = std::move(sink); }

private:
    struct Target {
        TargetId id;
        std::weak_ptr<PointerHandler> handler;
        ScreenRect rect;
        int sortOrder;
        uint64_t added;
    };
    struct Pointer {
        int id = 0;
        bool seen = false;  // updated this frame
        Vector2 position;
        Vector2 pressPosition;
        TargetId hover = 0, press = 0;
        bool pressed = false, dragging = false;
    };
    using Hook = void (PointerHandler::*)(const PointerEventData&);

    TargetId Hit(Vector2 p) const;
    void Send(TargetId target, Hook hook, const PointerEventData& e);
    Pointer& PointerFor(int id);
    void Move(Pointer& ptr, Vector2 position, Vector2& delta);
    void Hover(Pointer& ptr, TargetId now, const PointerEventData& e);
    void Press(Pointer& ptr, Vector2 position);
    void Drag(Pointer& ptr, const Vector2& delta);
    void Release(Pointer& ptr);
    PointerEventData Data(const Pointer& ptr, Vector2 delta) const;

    std::vector<Target> m_targets;
    std::vector<Pointer> m_pointers;
    TargetId m_nextId = 1;
    uint64_t m_added = 0;
    ErrorSink m_errorSink;
};

}  // namespace Oradun::Engine
