/*
 * Renders the showcase scene and its UI without a window, into an offscreen target, and saves that
 * target as a picture on request. Start makes the device and target before the scene and UI,
 * because both are built to draw into that target. Frames are run by the caller through the
 * engine, which must outlive this object.
 */
#include "roboclient/HeadlessScreenshot.h"

#include "engine/core/EngineContext.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/RenderScene.h"
#include "roboclient/ShowcaseScene.h"
#include "roboclient/ShowcaseUi.h"

namespace Roboclient {

using namespace Oradun::Engine;
using namespace Oradun::Engine::Render;

struct HeadlessScreenshot::State {
    EngineContext* engine = nullptr;
    std::unique_ptr<RenderDevice> device;
    TargetId target = 0;
    std::unique_ptr<ShowcaseUi> ui;  // ends before the device

    // Only the UI and the scene's pointer need handling by hand; the device is freed after this
    // body, when nothing refers to it any more.
    ~State() {
        ui.reset();
        if (device) RenderScene::Of(*engine).SetDevice(nullptr);
    }
};

HeadlessScreenshot::HeadlessScreenshot(std::unique_ptr<State> state) : state_(std::move(state)) {}

HeadlessScreenshot::~HeadlessScreenshot() = default;

std::unique_ptr<HeadlessScreenshot> HeadlessScreenshot::Start(EngineContext& engine,
                                                              const std::filesystem::path& contentDir,
                                                              int width, int height, std::string& error) {
    auto device = CreateHeadlessGlDevice(ShaderDialect::Gl33, error);
    if (!device) return nullptr;
    auto state = std::make_unique<State>();
    state->engine = &engine;
    state->device = std::move(device);
    state->target =
        state->device->CreateTarget({width, height, TextureFormat::RGBA8, TextureFormat::Depth24});
    RenderScene::Of(engine).SetDevice(state->device.get());
    BuildShowcaseScene(engine, contentDir, state->target);
    state->ui = ShowcaseUi::Build(engine, contentDir, state->target, width, height);
    return std::unique_ptr<HeadlessScreenshot>(new HeadlessScreenshot(std::move(state)));
}

// Draws nothing itself: the file gets what the last frame left in the target, so run at least one
// frame first.
bool HeadlessScreenshot::Write(const std::string& path, std::string& error) {
    return SaveScreenshot(*state_->device, state_->target, path, error);
}

}  // namespace Roboclient
