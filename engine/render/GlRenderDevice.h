#pragma once

#include <memory>
#include <string>

#include "engine/render/RenderDevice.h"

namespace Oradun::Engine::Render {

// The GL device on a headless context of its own: Mesa's surfaceless EGL
// platform, else the EGL device platform. Every target is an off-screen one
// (target 0 has no size). nullptr, with error saying why, when no context
// can be made. The process keeps one EGL display open until it exits (Mesa
// leaks when it is terminated); each device owns its context.
std::unique_ptr<RenderDevice> CreateHeadlessGlDevice(ShaderDialect dialect, std::string& error);

// The GL device on the context current on this thread when called (a
// window's, made by whoever owns the window). That context must stay current
// while the device is used and outlive it; target 0 is its framebuffer, of
// the size given (SetDefaultFramebufferSize when the window resizes). Throws
// RenderError when no context is current or it is older than the dialect.
std::unique_ptr<RenderDevice> CreateGlDeviceOnCurrentContext(ShaderDialect dialect, int width, int height);

}  // namespace Oradun::Engine::Render
