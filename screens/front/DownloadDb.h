#pragma once
// The content tables the reception server can replace travel as one record.
// The newest copy is kept in a file of the data folder per app version and
// applied at every start, before the login, so the login names the version
// in use. When the server refuses a login for an old version, the start
// screen activates DownloadDb: it deletes the old file, fetches the record
// chunk by chunk, stores it, applies it and reloads the boot scene, after
// which the login is repeated.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/scene/Component.h"

namespace Oradun::Engine {
class EngineLog;
class Image;
class Text;
}  // namespace Oradun::Engine

namespace MMO::Client::Vantor {
class DataDownload;
}

class AnalyticsManager;

namespace UI {

// The override file of appVersion in dataFolder ("db_" + version + ".bin");
// nullopt for a version that cannot name a file inside the folder.
std::optional<std::filesystem::path> DbOverridePath(const std::filesystem::path& dataFolder,
                                                    std::string_view appVersion);

// The names the analytics events give for what went wrong.
namespace DbErrors {
inline constexpr const char* kUnreadable = "ReadError";
inline constexpr const char* kInvalidRecord = "InvalidRecord";
inline constexpr const char* kNotWritten = "WriteError";
inline constexpr const char* kNotDeleted = "DeleteError";
}  // namespace DbErrors

// Applies the stored override of appVersion, when there is one of more than
// kEmptyFileBytes bytes; a file that cannot be read or decoded is reported
// (analytics may be null) and the built-in tables stay. True when the tables
// were replaced. The file is left where it is either way.
bool TryOwerrideDb(const std::filesystem::path& dataFolder, std::string_view appVersion,
                   Oradun::Engine::EngineLog& log, AnalyticsManager* analytics);

class DownloadDb : public Oradun::Engine::Component {
public:
    // A file this short counts as empty.
    static constexpr std::size_t kEmptyFileBytes = 10;
    // [Units: s]
    static constexpr float kTickSeconds = 0.1f;
    static constexpr float kTimeLimitSeconds = 120.0f;
    static constexpr float kRestartDelaySeconds = 1.0f;
    // The bar is full from this chunk on.
    static constexpr int32_t kChunksForFullBar = 10;
    // The scene the application starts over from.
    static constexpr int kBootSceneIndex = 0;

    DownloadDb();
    ~DownloadDb() override;

    // Set on the scene object.
    Oradun::Engine::Image* m_progress = nullptr;
    Oradun::Engine::Text* m_progressText = nullptr;

    // The start screen's call before the login: TryOwerrideDb with this
    // client's data folder, version, log and analytics.
    bool TryOwerrideDb();

    // What has arrived so far.
    const std::vector<uint8_t>& DownloadStream() const;
    int32_t Position() const;
    bool Complete() const;

protected:
    // The download starts with the object, in the frame after the start
    // screen activated it.
    void Start() override;

private:
    Oradun::Engine::Routine Download();
    void ShowProgress(const std::string& text, float fill);

    std::unique_ptr<MMO::Client::Vantor::DataDownload> m_download;
};

}  // namespace UI
