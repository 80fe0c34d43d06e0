/*
 * Renders the main camera off screen at three sizes when Q goes down and writes each picture as a
 * PNG. LateUpdate calls ScreenTake once per size; ScreenTake lends the camera a temporary target,
 * renders, reads the pixels back, and only then asks ScreenShotName for the path. The data folder
 * and an optional hook that runs before the render come from the context's CaptureSetup module. A
 * size that fails with a logged error does not stop the ones after it.
 */
#include "app/capture/ScreenShotMaker.h"

#include <fmt/format.h>

#include <vector>

#include "app/capture/CaptureFiles.h"
#include "app/capture/CaptureSetup.h"
#include "engine/core/EngineContext.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace Oradun::Capture {

namespace ER = Engine::Render;

// The size is part of the name, so pictures of different sizes taken within the same second do not
// overwrite each other. The lable follows the stamp directly, so a caller that wants a separator
// puts it in the lable.
std::string ScreenShotMaker::ScreenShotName(int width, int height, const std::string& lable) const {
    Engine::EngineContext& ctx = GetScene().Context();
    const CaptureSetup& setup = ctx.Module<CaptureSetup>();
    return fmt::format("{0}/screen_{1}x{2}_{3}{4}.png", setup.dataPath.string(), width, height,
                       ScreenshotStamp(ctx.Wall().LocalNow()), lable);
}

// The first camera in the render scene's list with the tag wins.
ER::Camera* ScreenShotMaker::MainCamera() const {
    for (ER::Camera* c : ER::RenderScene::Of(GetScene().Context()).Cameras()) {
        if (c->Object().CompareTag("MainCamera")) return c;
    }
    return nullptr;
}

void ScreenShotMaker::LateUpdate() {
    if (!GetScene().Context().Module<Engine::Input>().GetKeyDown(Engine::KeyCode::Q)) return;
    ScreenTake(resWidth1, resHeight1);
    ScreenTake(resWidth2, resHeight2);
    ScreenTake(resWidth3, resHeight3);
}

bool ScreenShotMaker::ScreenTake(int resWidth, int resHeight) {
    Engine::EngineContext& ctx = GetScene().Context();
    const CaptureSetup& setup = ctx.Module<CaptureSetup>();
    ER::Camera* camera = MainCamera();
    if (!camera) {
        ctx.Log().LogError("Screenshot: no main camera");
        return false;
    }
    if (setup.makeActiveCamera) setup.makeActiveCamera(*camera);
    ER::RenderScene& rs = ER::RenderScene::Of(ctx);
    ER::RenderDevice* device = rs.Device();
    if (!device || setup.dataPath.empty()) {
        ctx.Log().LogError("Screenshot: no render device or data folder");
        return false;
    }
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    bool read = false;
    try {
        const ER::TargetId target =
            device->CreateTarget({resWidth, resHeight, ER::TextureFormat::RGBA8, ER::TextureFormat::Depth24});
        // The camera's own target and rect stay as they were.
        const ER::TargetId before = camera->targetTexture;
        // The target is swapped for this one render and put back whether it returns or throws. The
        // inner handler also frees the target before rethrowing; a RenderError then ends in the
        // outer handler as a logged false.
        camera->targetTexture = target;
        try {
            camera->Render();
        } catch (...) {
            camera->targetTexture = before;
            device->DestroyTarget(target);
            throw;
        }
        camera->targetTexture = before;
        read = ReadOpaque(*device, target, w, h, rgb);
        device->DestroyTarget(target);
    } catch (const ER::RenderError& e) {
        ctx.Log().LogErrorFormat("Screenshot: {}x{}: {}", resWidth, resHeight, e.what());
        return false;
    }
    if (!read) {
        ctx.Log().LogError("Screenshot: the picture cannot be read");
        return false;
    }
    const std::string path = ScreenShotName(resWidth, resHeight, "");
    std::string error;
    if (!ER::WritePng(path, w, h, rgb, error)) {
        ctx.Log().LogErrorFormat("Screenshot: {}", error);
        return false;
    }
    ctx.Log().LogFormat("Took screenshot to: {0}", path);
    return true;
}

}  // namespace Oradun::Capture
