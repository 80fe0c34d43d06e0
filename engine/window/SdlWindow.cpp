/*
 * Opens an SDL window with an OpenGL context and turns SDL's event queue into WindowEvents. Open
 * loads the video subsystem and GL library once, sets the context attributes, then creates window
 * and context and caches the first metrics. PollEvent drains the queue until an event has a
 * meaning here, and renews the cached metrics when the size changes. Metrics only returns that
 * cache, so a new size shows up once its event has been polled.
 */
#include "engine/window/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace Oradun::Engine {

namespace {

// SDL's video and GL library: loaded once for the process, never unloaded
// (see the header). Main thread only, as SDL's video is.
bool LoadVideoOnce(EGlApi api, std::string* error) {
    // Set only after both steps below succeed, so a failed Open can be tried again from the start.
    static bool loaded = false;
    if (loaded) return true;
    // Signals stay the application's; a touch makes no mouse events and the
    // mouse no touches, so each arrives once.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL_GetError holds the reason only until a later SDL call replaces it, so it is copied into
    // the message at once.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("no video device: ") + SDL_GetError();
        return false;
    }
    // The GL attributes pick the library (X11 takes EGL for GLES), so they
    // are set before it loads.
    const bool es = api == EGlApi::OpenGLES30;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        if (error) *error = std::string("no OpenGL library: ") + SDL_GetError();
        // Undoes the SDL_InitSubSystem above, which SDL counts: a later try initialises again and
        // must not leave an extra count behind.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);  // nothing of EGL was made yet
        return false;
    }
    loaded = true;
    return true;
}

// Gathers the sizes in points and in pixels. A window of 1280 points on a screen with two pixels
// per point has a drawable 2560 wide, and the input mapping uses that ratio to scale the mouse.
WindowMetrics ReadMetrics(SDL_Window* window) {
    WindowMetrics m;
    SDL_GetWindowSize(window, &m.windowWidth, &m.windowHeight);
    SDL_GL_GetDrawableSize(window, &m.drawableWidth, &m.drawableHeight);
    float ddpi = 0.0f;
    const int display = SDL_GetWindowDisplayIndex(window);
    // The dpi stays 0, meaning unknown, when the window has no display index, the query fails or
    // the driver reports nothing positive.
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0.0f) m.dpi = ddpi;
    return m;
}

}  // namespace

// Holds the SDL handles out of the header. It has no destructor of its own: SdlWindow's destructor
// releases them, so an Impl that owns a window must sit inside an SdlWindow.
struct SdlWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // SDL's number for this window, compared in PollEvent because the event queue is shared by the
    // whole process.
    Uint32 id = 0;
    WindowMetrics metrics;
};

SdlWindow::SdlWindow(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

SdlWindow::~SdlWindow() {
    // The context goes before the window it was made for. Either may be null when Open gave up
    // halfway.
    if (m_impl->context) SDL_GL_DeleteContext(m_impl->context);
    if (m_impl->window) SDL_DestroyWindow(m_impl->window);
}

std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& options, std::string* error) {
    if (!LoadVideoOnce(options.api, error)) return nullptr;
    const bool es = options.api == EGlApi::OpenGLES30;
    // Attributes are global to SDL and last from one window to the next, so they return to the
    // defaults first. That also wipes the profile set by LoadVideoOnce, which is why it is set
    // again here.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    // Attributes count only when set before the window and context are created. The version comes
    // to 3.3 for the core profile and 3.0 for ES.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    // Sizes out of range are pulled in rather than refused: a width of 0 becomes 1 and 20000
    // becomes 16384.
    const int w = std::clamp(options.width, 1, 16384), h = std::clamp(options.height, 1, 16384);

    auto impl = std::make_unique<Impl>();
    impl->window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!impl->window) {
        if (error) *error = std::string("no window: ") + SDL_GetError();
        return nullptr;
    }
    // From here the SdlWindow owns the handles, so each failure return below destroys the window,
    // and the context if there is one, through its destructor.
    std::unique_ptr<SdlWindow> made(new SdlWindow(std::move(impl)));
    Impl& m = *made->m_impl;
    m.id = SDL_GetWindowID(m.window);
    m.context = SDL_GL_CreateContext(m.window);
    if (!m.context) {
        if (error)
            *error = std::string(es ? "no OpenGL ES 3.0 context: " : "no OpenGL 3.3 core context: ") +
                     SDL_GetError();
        return nullptr;
    }
    // A context that cannot be made current counts as a failed Open, so a caller that gets a
    // window can issue GL calls on this thread straight away.
    if (SDL_GL_MakeCurrent(m.window, m.context) != 0) {
        if (error) *error = std::string("the OpenGL context cannot be made current: ") + SDL_GetError();
        return nullptr;
    }
    // Vsync is a wish: a driver without it (offscreen) still draws.
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    // Fills the cache before the first event, so Metrics is right even if no resize ever arrives.
    m.metrics = ReadMetrics(m.window);
    return made;
}

bool SdlWindow::MakeCurrent() {
    return SDL_GL_MakeCurrent(m_impl->window, m_impl->context) == 0;
}

std::string SdlWindow::VideoDriver() const {
    const char* name = SDL_GetCurrentVideoDriver();
    // SDL gives null when no video driver is initialised, and a std::string must not be built from
    // null.
    return name ? name : "";
}

void SdlWindow::Present() {
    SDL_GL_SwapWindow(m_impl->window);
}

WindowMetrics SdlWindow::Metrics() const {
    return m_impl->metrics;
}

// Returns at the first event that maps to a kind. A case that breaks instead leaves only the
// switch, and the loop fetches the next event; false means the queue is empty.
bool SdlWindow::PollEvent(WindowEvent& out) {
    using K = EWindowEventKind;
    SDL_Event e;
    // Events of no meaning here are skipped in the same call.
    while (SDL_PollEvent(&e)) {
        // Clears what a skipped event or the caller left in out, so each event carries only the
        // fields its case sets.
        out = WindowEvent{};
        switch (e.type) {
            case SDL_QUIT:
                out.kind = K::Quit;
                return true;
            case SDL_WINDOWEVENT:
                // Window events of other windows in the process are skipped, so closing one of
                // those does not report a close here.
                if (e.window.windowID != m_impl->id) break;
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    out.kind = K::Close;
                    return true;
                }
                // This event covers sizes set by the program as well as by the user. The cache is
                // renewed before returning, so Metrics and the event agree.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    m_impl->metrics = ReadMetrics(m_impl->window);
                    out.kind = K::Resized;
                    out.metrics = m_impl->metrics;
                    return true;
                }
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                    e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    out.kind = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? K::FocusGained : K::FocusLost;
                    return true;
                }
                break;
            case SDL_MOUSEMOTION:
                out.kind = K::MouseMotion;
                out.x = float(e.motion.x);
                out.y = float(e.motion.y);
                // SDL marks a mouse event made from a touch with this device id. The flag lets the
                // input mapping drop it even where the hints above did not stop it.
                out.synthetic = e.motion.which == SDL_TOUCH_MOUSEID;
                return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                out.kind = e.type == SDL_MOUSEBUTTONDOWN ? K::MouseButtonDown : K::MouseButtonUp;
                out.x = float(e.button.x);
                out.y = float(e.button.y);
                out.button = e.button.button;
                out.synthetic = e.button.which == SDL_TOUCH_MOUSEID;
                return true;
            case SDL_MOUSEWHEEL:
                out.kind = K::MouseWheel;
                // The precise values keep fractions of a notch, which touchpads and fine wheels
                // send.
                out.wheelX = e.wheel.preciseX;
                out.wheelY = e.wheel.preciseY;
                out.flipped = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED;
                out.synthetic = e.wheel.which == SDL_TOUCH_MOUSEID;
                return true;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                out.kind = e.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp;
                out.scancode = int(e.key.keysym.scancode);
                out.repeat = e.key.repeat != 0;
                return true;
            case SDL_TEXTINPUT:
                out.kind = K::Text;
                // SDL's text is a fixed array, so the length is bounded by its size as well as by
                // the terminator.
                out.text.assign(e.text.text, strnlen(e.text.text, sizeof e.text.text));
                return true;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                out.kind = e.type == SDL_FINGERDOWN ? K::FingerDown
                           : e.type == SDL_FINGERUP ? K::FingerUp
                                                    : K::FingerMotion;
                // SDL gives finger positions as fractions of the window, unlike the mouse's
                // points, and they pass through unscaled.
                out.x = e.tfinger.x;
                out.y = e.tfinger.y;
                out.touchId = int64_t(e.tfinger.touchId);
                out.fingerId = int64_t(e.tfinger.fingerId);
                out.synthetic = e.tfinger.touchId == SDL_MOUSE_TOUCHID;
                return true;
            default:
                break;
        }
    }
    return false;
}

}  // namespace Oradun::Engine
