#pragma once
// A window as the frame driver sees it: events to poll, a picture to
// present. The SDL backend (SdlWindow.h) is the real one; tests fake it.
#include "engine/window/WindowEvent.h"

namespace Oradun::Engine {

class IWindow {
public:
    virtual ~IWindow() = default;
    // The next waiting event into out; false when none is waiting (never blocks).
    virtual bool PollEvent(WindowEvent& out) = 0;
    // Shows the frame drawn into the window's back buffer (a buffer swap).
    virtual void Present() = 0;
    virtual WindowMetrics Metrics() const = 0;
};

}  // namespace Oradun::Engine
