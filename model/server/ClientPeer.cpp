/*
 * Runs a client's requests through its current handler, frames the responses and events, and
 * disconnects a client that goes over its bounds. Bytes are added to the counters after the
 * transport has accepted a frame, so refused frames leave no trace there. A BeginRequest that
 * returned true must be paired with one EndRequest of the same byte count. BeginRequest and
 * CountUnusableFrame share m_overLimit, so whichever trips first does the logging and the
 * disconnecting.
 */
#include "model/server/ClientPeer.h"

#include "model/net/MessageFrames.h"
#include "model/net/NetCore.h"
#include "model/operations/EType.h"
#include "model/server/NetCoreServer.h"

namespace MMO::Network {
namespace {

// Incremented before it is read, so the first session gets 1.
std::atomic<uint64_t> g_nextSessionId{0};

std::string CodeName(uint8_t code) {
    return ToString(static_cast<MMO::Common::Operations::EType>(code));
}

Delivery DeliveryOf(const SendParameters* sendParams) {
    return sendParams ? sendParams->DeliveryMethod : Delivery::ReliableOrdered;
}

// The request's own configuration wins over the stored one. Both can be null, which the two
// helpers below pass on as a null pointer.
std::shared_ptr<ServerConfig> ConfigOf(const InitRequest& initRequest) {
    return initRequest.Config() ? initRequest.Config() : NetCoreServer::Config();
}

std::shared_ptr<Benchmark> BenchmarkOf(const InitRequest& initRequest) {
    auto config = ConfigOf(initRequest);
    return config ? config->m_benchmark : nullptr;
}

std::shared_ptr<LogLimiter> LogLimiterOf(const InitRequest& initRequest) {
    auto config = ConfigOf(initRequest);
    return config ? config->m_logLimiter : nullptr;
}

void AddEventBytes(Benchmark* benchmark, int eventId, int64_t bytesSend) {
    if (!benchmark) return;
    std::lock_guard lock(benchmark->m_lock);
    // A first event creates its entry at zero. The id is cut to its low eight bits, so 259 would
    // add to the entry of 3.
    benchmark->m_eventsSendBytes[static_cast<uint8_t>(eventId)] += bytesSend;
}

}  // namespace

ClientPeer::ClientPeer(const InitRequest& initRequest)
    : PeerBase(initRequest.NativePeer()),
      m_benchmark(BenchmarkOf(initRequest)),
      m_connectionTime(std::chrono::steady_clock::now()),
      m_sessionId(++g_nextSessionId),
      m_logLimiter(LogLimiterOf(initRequest)) {
    // The context turns this into an owning reference once CreatePeer
    // returns this peer.
    if (auto peer = initRequest.NativePeer()) peer->SetTag(this);
}

void ClientPeer::OnDisconnect(DisconnectReason reasonCode, const std::string& reasonDetail) {
    // The steady clock keeps the duration right when the system time is changed; fractions of a
    // second are dropped.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_connectionTime)
            .count();
    // Limited: a client that connects again at once each time it is thrown
    // out would write one a connection.
    LogLimited(LogLevel::Info, "disconnect",
               "OnDisconnect:" + std::string(ToString(reasonCode)) + " Detail:" + reasonDetail +
                   " ConTime:" + std::to_string(seconds));
}

void ClientPeer::SetCurrentOperationHandler(std::shared_ptr<Operations::IReceiveOperationHandler> handler) {
    std::lock_guard lock(m_handlerMutex);
    m_opHandler = std::move(handler);
}

std::shared_ptr<Operations::IReceiveOperationHandler> ClientPeer::OperationHandler() const {
    std::lock_guard lock(m_handlerMutex);
    // The copy keeps the handler alive for a request in progress while another thread replaces it.
    return m_opHandler;
}

bool ClientPeer::ReceiveOperation(const OperationRequest& operationRequest, Delivery deliveryMethod,
                                  const ServerConfig& config) {
    const uint8_t code = operationRequest.OperationCode;
    auto handler = OperationHandler();
    if (!handler) {
        LogLimited(LogLevel::Error, "null handler",
                   "Null operations handler! OP:" + CodeName(code) + " [Disconnect]");
        Disconnect();
        return false;
    }
    auto response = handler->OnOperationRequest(*this, operationRequest, nullptr);
    if (!response) {
        LogLimited(LogLevel::Warn, "null response",
                   "Null operation responce! OP:" + CodeName(code) + " [Ignore]");
        return true;
    }
    if (response->ReturnCode == MMO::Common::ReturnCode::OnNoResponce) return true;

    // Stays empty unless the code is Ok and there are parameters, so an error response carries no
    // data. It is a view into the response's parameters, which must outlive WriteResponse.
    std::span<const uint8_t> body;
    if (response->ReturnCode == MMO::Common::ReturnCode::Ok && response->Parameters) {
        const auto& bytes = *response->Parameters;
        // An offset equal to the size is valid and gives an empty body: of 10 bytes, offset 4
        // sends 6, offset 10 sends none, and offset 11 sends no response at all.
        if (response->DataOffset < 0 || static_cast<std::size_t>(response->DataOffset) > bytes.size()) {
            LogLimited(LogLevel::Error, "body offset",
                       "Response body offset out of range OP:" + CodeName(code));
            return true;
        }
        body = std::span<const uint8_t>(bytes).subspan(static_cast<std::size_t>(response->DataOffset));
    }
    auto peer = TransportPeerRef();
    if (!peer) {
        LogLimited(LogLevel::Error, "null peer", "Peer is null OP:" + CodeName(code));
        return true;
    }
    auto frame = peer->TakeSendBuffer();
    MessageFrames::WriteResponse(frame, response->ReturnCode, code, operationRequest.UniqId, body);
    // Read before the move below, which gives the frame away.
    const auto length = static_cast<int64_t>(frame.size());
    // A client that has left gets nothing, and nothing is counted for it.
    if (!peer->Send(deliveryMethod, std::move(frame))) return true;
    if (config.m_benchmark) {
        std::lock_guard lock(config.m_benchmark->m_lock);
        config.m_benchmark->m_operationsSendBytes[code] += length;
    }
    return true;
}

bool ClientPeer::BeginRequest(const ServerConfig& config, std::size_t bytes) {
    // Counting first and checking afterwards keeps two threads from both taking the last place:
    // with a bound of 8 and 7 in progress, they see 8 and 9, and one is refused. fetch_add returns
    // the old value, hence the + 1.
    const int32_t inProgress = m_requestsInProgress.fetch_add(1, std::memory_order_relaxed) + 1;
    const std::size_t inProgressBytes =
        m_requestBytesInProgress.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    auto peer = TransportPeerRef();
    // Without a transport peer the queue counts as empty, and the request bounds alone decide.
    const std::size_t queued = peer ? peer->QueuedBytes() : 0;
    const std::size_t queuedMessages = peer ? peer->QueuedMessages() : 0;
    if (inProgress <= config.m_maxRequestsInProgress &&
        inProgressBytes <= config.m_maxRequestBytesInProgress && queued <= config.m_maxOutgoingBytes &&
        queuedMessages <= config.m_maxOutgoingMessages)
        return true;
    // Takes back what was added above, so the caller must not call EndRequest after a false.
    EndRequest(bytes);
    // Refusing single requests would leave a flooder connected and its
    // exchanges hanging; an honest client never comes near the bounds.
    if (!m_overLimit.exchange(true, std::memory_order_acq_rel)) {
        LogLimited(LogLevel::Warn, "over limit",
                   "Client over its limit disconnected: " + EndPoint().ToString() + " (" +
                       std::to_string(inProgress) + " requests in progress of " +
                       std::to_string(config.m_maxRequestsInProgress) + ", " +
                       std::to_string(inProgressBytes) + " request bytes of " +
                       std::to_string(config.m_maxRequestBytesInProgress) + ", " + std::to_string(queued) +
                       " bytes queued of " + std::to_string(config.m_maxOutgoingBytes) + ", " +
                       std::to_string(queuedMessages) + " messages queued of " +
                       std::to_string(config.m_maxOutgoingMessages) + ")");
        Disconnect();
    }
    return false;
}

bool ClientPeer::CountUnusableFrame(const ServerConfig& config) {
    int32_t count = 0;
    {
        std::lock_guard lock(m_unusableMutex);
        const auto now = std::chrono::steady_clock::now();
        // The window is fixed, not sliding: it opens with the first frame and restarts with the
        // first one that arrives after it has run out. With a bound of 5 and a window of 1000 ms,
        // the sixth frame within it is too many, but one arriving 1000 ms after the start counts
        // as 1 again.
        if (m_unusableFrames == 0 ||
            now - m_unusableWindowStart >= std::chrono::milliseconds(config.m_unusableFramesWindowMs)) {
            m_unusableWindowStart = now;
            m_unusableFrames = 0;
        }
        count = ++m_unusableFrames;
    }
    // Works on the copied count, so that logging and disconnecting happen outside m_unusableMutex.
    if (count <= config.m_maxUnusableFrames) return false;
    // exchange returns the earlier value, so one thread alone sees false and gets to log and
    // disconnect; later frames past the bound still return true.
    if (!m_overLimit.exchange(true, std::memory_order_acq_rel)) {
        LogLimited(LogLevel::Warn, "over limit",
                   "Client sending unusable frames disconnected: " + EndPoint().ToString() + " (" +
                       std::to_string(count) + " within " + std::to_string(config.m_unusableFramesWindowMs) +
                       " ms, " + std::to_string(config.m_maxUnusableFrames) + " allowed)");
        Disconnect();
    }
    return true;
}

void ClientPeer::LogLimited(LogLevel level, const char* kind, const std::string& line) const {
    // The limiter gets the address without the port, so a client reconnecting from another port
    // shares the same allowance.
    if (m_logLimiter) {
        m_logLimiter->Write(level, EndPoint().Address, kind, line);
        return;
    }
    auto log = NetCore::Log();
    if (level == LogLevel::Error)
        log->Error(line);
    else if (level == LogLevel::Warn)
        log->Warn(line);
    else
        log->Info(line);
}

std::vector<uint8_t> ClientPeer::CreateEventPacket(uint8_t eventCode, std::span<const uint8_t> body) {
    return MessageFrames::WriteEvent(eventCode, body);
}

void ClientPeer::BenchmarkEvent(int eventId, int64_t bytesSend) {
    auto config = NetCoreServer::Config();
    AddEventBytes(config ? config->m_benchmark.get() : nullptr, eventId, bytesSend);
}

void ClientPeer::CountEvent(int eventId, int64_t bytesSend) const {
    AddEventBytes(m_benchmark.get(), eventId, bytesSend);
}

bool ClientPeer::SendEventFrame(uint8_t eventCode, std::vector<uint8_t> frame,
                                const SendParameters* sendParams) {
    // The local reference keeps the transport peer alive until the send is done.
    auto peer = TransportPeerRef();
    if (!peer) return false;
    const auto length = static_cast<int64_t>(frame.size());
    // False, and nothing counted, when the transport refused the frame (the
    // client has left, or the frame is too large).
    if (!peer->Send(DeliveryOf(sendParams), std::move(frame))) return false;
    CountEvent(eventCode, length);
    return true;
}

bool ClientPeer::BroadcastEventFrame(const std::vector<std::shared_ptr<ClientPeer>>& clients,
                                     uint8_t eventCode, const std::vector<uint8_t>& frame,
                                     const SendParameters* sendParams) {
    const Delivery delivery = DeliveryOf(sendParams);
    const auto length = static_cast<int64_t>(frame.size());
    // Each receiver's bytes go to the counters of its own server.
    for (const auto& client : clients) {
        if (!client) continue;
        auto peer = client->TransportPeerRef();
        // A client can still leave after this check, so it is the result of Send that decides
        // whether its bytes are counted.
        if (!peer || !peer->IsConnected()) continue;
        // The frame is passed without a move, because the receivers that follow need it too.
        if (peer->Send(delivery, frame)) client->CountEvent(eventCode, length);
    }
    return true;
}

}  // namespace MMO::Network
