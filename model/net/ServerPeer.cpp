/*
 * Runs one client connection from the connect attempt to its end. Connect creates the transport
 * client; Service then polls it, and events come back through the nested listener object to
 * OnConnected, OnDisconnected and OnReceived, which turn them into calls on the application's
 * listener. Requests go the other way, framed and sent directly on the transport peer. Exceptions
 * thrown while an event is handled are caught in those three handlers and logged. With
 * m_asynchEvents set, events arrive on the network thread, so the listener pointer and m_ended are
 * atomic.
 */
#include "model/net/ServerPeer.h"

#include <stdexcept>

#include "model/net/ErrorText.h"
#include "model/net/INetEventListener.h"
#include "model/net/MessageFrames.h"
#include "model/net/NetCore.h"
#include "model/net/TransportClient.h"

namespace MMO::Network {

// One line: message, " \r\n", then "at <exception type>" where a stack trace
// would stand.
void ServerPeer::LogCurrentException() {
    const auto error = MMO::Common::ErrorText::OfCurrent();
    m_logLimiter->Error(m_logSource, error.StackTrace, error.Message + " \r\n" + error.StackTrace);
}

// Routes this connection's transport events to it; no other event is routed.
class ServerPeer::NetEventsListener final : public INetEventListener {
public:
    explicit NetEventsListener(ServerPeer& owner) : m_owner(owner) {}
    void OnPeerConnected(const std::shared_ptr<TransportPeer>& peer) override { m_owner.OnConnected(peer); }
    void OnPeerDisconnected(const std::shared_ptr<TransportPeer>& peer, DisconnectReason reason,
                            SocketError error) override {
        m_owner.OnDisconnected(peer, reason, error);
    }
    void OnNetworkReceive(const std::shared_ptr<TransportPeer>&, const ReceivedMessage& message) override {
        m_owner.OnReceived(message);
    }

private:
    ServerPeer& m_owner;
};

ServerPeer::ServerPeer(IClietNetworkListener* listener)
    : m_listener(listener), m_netEventsListener(std::make_unique<NetEventsListener>(*this)) {}

ServerPeer::~ServerPeer() {
    // Virtual dispatch in a destructor does not reach a derived override, so the call names this
    // class. After an explicit Stop the client is already null and nothing is stopped twice.
    ServerPeer::Stop();
}

void ServerPeer::Stop() {
    m_used = true;
    if (m_client) {
        // The transport client was given a raw pointer to m_netEventsListener, so it must be
        // stopped and destroyed before that object is released below.
        m_client->Stop();
        m_client.reset();
    }
    m_netEventsListener.reset();
}

void ServerPeer::SetClietNetworkListener(IClietNetworkListener* listener) {
    m_listener = listener;
}

bool ServerPeer::Connect(const std::string& address, int port, const std::string& key) {
    if (m_used) throw std::logic_error("ServerPeer connects once; make a new one");
    // Checked before m_used is set, so a key that throws does not use up the one attempt; a failed
    // bind further down does.
    CheckConnectionKey(key);
    m_used = true;
    m_logSource = address + ":" + std::to_string(port);
    TransportSettings settings = m_transportSettings;
    settings.AsynchEvents = NetCore::Config().m_asynchEvents;
    m_client = std::make_unique<TransportClient>(m_netEventsListener.get(), settings);
    if (!m_client->Start()) {
        NetCore::Log()->Error("Cant bind soket!");
        m_client.reset();
        return false;
    }
    NetCore::Log()->Info("Start connect: " + address + ":" + std::to_string(port));
    SetTransportPeer(m_client->Connect(address, port, key));
    return true;
}

bool ServerPeer::RequestOperation(const OperationRequest& op, bool reliable) {
    auto peer = TransportPeerRef();
    if (!peer) throw std::logic_error("RequestOperation before Connect");
    std::span<const uint8_t> body;
    if (op.Parameters) {
        // An offset equal to the size passes and gives an empty body: with 10 bytes, 10 is
        // accepted and 11 throws. Null Parameters also send the header alone.
        if (op.DataOffset < 0 || static_cast<std::size_t>(op.DataOffset) > op.Parameters->size())
            throw std::out_of_range("RequestOperation: data offset outside the parameters");
        body = std::span<const uint8_t>(*op.Parameters).subspan(static_cast<std::size_t>(op.DataOffset));
    }
    // False when the transport refused it (not connected, or too large):
    // the caller must not wait for an answer to a request that never left.
    auto frame = peer->TakeSendBuffer();
    MessageFrames::WriteRequest(frame, op.OperationCode, op.UniqId, body);
    return peer->Send(reliable ? Delivery::ReliableOrdered : Delivery::Sequenced, std::move(frame));
}

void ServerPeer::Service() {
    if (m_client) m_client->Poll(kServiceMaxEvents, kServiceOverflow);
    m_logLimiter->Flush();
}

void ServerPeer::SetLogLimiter(std::shared_ptr<LogLimiter> limiter) {
    if (limiter) m_logLimiter = std::move(limiter);
}

std::optional<ServerPeer::ConnectionEnd> ServerPeer::EndReason() const {
    std::lock_guard lock(m_hookMutex);
    return m_endReason;
}

void ServerPeer::SetConnectionEndedHook(std::function<void()> hook) {
    std::lock_guard lock(m_hookMutex);
    m_endedHook = std::move(hook);
}

bool ServerPeer::IsDisconnected() const {
    auto peer = TransportPeerRef();
    // Not the negation of IsConnected: a peer that is neither connected nor in the Disconnected
    // state makes both return false.
    return !peer || peer->State() == TransportPeerState::Disconnected;
}

std::size_t ServerPeer::QueuedEventCount() const {
    return m_client ? m_client->QueuedEventCount() : 0;
}

void ServerPeer::OnConnected(const std::shared_ptr<TransportPeer>& peer) {
    try {
        // With asynchronous events this may run before Connect has stored the peer it got back, so
        // the peer is stored here too.
        if (TransportPeerRef() != peer) SetTransportPeer(peer);
        NetCore::Log()->Info("Connection success");
        if (auto* listener = m_listener.load()) listener->OnStatusChanged(StatusCode::Connect);
    } catch (...) {
        LogCurrentException();
    }
}

void ServerPeer::OnDisconnected(const std::shared_ptr<TransportPeer>& peer, DisconnectReason reason,
                                SocketError error) {
    try {
        // Set before the hook and the listener run, so that OnReceived drops messages handled from
        // here on.
        m_ended = true;
        std::function<void()> hook;
        {
            std::lock_guard lock(m_hookMutex);
            // The hook is taken out under the lock and run after its release, so it may call
            // EndReason or SetConnectionEndedHook without deadlocking on m_hookMutex. Emptying the
            // member keeps the same hook from running again.
            hook = std::move(m_endedHook);
            m_endedHook = nullptr;
            m_endReason = ConnectionEnd{reason, error};
        }
        if (hook) hook();
        NetCore::Log()->Info("Peer disconnected:" + peer->EndPoint().ToString() +
                             " Result:" + ToString(reason) + " Error:" + ToString(error));
        if (auto* listener = m_listener.load()) {
            listener->SetDisconnected(StatusCode::Disconnect);
            listener->OnStatusChanged(StatusCode::Disconnect);
        }
    } catch (...) {
        LogCurrentException();
    }
}

void ServerPeer::OnReceived(const ReceivedMessage& message) {
    try {
        const ByteBuffer& bytes = message.Bytes;
        // Leaves at least one byte, so reading frame[0] below is valid; an offset equal to the
        // size is dropped too.
        if (!bytes || message.Offset < 0 || static_cast<std::size_t>(message.Offset) >= bytes->size()) return;
        if (m_ended) return;
        const auto frame = std::span<const uint8_t>(*bytes).subspan(static_cast<std::size_t>(message.Offset));
        auto* listener = m_listener.load();
        if (frame[0] == MessageFrames::kEventKind) {
            // A frame too short for its header throws here and goes to the catch block without
            // reaching the listener.
            const auto header = MessageFrames::ReadEventHeader(frame);
            // The offset counts from the start of the whole buffer, not of the frame: a message at
            // 4 has its event body at 6. The same object is refilled for each event, so a
            // reference kept past the call would show the next one.
            m_eventData.Init(header.EventCode, bytes,
                             message.Offset + static_cast<int32_t>(MessageFrames::kEventHeaderSize));
            if (listener) listener->OnEvent(m_eventData);
        } else if (frame[0] == MessageFrames::kOperationKind) {
            const auto header = MessageFrames::ReadResponseHeader(frame);
            const bool ok = header.ReturnCode == MMO::Common::ReturnCode::Ok;
            if (!ok && frame.size() > MessageFrames::kResponseHeaderSize) {
                m_logLimiter->Warn(m_logSource, "body on failure",
                                   "Response with return code " +
                                       std::string(MMO::Common::ToString(header.ReturnCode)) + " carries " +
                                       std::to_string(frame.size() - MessageFrames::kResponseHeaderSize) +
                                       " body bytes; body ignored");
            }
            OperationResponse response;
            response.OperationCode = header.OperationCode;
            response.ReturnCode = header.ReturnCode;
            response.UniqId = header.UniqId;
            // A failed response gets null Parameters while DataOffset is still filled in, so the
            // listener must check one of the first two before reading a body.
            response.Parameters = ok ? bytes : nullptr;
            response.DataOffset = message.Offset + static_cast<int32_t>(MessageFrames::kResponseHeaderSize);
            if (listener) listener->OnOperationResponse(response);
        }
        // Any other kind is dropped without a log line.
    } catch (...) {
        LogCurrentException();
    }
}

}  // namespace MMO::Network
