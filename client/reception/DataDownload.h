#pragma once
// The chunked download of one data set from the reception server: chunk n+1
// is asked for only after chunk n has arrived, and the chunks are appended in
// order until the server marks the last one. A download past the size or
// chunk limit of Cl2Rc_DownloadData, a failed chunk (failure code,
// unreadable answer, an answer without data, no answer before the
// exchange's deadline) or a lost connection stops it with nothing kept; it
// can then be started again.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/EnumList.h"
#include "model/operations/catalog/DownloadOperations.h"

namespace MMO::Client::Vantor {

class Rc;

#define RC_EDATADOWNLOADSTATE_LIST(X) X(IDLE, 0) X(RUNNING, 1) X(COMPLETE, 2) X(FAILED, 3)
RC_ENUM(EDataDownloadState, int32_t, RC_EDATADOWNLOADSTATE_LIST)

// The catalogue's limits unless a test asks for smaller ones.
struct DataDownloadLimits {
    std::size_t maxTotalBytes = MMO::Common::Operations::Cl2Rc_DownloadData::kMaxTotalBytes;
    int32_t maxChunks = MMO::Common::Operations::Cl2Rc_DownloadData::kMaxChunkCount;
    // Paced: after chunk 0 each next chunk waits for RequestNext, so the
    // owner decides how fast chunks are asked for.
    bool paced = false;
};

class DataDownload {
public:
    // Runs once per download, when it is complete or has failed.
    using Finish = std::function<void(const DataDownload&)>;

    using Limits = DataDownloadLimits;

    // dataType: 0 for the replicated static tables.
    explicit DataDownload(uint8_t dataType = 0, Limits limits = {});
    // A chunk answered afterwards is ignored.
    ~DataDownload();
    DataDownload(const DataDownload&) = delete;
    DataDownload& operator=(const DataDownload&) = delete;

    // Asks rc for chunk 0. False, with nothing sent, while a download runs;
    // after it completed or failed, starts anew from chunk 0.
    bool Start(Rc& rc, Finish onFinish);
    // Paced downloads: asks for the next chunk when the last one asked for
    // has arrived and the download still runs; false when nothing was sent.
    bool RequestNext();

    EDataDownloadState State() const;
    // Every chunk in order; empty after a failure.
    const std::vector<uint8_t>& Data() const;
    // Chunks received, also the position of the next one.
    int32_t Position() const;
    // Why it failed; empty otherwise.
    const std::string& Error() const;

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};

// [Limit: chars] the longest version a file name takes.
inline constexpr std::size_t kMaxDbVersionLength = 64;

// The override file's name "db_<version>.bin"; nullopt for a version that is
// empty, longer than kMaxDbVersionLength or holds anything but [A-Za-z0-9._-],
// so that no version reaches outside the data folder.
std::optional<std::string> DbFileName(std::string_view version);

}  // namespace MMO::Client::Vantor
