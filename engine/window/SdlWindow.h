#pragma once
// The real window: SDL2 with an OpenGL context (3.3 core, or ES 3.0 when
// asked) made current on the calling thread, so GL calls through libepoxy
// reach it. No SDL type appears here.
//
// SDL's video subsystem and its GL library are process-wide by SDL's own
// design. The first window loads them and nothing unloads them before the
// process ends: unloading terminates the EGL display, and Mesa leaks at
// terminate (LeakSanitizer reports it). Closing a window frees the window
// and its context only. The first window's choice of GL or GLES also picks
// the GL library for later windows of the process.
#include <memory>
#include <string>

#include "engine/window/IWindow.h"

namespace Oradun::Engine {

#define RC_GL_API_LIST(X) X(OpenGL33Core, 0) X(OpenGLES30, 1)
RC_ENUM(EGlApi, int32_t, RC_GL_API_LIST)

// What the command line asks of the window (--width, --height, --fullscreen).
struct WindowOptions {
    std::string title = "roboclient";
    // The size in points; the drawable may be larger on high-DPI screens.
    // [Units: points, Limit: 1..16384]
    int width = 1280;
    int height = 720;
    bool fullscreen = false;  // the desktop's resolution, no mode change
    bool resizable = true;
    bool highDpi = true;  // a drawable in the screen's own pixels
    bool vsync = true;
    bool hidden = false;
    EGlApi api = EGlApi::OpenGL33Core;
};

class SdlWindow final : public IWindow {
public:
    // The window with its context current, or null with the reason in
    // *error (no video device, no such GL version, ...).
    static std::unique_ptr<SdlWindow> Open(const WindowOptions& options, std::string* error);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool PollEvent(WindowEvent& out) override;
    void Present() override;
    WindowMetrics Metrics() const override;

    // Makes the window's context current on this thread again.
    bool MakeCurrent();
    // SDL's video driver ("x11", "wayland", "offscreen").
    std::string VideoDriver() const;

private:
    struct Impl;
    explicit SdlWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Oradun::Engine
