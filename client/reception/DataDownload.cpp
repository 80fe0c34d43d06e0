/*
 * Fetches a data set from the server chunk by chunk and joins the chunks in memory. Start resets
 * the shared Core and asks for chunk 0; each answer goes to OnChunk, which appends it and then
 * finishes, fails or goes on. Unpaced downloads ask for the next chunk themselves, paced ones wait
 * for the caller's RequestNext. A run ends once, in COMPLETE or FAILED, and then calls the finish
 * callback.
 */
#include "client/reception/DataDownload.h"

#include "client/ClientContext.h"
#include "client/reception/MatchOperations.h"
#include "client/reception/Rc.h"
#include "model/operations/catalog/DownloadOperations.h"

namespace MMO::Client::Vantor {

namespace Shared = MMO::Common::Operations;
using MMO::Common::EOpRet;

// Held by a shared pointer so that pending exchanges can keep weak ones: an answer that comes
// after the download is destroyed finds nothing and is dropped.
struct DataDownload::Core : std::enable_shared_from_this<Core> {
    uint8_t dataType = 0;
    Limits limits;
    Rc* rc = nullptr;
    ClientContext* ctx = nullptr;  // for the log: outlives every cache
    Finish onFinish;
    EDataDownloadState state = EDataDownloadState::IDLE;
    std::vector<uint8_t> data;
    // The next chunk to ask for, which is also the number of chunks appended so far.
    int32_t position = 0;
    std::string error;
    // Counts the starts: an end heard for an earlier run changes nothing.
    uint64_t run = 0;
    // True from a request until its answer; keeps a paced caller from asking for the same chunk
    // twice.
    bool inFlight = false;

    void RequestNext() {
        inFlight = true;
        auto h = std::make_shared<Operations::Cl2Rc_DownloadData::Handler>(rc);
        h->Request()->m_dataType = dataType;
        h->Request()->m_position = position;
        std::weak_ptr<Core> weak = shared_from_this();
        const uint64_t thisRun = run;
        // Ends without a callback: the connection went, or the completion
        // step failed. Every other end comes through the callback.
        h->SetEndObserver([weak, thisRun, chunk = position](const MMO::Common::ExchangeEnd& end) {
            using MMO::Common::EExchangeEnd;
            // Other kinds are left to the callback, or one failure would be handled in two places.
            if (end.kind != EExchangeEnd::CONNECTION_LOST && end.kind != EExchangeEnd::COMPLETION_FAILED)
                return;
            if (auto self = weak.lock(); self && self->run == thisRun)
                self->Fail("chunk " + std::to_string(chunk) + " failed: " + end.reason);
        });
        auto answered = [weak, thisRun](const std::shared_ptr<MMO::Common::IOperationHandler>& handler,
                                        EOpRet ret) {
            if (auto self = weak.lock(); self && self->run == thisRun) self->OnChunk(handler, ret);
        };
        if (!rc->RequestOperation(Shared::Cl2Rc_DownloadData::kType, std::move(h), std::move(answered),
                                  Shared::Cl2Rc_DownloadData::kReliable))
            Fail("chunk " + std::to_string(position) + " not sent");
    }

    void OnChunk(const std::shared_ptr<MMO::Common::IOperationHandler>& handler, EOpRet ret) {
        if (state != EDataDownloadState::RUNNING) return;
        inFlight = false;
        if (ret != EOpRet::SUCCESS) {
            // The position has not advanced yet, so the message names the chunk that failed; the
            // reason is added only if there is one.
            const auto& end = handler->ExchangeResult();
            return Fail("chunk " + std::to_string(position) + " failed" +
                        (end && !end->reason.empty() ? ": " + end->reason : std::string()));
        }
        auto response =
            std::static_pointer_cast<Shared::Cl2Rc_DownloadData::Response>(handler->GetResponse());
        // Absent data is no chunk: counting it would skip a part of the set.
        if (!response->m_data) return Fail("chunk " + std::to_string(position) + " came without data");
        const std::size_t size = response->m_data->size();
        // The data never exceeds the limit, so the subtraction can't wrap. With a limit of 100 and
        // 90 held, 10 more bytes pass and 11 fail.
        if (size > limits.maxTotalBytes - data.size())
            return Fail("more than " + std::to_string(limits.maxTotalBytes) + " bytes");
        data.insert(data.end(), response->m_data->begin(), response->m_data->end());
        ++position;
        // Tested before the chunk limit, so with maxChunks 3 a third chunk that completes the set
        // is accepted, while a third that does not fails the download.
        if (response->m_complete) {
            state = EDataDownloadState::COMPLETE;
            return Finished();
        }
        if (position >= limits.maxChunks)
            return Fail("more than " + std::to_string(limits.maxChunks) + " chunks");
        if (!limits.paced) RequestNext();
    }

    void Fail(std::string why) {
        if (state != EDataDownloadState::RUNNING) return;  // a refused send has failed already
        state = EDataDownloadState::FAILED;
        error = std::move(why);
        // A failed download keeps no partial data.
        data = {};
        ctx->Engine().Log().LogWarning("Data download stopped: " + error);
        Finished();
    }

    void Finished() {
        // Taken out before the call, so the callback may Start again: the state is no longer
        // RUNNING, and the new callback is not overwritten.
        auto finish = std::move(onFinish);
        onFinish = nullptr;
        if (finish) finish(*owner);
    }

    DataDownload* owner = nullptr;
};

DataDownload::DataDownload(uint8_t dataType, Limits limits) : m_core(std::make_shared<Core>()) {
    m_core->dataType = dataType;
    m_core->limits = limits;
    m_core->owner = this;
}

DataDownload::~DataDownload() = default;

bool DataDownload::Start(Rc& rc, Finish onFinish) {
    if (m_core->state == EDataDownloadState::RUNNING) return false;
    m_core->rc = &rc;
    m_core->ctx = &rc.Context();
    // Raised before the request captures it, so answers to an earlier run no longer match.
    ++m_core->run;
    m_core->onFinish = std::move(onFinish);
    m_core->state = EDataDownloadState::RUNNING;
    m_core->data.clear();
    m_core->position = 0;
    m_core->error.clear();
    // Comes last because answers and failures are ignored unless the state is RUNNING. If this
    // send is refused, onFinish runs inside Start, which still returns true.
    m_core->RequestNext();
    return true;
}

bool DataDownload::RequestNext() {
    if (m_core->state != EDataDownloadState::RUNNING || m_core->inFlight) return false;
    m_core->RequestNext();
    // A refused send has failed the download.
    return m_core->state == EDataDownloadState::RUNNING;
}

EDataDownloadState DataDownload::State() const {
    return m_core->state;
}
const std::vector<uint8_t>& DataDownload::Data() const {
    return m_core->data;
}
int32_t DataDownload::Position() const {
    return m_core->position;
}
const std::string& DataDownload::Error() const {
    return m_core->error;
}

// Builds a file name such as db_1.2.bin from version 1.2. Empty or overlong versions give none, as
// does a character outside the list; slashes are refused, so the result stays a single name
// without a directory.
std::optional<std::string> DbFileName(std::string_view version) {
    if (version.empty() || version.size() > kMaxDbVersionLength) return std::nullopt;
    for (const char c : version) {
        // Plain ranges, unlike isalnum, do not depend on the locale.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok) return std::nullopt;
    }
    return "db_" + std::string(version) + ".bin";
}

}  // namespace MMO::Client::Vantor
