/*
 * Creates an OpenGL or OpenGL ES context that needs no window or surface, and makes it current on
 * the calling thread. The first Create opens the display shared by the whole process, trying the
 * surfaceless platform and then EGL devices; later calls reuse that result, a failure included. On
 * top of it Create checks extensions, binds the API, picks a config if one is required, and hands
 * the new context to an object that owns it. Afterwards EnsureCurrent lets several contexts share
 * one thread by switching only when another is current.
 */
#include "engine/render/EglHeadlessContext.h"

#include <epoxy/egl.h>

#include <mutex>
#include <vector>

namespace Oradun::Engine::Render {

namespace {

// The outcome of opening: either display and platform are set, or display is EGL_NO_DISPLAY and
// error says why.
struct ProcessDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string platform;
    std::string error;
};

// Folds a failed eglInitialize into EGL_NO_DISPLAY, so OpenDisplay has one value to test for both
// ways a platform can fail.
EGLDisplay InitializeDisplay(EGLDisplay display) {
    if (display == EGL_NO_DISPLAY) {
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0;
    EGLint minor = 0;
    return eglInitialize(display, &major, &minor) ? display : EGL_NO_DISPLAY;
}

ProcessDisplay OpenDisplay() {
    ProcessDisplay out;
    // Client extensions are queried on EGL_NO_DISPLAY because no display exists yet.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base")) {
        out.error = "EGL has no platform displays (EGL_EXT_platform_base)";
        return out;
    }
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        out.display = InitializeDisplay(
            eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
        if (out.display != EGL_NO_DISPLAY) {
            out.platform = "surfaceless";
            return out;
        }
    }
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_device_enumeration") ||
        epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_device_base")) {
        EGLint count = 0;
        std::vector<EGLDeviceEXT> devices(16);
        if (eglQueryDevicesEXT(static_cast<EGLint>(devices.size()), devices.data(), &count) && count > 0) {
            devices.resize(static_cast<size_t>(count));
            // Mesa's software device first: it needs no render node.
            for (int pass = 0; pass < 2 && out.display == EGL_NO_DISPLAY; ++pass) {
                for (EGLDeviceEXT d : devices) {
                    const char* ext = eglQueryDeviceStringEXT(d, EGL_EXTENSIONS);
                    bool software =
                        ext && std::string(ext).find("EGL_MESA_device_software") != std::string::npos;
                    // Pass 0 skips hardware devices; pass 1 goes through the whole list in the
                    // order EGL gave it.
                    if (pass == 0 && !software) {
                        continue;
                    }
                    out.display =
                        InitializeDisplay(eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, d, nullptr));
                    if (out.display != EGL_NO_DISPLAY) {
                        out.platform = software ? "device (software)" : "device";
                        break;
                    }
                }
            }
        }
    }
    if (out.display == EGL_NO_DISPLAY) {
        out.error = "no EGL display on the surfaceless or the device platform";
    }
    return out;
}

// One display for the whole process, never terminated: Mesa's EGL leaks at
// eglTerminate (LeakSanitizer reports it) and gains nothing from reopening.
const ProcessDisplay& SharedDisplay() {
    // call_once makes concurrent first callers wait for one OpenDisplay; the result is then read
    // without a lock.
    static std::once_flag once;
    static ProcessDisplay display;
    std::call_once(once, [] { display = OpenDisplay(); });
    return display;
}

}  // namespace

std::unique_ptr<EglHeadlessContext> EglHeadlessContext::Create(ShaderDialect dialect, std::string& error) {
    const ProcessDisplay& shared = SharedDisplay();
    if (shared.display == EGL_NO_DISPLAY) {
        error = shared.error;
        return nullptr;
    }
    EGLDisplay display = shared.display;
    if (!epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context")) {
        error = "EGL display without EGL_KHR_surfaceless_context";
        return nullptr;
    }
    bool es = dialect == ShaderDialect::Es30;
    // The bound API is per-thread EGL state that eglCreateContext reads, so this has to precede
    // it.
    if (!eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
        error = es ? "EGL cannot bind OpenGL ES" : "EGL cannot bind OpenGL";
        return nullptr;
    }
    EGLConfig config = EGL_NO_CONFIG_KHR;
    // A config is chosen only where EGL insists on one; otherwise EGL_NO_CONFIG_KHR goes to
    // eglCreateContext.
    if (!epoxy_has_egl_extension(display, "EGL_KHR_no_config_context")) {
        const EGLint want[] = {EGL_RENDERABLE_TYPE, es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT, EGL_NONE};
        EGLint n = 0;
        if (!eglChooseConfig(display, want, &config, 1, &n) || n < 1) {
            error = "EGL has neither config-less contexts nor a matching config";
            return nullptr;
        }
    }
    // ES asks for 3.0, desktop for 3.3 core; the list must end with EGL_NONE.
    std::vector<EGLint> attribs{EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, es ? 0 : 3};
    if (!es) {
        attribs.insert(attribs.end(), {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT});
    }
    attribs.push_back(EGL_NONE);
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attribs.data());
    if (context == EGL_NO_CONTEXT) {
        error =
            std::string("EGL cannot create an ") + (es ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + " context";
        return nullptr;
    }
    std::unique_ptr<EglHeadlessContext> out(new EglHeadlessContext);
    // The object owns the context from here, so a failed MakeCurrent below destroys it through the
    // destructor.
    out->display_ = display;
    out->context_ = context;
    out->platform_ = shared.platform;
    if (!out->MakeCurrent()) {
        error = "EGL cannot make the context current";
        return nullptr;
    }
    return out;
}

bool EglHeadlessContext::MakeCurrent() {
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

void EglHeadlessContext::EnsureCurrent() {
    if (eglGetCurrentContext() != context_ && !MakeCurrent()) {
        throw RenderError("EGL cannot make the device's context current");
    }
}

EglHeadlessContext::~EglHeadlessContext() {
    // EGL defers destroying a context that is still current, so it is released first. The shared
    // display stays open for the others.
    if (eglGetCurrentContext() == context_) {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display_, context_);
}

}  // namespace Oradun::Engine::Render
