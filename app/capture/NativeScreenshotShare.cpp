/*
 * Captures the screen to a PNG and passes it to the share sheet, in two coroutines built on
 * Capture and Share. The button's routine names its file by local time and shares it without a
 * link; the other uses a fixed name, polls for the file and adds the store link. Both wait for the
 * end of the frame before reading the screen, and stop with a logged error when no persistent data
 * folder is set.
 */
#include "app/capture/NativeScreenshotShare.h"

#include <filesystem>
#include <vector>

#include "app/capture/CaptureFiles.h"
#include "app/capture/CaptureSetup.h"
#include "engine/core/EngineContext.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"

namespace Oradun::Capture {

namespace ER = Engine::Render;

void NativeScreenshotShare::OnShareButtonClick() {
    Engine::EngineContext& ctx = GetScene().Context();
    screenshotName = NewGuidText(ctx.Rand()) + ".png";
    shareSubject = kShareSubject;
    // Share sends this member, so it is copied from the setup before the routine starts.
    shareMessage = ctx.Module<CaptureSetup>().shareMessage;
    ctx.Routines().Start(Owner(), ShareRoutine(), "NativeScreenshotShare");
}

void NativeScreenshotShare::StartPostScreenshot() {
    GetScene().Context().Routines().Start(Owner(), PostScreenshot(), "PostScreenshot");
}

// Logs the reason for each failure itself, so a caller needs only the result.
bool NativeScreenshotShare::Capture(const std::string& path) {
    Engine::EngineContext& ctx = GetScene().Context();
    const CaptureSetup& setup = ctx.Module<CaptureSetup>();
    ER::RenderDevice* device = ER::RenderScene::Of(ctx).Device();
    if (!device) {
        ctx.Log().LogError("Screenshot: no render device");
        return false;
    }
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (!ReadOpaque(*device, setup.screen, w, h, rgb)) {
        ctx.Log().LogError("Screenshot: the screen cannot be read");
        return false;
    }
    std::string error;
    if (!ER::WritePng(path, w, h, rgb, error)) {
        ctx.Log().LogErrorFormat("Screenshot: {}", error);
        return false;
    }
    return true;
}

void NativeScreenshotShare::Share(const std::string& path, const std::string& link) {
    Engine::EngineContext& ctx = GetScene().Context();
    const CaptureSetup& setup = ctx.Module<CaptureSetup>();
    if (!setup.shareSheet) {
        ctx.Log().LogWarning("Share: no share sheet on this platform");
        return;
    }
    // Filled by position: message, file, link, subject, MIME type, chooser, chooser title. Several
    // are strings, so reordering the fields of ShareRequest would still compile and mix up the
    // texts.
    ShareRequest request{shareMessage, path, link, kShareSubject, kMimeType, true, kChooserTitle};
    std::string error;
    if (!setup.shareSheet->Share(request, error)) {
        ctx.Log().LogErrorFormat("Share: {}", error);
    }
}

Engine::Routine NativeScreenshotShare::ShareRoutine() {
    co_await Engine::WaitForEndOfFrame{};
    Engine::EngineContext& ctx = GetScene().Context();
    const CaptureSetup& setup = ctx.Module<CaptureSetup>();
    if (setup.persistentDataPath.empty()) {
        ctx.Log().LogError("Screenshot: no persistent data folder");
        co_return;
    }
    // Named by the local clock alone: nothing from outside steers the path.
    const std::filesystem::path path =
        setup.persistentDataPath / (ShareStamp(ctx.Wall().LocalNow()) + ".png");
    // The stamp resolves to one second, so two captures within the same second use the same path.
    // lastFile_ changes only after the PNG was written.
    if (!Capture(path.string())) co_return;
    lastFile_ = path.string();
    Share(lastFile_, {});
}

Engine::Routine NativeScreenshotShare::PostScreenshot() {
    Engine::EngineContext& ctx = GetScene().Context();
    const CaptureSetup& setup = ctx.Module<CaptureSetup>();
    if (setup.persistentDataPath.empty()) {
        ctx.Log().LogError("Screenshot: no persistent data folder");
        co_return;
    }
    const std::filesystem::path path = setup.persistentDataPath / kPostScreenshotName;
    co_await Engine::WaitForEndOfFrame{};
    Capture(path.string());
    // The first check comes right after Capture and later ones 0.1 seconds apart, which limits the
    // wait to about kPostScreenshotPolls tenths of a second.
    for (int i = 0; i < kPostScreenshotPolls; ++i) {
        std::error_code ec;
        // With an error code exists does not throw; a failed query counts as not there yet.
        if (std::filesystem::exists(path, ec)) {
            Share(path.string(), setup.storeLink);
            co_return;
        }
        co_await Engine::WaitForSeconds{0.1f};
    }
    ctx.Log().LogErrorFormat("Screenshot: {} did not appear", kPostScreenshotName);
}

}  // namespace Oradun::Capture
