/*
 * Applies a stored database file at start, and replaces that file with a fresh download when its
 * object is activated. Both halves take the path from DbOverridePath, so what the download writes
 * is what the next start of the same version reads. The free TryOwerrideDb does the reading, and
 * the member of that name hands it the folder, version, log and analytics. Start launches the
 * Download routine, which polls the transfer held in m_download, applies a finished record before
 * storing it, and loads the boot scene whether or not any of that worked.
 */
#include "screens/front/DownloadDb.h"

#include <span>
#include <system_error>

#include "app/analytics/AnalyticsManager.h"
#include "client/reception/DataDownload.h"
#include "client/reception/Rc.h"
#include "database/StaticDb.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/ClientServices.h"
#include "engine/ui/Graphic.h"
#include "model/operations/catalog/DownloadOperations.h"

namespace UI {

using MMO::Client::Vantor::DataDownload;
using MMO::Client::Vantor::EDataDownloadState;
using Oradun::Engine::Routine;
using Oradun::Engine::WaitForSeconds;
namespace Services = Oradun::Engine::Services;

namespace {

// A stored file is read whole; no record the server may send is larger.
constexpr std::size_t kMaxFileBytes = MMO::Common::Operations::Cl2Rc_DownloadData::kMaxTotalBytes;

// A view without a copy: the string has to outlive the span.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Whole kilobytes, rounded down: 1023 bytes give "0 Kb" and 2560 give "2 Kb".
std::string Kb(std::size_t bytes) {
    return std::to_string(bytes / 1024) + " Kb";
}

}  // namespace

std::optional<std::filesystem::path> DbOverridePath(const std::filesystem::path& dataFolder,
                                                    std::string_view appVersion) {
    auto name = MMO::Client::Vantor::DbFileName(appVersion);
    if (!name) return std::nullopt;
    return dataFolder / *name;
}

bool TryOwerrideDb(const std::filesystem::path& dataFolder, std::string_view appVersion,
                   Oradun::Engine::EngineLog& log, AnalyticsManager* analytics) {
    const auto path = DbOverridePath(dataFolder, appVersion);
    if (!path) {
        log.LogError("No db file name for the version");
        return false;
    }
    log.Log(">>> Try load db file:" + path->string());
    std::error_code ec;
    // With an error_code, exists does not throw; a failed check reads as no file and is not
    // reported.
    if (!std::filesystem::exists(*path, ec)) return false;
    const auto read = Services::ReadFileCapped(*path, kMaxFileBytes);
    const char* failure = nullptr;
    std::string why;
    if (read.status == Services::ReadStatus::Ok) {
        log.Log(">>> db file length:" + std::to_string(read.bytes.size()));
        // Ten bytes or fewer end here without an analytics event; eleven go on to the decoder.
        if (read.bytes.size() <= DownloadDb::kEmptyFileBytes) return false;
        if (MMO::DbProxy::StaticDb::LoadOverride(Bytes(read.bytes), &why)) return true;
        failure = DbErrors::kInvalidRecord;
    } else if (read.status == Services::ReadStatus::Missing) {
        // The file can vanish between the check above and the read, which counts as having none.
        return false;
    } else {
        failure = DbErrors::kUnreadable;
        why = read.status == Services::ReadStatus::TooLarge
                  ? "the db file is larger than " + std::to_string(kMaxFileBytes) + " bytes"
                  : read.error;
    }
    // The other outcomes have returned by now, so failure is set. Analytics gets this short name,
    // while the detail in why goes to the log.
    if (analytics) analytics->OnUpdateDb_ErrorLoad(failure);
    log.LogError("Db file not loaded: " + why);
    return false;
}

DownloadDb::DownloadDb() : Component(0, Oradun::Engine::kPassNone) {}
// Defaulted here because the header only declares DataDownload, and the unique_ptr needs the full
// type to delete it.
DownloadDb::~DownloadDb() = default;

bool DownloadDb::TryOwerrideDb() {
    auto& ctx = GetScene().Context();
    auto* services = ctx.FindModule<Services::ClientServices>();
    if (!services) {
        ctx.Log().LogError("No db file without the client's services");
        return false;
    }
    return UI::TryOwerrideDb(services->System().persistentDataPath, services->System().applicationVersion,
                             ctx.Log(), &services->Get<AnalyticsManager>());
}

const std::vector<uint8_t>& DownloadDb::DownloadStream() const {
    // Static, so that the reference returned before a download exists stays valid after the call.
    static const std::vector<uint8_t> none;
    return m_download ? m_download->Data() : none;
}
int32_t DownloadDb::Position() const {
    return m_download ? m_download->Position() : 0;
}
bool DownloadDb::Complete() const {
    return m_download && m_download->State() == EDataDownloadState::COMPLETE;
}

void DownloadDb::Start() {
    GetScene().Context().Routines().Start(Object().Owner(), Download(), "DownloadDb.Download");
}

void DownloadDb::ShowProgress(const std::string& text, float fill) {
    if (m_progressText) m_progressText->SetText(text);
    if (m_progress) m_progress->SetFillAmount(fill);
}

Routine DownloadDb::Download() {
    auto& ctx = GetScene().Context();
    auto& log = ctx.Log();
    auto* services = ctx.FindModule<Services::ClientServices>();
    AnalyticsManager* analytics = services ? &services->Get<AnalyticsManager>() : nullptr;
    std::optional<std::filesystem::path> path;
    if (services)
        path = DbOverridePath(services->System().persistentDataPath, services->System().applicationVersion);
    if (analytics) analytics->OnUpdateDb_Start();
    if (path) {
        std::error_code ec;
        // Removing a file that is not there is no error, so ec is set just for a real failure, and
        // the download goes on even then. If the old file is gone and the download fails, the next
        // start finds nothing to apply.
        std::filesystem::remove(*path, ec);
        if (ec)
            log.LogError(std::string("Db file not deleted: ") + DbErrors::kNotDeleted + ": " + ec.message());
    }

    const float timeStart = ctx.Clock().Time();
    DataDownload::Limits limits;
    limits.paced = true;
    m_download = std::make_unique<DataDownload>(0, limits);
    // Keeps one request per position. At -1 with Position 0 the first pass calls Start and moves
    // to 0; when Position reaches 1, 0 < 1 sends RequestNext and moves to 1. While Position stands
    // still nothing more is sent. A refused send leaves the value alone, so the next tick takes
    // the same branch again.
    int32_t nextPos = -1;
    bool complete = false;
    for (;;) {
        // The casts keep the fraction: position 3 of 10 gives 0.3, where integer division would
        // give 0.
        ShowProgress(Kb(DownloadStream().size()), float(Position()) / float(kChunksForFullBar));
        // Tested ahead of the time limit, so a record that is complete on the last tick is still
        // used.
        if (Complete()) {
            complete = true;
            break;
        }
        if (nextPos < Position()) {
            bool sent = false;
            if (nextPos < 0) {
                auto* rc = MMO::Client::Vantor::Rc::TryInstance();
                sent = rc && m_download->Start(*rc, nullptr);
                if (!rc) log.LogError("Db download without a reception client");
            } else {
                sent = m_download->RequestNext();
            }
            // A refused send leaves nothing in flight: the time limit ends it.
            if (sent) ++nextPos;
        }
        if (ctx.Clock().Time() - timeStart > kTimeLimitSeconds) {
            if (analytics) analytics->OnUpdateDb_Error("Download time > 120", "");
            break;
        }
        co_await WaitForSeconds{kTickSeconds};
    }

    if (complete) {
        const std::vector<uint8_t>& bytes = DownloadStream();  // held by m_download to the end
        ShowProgress("DOWNLOAD COMPLETE: " + Kb(bytes.size()), 1.0f);
        // Applied first: a record that does not decode is not stored, so the
        // next start does not report it again; the next login asks anew.
        std::string why;
        if (!MMO::DbProxy::StaticDb::LoadOverride(bytes, &why)) {
            if (analytics) analytics->OnUpdateDb_Error(DbErrors::kInvalidRecord, "");
            log.LogError("Downloaded db not applied: " + why);
        } else {
            // Logged as it stands when there is no path, because the test below then skips the
            // write.
            std::string error = "the version names no file";
            if (path) log.Log("Download done: " + path->string());
            Services::WriteOptions options;
            options.mode = 0644;
            if (path) {
                std::error_code ec;
                std::filesystem::create_directories(path->parent_path(), ec);
            }
            const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            // A torn write never stands under the file's name (temporary, sync, rename).
            if (!path || !Services::WriteFileAtomic(*path, text, options, error)) {
                if (analytics) analytics->OnUpdateDb_Error(DbErrors::kNotWritten, "");
                log.LogError("Db file not written: " + error);
            }
        }
    }
    // Reached after success, time-out, a rejected record and a failed write alike. The wait leaves
    // the last progress text up for a second before the scene goes.
    co_await WaitForSeconds{kRestartDelaySeconds};
    GetScene().LoadScene(kBootSceneIndex);
}

}  // namespace UI
