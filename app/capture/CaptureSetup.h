#pragma once
// What the capture components of one client work with: the folders they
// write to, the target the frame ends in, the share sheet and the texts.
// A client module (ctx.Module<CaptureSetup>()), filled at start-up.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/RenderTypes.h"

namespace Oradun::Engine::Render {
class Camera;
}

namespace Oradun::Capture {

// What a platform share sheet is handed.
struct ShareRequest {
    std::string message;
    std::filesystem::path file;
    std::string link;  // empty: none
    std::string subject;
    std::string mimeType;
    bool chooser = true;
    std::string chooserTitle;
};

class IShareSheet {
public:
    virtual ~IShareSheet() = default;
    // False (with the reason) when nothing was shared.
    virtual bool Share(const ShareRequest& request, std::string& error) = 0;
};

// The desktop's share sheet: the file is copied into a local folder, with a
// text file of the same name beside it holding the subject, message and
// link. The MIME type and the chooser have no desktop form.
class FolderShareSheet : public IShareSheet {
public:
    explicit FolderShareSheet(std::filesystem::path folder) : folder_(std::move(folder)) {}
    const std::filesystem::path& Folder() const { return folder_; }
    bool Share(const ShareRequest& request, std::string& error) override;
    // The names shared so far, oldest first.
    const std::vector<std::string>& Shared() const { return shared_; }

private:
    std::filesystem::path folder_;
    std::vector<std::string> shared_;
};

struct CaptureSetup {
    // The share button's screenshots (the persistent data folder).
    std::filesystem::path persistentDataPath;
    // The store screenshots (the application's data folder).
    std::filesystem::path dataPath;
    // Where the frame ends (0: the window).
    Engine::Render::TargetId screen = 0;
    std::shared_ptr<IShareSheet> shareSheet;
    // The promotional share text and the store link (configuration).
    std::string shareMessage;
    std::string storeLink;
    // Makes a camera the local player's active camera (the battle's; unset
    // outside a battle).
    std::function<void(Engine::Render::Camera&)> makeActiveCamera;
};

}  // namespace Oradun::Capture
