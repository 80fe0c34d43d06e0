/*
 * Ties an SDL window, a GL device on its context, the showcase scene with its UI, and a frame
 * driver into one object. Open builds them in that order, since each step needs what came before,
 * and each frame then passes a changed window size to the device before the driver runs. The
 * engine is borrowed and must outlive the window object.
 */
#include "roboclient/ClientWindow.h"

#include "engine/core/EngineContext.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/RenderScene.h"
#include "engine/window/SdlWindow.h"
#include "engine/window/WindowFrameDriver.h"
#include "roboclient/ShowcaseScene.h"
#include "roboclient/ShowcaseUi.h"

namespace Roboclient {

using namespace Oradun::Engine;
using namespace Oradun::Engine::Render;

struct ClientWindow::State {
    EngineContext* engine = nullptr;
    // Declared in the order they are made: the device goes before the
    // window's context.
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<WindowFrameDriver> driver;
    std::unique_ptr<ShowcaseUi> ui;  // ends before the device
    WindowMetrics metrics;

    // The driver was built on the window and the UI on the device, so both go first. The scene
    // holds a plain pointer to the device and must let go of it before the device is freed. The
    // window, with the context the device needs, is destroyed after this body as a member. Without
    // a device, Open failed early and there is nothing to detach.
    ~State() {
        driver.reset();
        ui.reset();
        if (device) RenderScene::Of(*engine).SetDevice(nullptr);
        device.reset();
    }
};

ClientWindow::ClientWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defaulted here, where State is complete; the header only declares it, and unique_ptr cannot
// delete an incomplete type.
ClientWindow::~ClientWindow() = default;

std::unique_ptr<ClientWindow> ClientWindow::Open(EngineContext& engine, const WindowOptions& options,
                                                 const std::filesystem::path& contentDir,
                                                 std::string& error) {
    auto state = std::make_unique<State>();
    state->engine = &engine;
    state->window = SdlWindow::Open(options, &error);
    if (!state->window) return nullptr;
    state->metrics = state->window->Metrics();
    try {
        state->device = CreateGlDeviceOnCurrentContext(ShaderDialect::Gl33, state->metrics.drawableWidth,
                                                       state->metrics.drawableHeight);
    } catch (const RenderError& e) {
        error = e.what();
        return nullptr;
    }
    // From here on an exception from building the scene or the UI unwinds State, whose destructor
    // detaches the device again.
    RenderScene::Of(engine).SetDevice(state->device.get());
    BuildShowcaseScene(engine, contentDir, 0);
    state->ui =
        ShowcaseUi::Build(engine, contentDir, 0, state->metrics.drawableWidth, state->metrics.drawableHeight);
    state->driver = std::make_unique<WindowFrameDriver>(engine, *state->window);
    // The constructor is private, so make_unique cannot call it.
    return std::unique_ptr<ClientWindow>(new ClientWindow(std::move(state)));
}

bool ClientWindow::RunFrame() {
    // A resized window gets its framebuffer's size before the frame draws.
    const WindowMetrics now = state_->window->Metrics();
    if (now.drawableWidth != state_->metrics.drawableWidth ||
        now.drawableHeight != state_->metrics.drawableHeight) {
        state_->device->SetDefaultFramebufferSize(now.drawableWidth, now.drawableHeight);
    }
    state_->metrics = now;
    return state_->driver->RunFrame();
}

}  // namespace Roboclient
