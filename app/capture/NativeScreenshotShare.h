#pragma once
// The share button's component: the current screen saved as a PNG in the
// persistent data folder (named by the local time to the second) and handed
// to the share sheet with the promotional text.
#include <string>

#include "engine/core/Routine.h"
#include "engine/scene/Component.h"

namespace Oradun::Capture {

class NativeScreenshotShare : public Engine::Component {
public:
    static constexpr const char* kShareSubject = "Tessaron 3D";
    static constexpr const char* kMimeType = "image/png";
    static constexpr const char* kChooserTitle = "Select sharing app";
    static constexpr const char* kPostScreenshotName = "GPScreen.png";
    // PostScreenshot polls for its file every 0.1 s, at most this many times.
    static constexpr int kPostScreenshotPolls = 100;

    NativeScreenshotShare() : Component(0, Engine::kPassNone) {}

    bool isFocus = true;  // tracked, not read
    std::string shareSubject;
    std::string shareMessage;
    bool isProcessing = false;  // not used
    std::string screenshotName;

    // Bound to the button.
    void OnShareButtonClick();
    // Captures "GPScreen.png" and shares it with the store link (nothing
    // starts it).
    void StartPostScreenshot();

    // The file the last share wrote (empty until one did).
    const std::string& LastFile() const { return lastFile_; }

private:
    Engine::Routine ShareRoutine();
    Engine::Routine PostScreenshot();
    bool Capture(const std::string& path);
    void Share(const std::string& path, const std::string& link);

    std::string lastFile_;
};

}  // namespace Oradun::Capture
