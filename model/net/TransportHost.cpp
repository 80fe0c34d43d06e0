#include "model/net/TransportHost.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <future>
#include <mutex>
#include <unordered_map>

#include "base/ScopeExit.h"
#include "model/net/BufferPool.h"
#include "model/net/Impairment.h"
#include "model/net/NetCore.h"

namespace MMO::Network {
namespace {

// Channel layout: one channel per Delivery value (the value is the channel
// number), then one reliable channel for our own control messages.
constexpr uint8_t kControlChannel = static_cast<uint8_t>(kDeliveryCount);
constexpr std::size_t kChannelCount = kDeliveryCount + 1;
// The server's answer to an admitted connection request, on kControlChannel.
constexpr uint8_t kAcceptMessage = 0x01;

// Data words of the library's disconnect command. 0 is what the library
// reports for a time-out and for the acknowledgement of our own disconnect,
// so every disconnect we send carries a non-zero word.
constexpr uint32_t kLeaveCode = 1;
constexpr uint32_t kRejectCode = 2;
constexpr uint32_t kInvalidProtocolCode = 3;
// The refusal of a server that holds its most clients.
constexpr uint32_t kRejectFullCode = 4;

// A rejected client that never acknowledges the rejection loses its slot
// after this long, so hostile clients cannot hold slots.
constexpr uint64_t kRejectLingerMs = 2000;
// How long Stop waits for peers to acknowledge that we leave.
constexpr int kShutdownWaitMs = 200;
// Messages a client keeps that arrive on data channels before the accept
// message (channels are not ordered against each other); at most
// kMaxWaitingData bytes of them, as the library holds per peer.
constexpr std::size_t kMaxEarlyMessages = 1024;
// Housekeeping (round-trip times, deadlines) at most this often.
constexpr uint64_t kHousekeepingMs = 5;
// At most one network-error event per this period.
constexpr uint64_t kNetworkErrorPeriodMs = 1000;
// A host driven by its polling thread within this long leaves the socket
// to that thread (see m_lastDrivenMs).
constexpr uint64_t kDrivenGraceMs = 100;

// Server fairness. A round is one pass of the network thread over the
// socket. In a round each peer brings in at most kDatagramsPerPeerPerRound
// datagrams, and none once kMessagesPerPeerPerRound of its messages have
// come out of the library; the rest is dropped before the library spends
// anything on it (the sender resends what was reliable, and its own flow
// control slows it). So one flooder cannot make a round long that every
// other client's request and answer waits behind.
constexpr uint32_t kDatagramsPerPeerPerRound = 64;
constexpr uint32_t kMessagesPerPeerPerRound = 128;
// Connection requests and datagrams that belong to no peer, together.
constexpr uint32_t kStrangerDatagramsPerRound = 64;
// A peer whose messages wait unpolled in our event queue past this many
// bytes brings nothing in until the owner has polled: a host that polls
// slowly must not make us hold a flood. [Units: bytes]
constexpr int64_t kMaxUndeliveredBytes = static_cast<int64_t>(kMaxWaitingData);
// What an event costs us beyond its message bytes (the event, the buffer's
// own allocations), counted against kMaxUndeliveredBytes. [Units: bytes]
constexpr int64_t kEventOverheadBytes = 160;

uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t PacketFlags(Delivery delivery) {
    switch (delivery) {
        case Delivery::Unreliable:
            return ENET_PACKET_FLAG_UNSEQUENCED;
        case Delivery::Sequenced:
            return 0;
        case Delivery::ReliableUnordered:
        case Delivery::ReliableOrdered:
        case Delivery::ReliableSequenced:
            return ENET_PACKET_FLAG_RELIABLE;
    }
    return ENET_PACKET_FLAG_RELIABLE;
}

bool IsKnownDelivery(Delivery delivery) {
    const int v = static_cast<int>(delivery);
    return v >= 0 && v < kDeliveryCount;
}

// The key travels in the connect request's 32-bit data word: up to four
// bytes, first character in the low byte, unused bytes zero.
uint32_t EncodeKey(const std::string& key) {
    uint32_t data = 0;
    for (std::size_t i = 0; i < key.size(); ++i)
        data |= static_cast<uint32_t>(static_cast<uint8_t>(key[i])) << (8 * i);
    return data;
}

std::string DecodeKey(uint32_t data) {
    std::string key;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((data >> (8 * i)) & 0xFFu);
        if (c == 0) break;
        key += c;
    }
    return key;
}

std::string FormatAddress(uint32_t networkOrder) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = networkOrder;
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// A host name as the log shows it: quoted, at most 64 bytes, every byte
// outside printable ASCII (and the quote and backslash) as \xNN. The name
// may come from a server's message.
std::string QuotedName(const std::string& name) {
    constexpr std::size_t kMaxShown = 64;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < name.size() && i < kMaxShown; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    out += '"';
    if (name.size() > kMaxShown) out += "...";
    return out;
}

void LogError(const std::string& what) {
    NetCore::Log()->Error(what);
}

std::once_flag g_libraryInit;

// The hosts whose lock this thread holds, innermost first (a listener on one
// host's network thread may send through another host).
struct HostScope {
    explicit HostScope(const TransportHost* h) : host(h), outer(t_scope) { t_scope = this; }
    ~HostScope() { t_scope = outer; }
    HostScope(const HostScope&) = delete;
    HostScope& operator=(const HostScope&) = delete;
    const TransportHost* host;
    HostScope* outer;
    static thread_local HostScope* t_scope;
};
thread_local HostScope* HostScope::t_scope = nullptr;
// What a server lets each peer bring in per round, judged on the raw
// datagram before the library spends anything on it (see TransportHost::Native).
struct DatagramGate {
    virtual ~DatagramGate() = default;
    virtual bool Admit(const ENetHost* host) = 0;
};

// The hook has no user pointer: whichever thread services a host (its
// network thread, or a client's driver) points these at the host's gate and
// impairment just before the service call.
thread_local DatagramGate* t_gate = nullptr;
thread_local Impairment* t_impairment = nullptr;

int ImpairIntercept(ENetHost* host, Impairment* im) {
    Impairment::Datagram d{host->receivedAddress.host, host->receivedAddress.port, host->receivedData,
                           host->receivedDataLength};
    // Handed back in the library's own receive buffer (see Impairment::Pass).
    if (!im->Pass(d, host->packetData[0], sizeof host->packetData[0], NowMs())) return 1;
    host->receivedAddress.host = d.host;
    host->receivedAddress.port = d.port;
    host->receivedData = d.data;
    host->receivedDataLength = d.length;
    return 0;
}

// 1: the datagram is dropped before the library sees it.
int Intercept(ENetHost* host, ENetEvent*) {
    if (t_gate != nullptr && !t_gate->Admit(host)) return 1;
    if (t_impairment != nullptr) return ImpairIntercept(host, t_impairment);
    return 0;
}

}  // namespace

IPEndPoint TransportPeer::EndPoint() const {
    const uint32_t address = m_address.load(std::memory_order_relaxed);
    IPEndPoint ep;
    if (address != 0) ep.Address = FormatAddress(address);
    ep.Port = m_port.load(std::memory_order_relaxed);
    return ep;
}

std::vector<uint8_t> TransportPeer::TakeSendBuffer() {
    auto host = m_host.lock();
    return host ? host->TakeSendBuffer() : std::vector<uint8_t>{};
}

bool TransportPeer::Send(Delivery delivery, std::vector<uint8_t> message) {
    if (!IsConnected() || !IsKnownDelivery(delivery) || message.size() > kMaxMessageSize) return false;
    auto host = m_host.lock();
    if (!host) return false;
    // Counted until the library frees the packet (see RunCommand).
    const int64_t size = QueuedCost(message.size());
    const int64_t count = size > 0 ? 1 : 0;
    m_queuedBytes.fetch_add(size, std::memory_order_relaxed);
    m_queuedMessages.fetch_add(count, std::memory_order_relaxed);
    if (host->QueueSend(shared_from_this(), delivery, std::move(message))) return true;
    m_queuedBytes.fetch_sub(size, std::memory_order_relaxed);
    m_queuedMessages.fetch_sub(count, std::memory_order_relaxed);
    return false;
}

void TransportPeer::Disconnect() {
    if (auto host = m_host.lock()) host->QueueDisconnect(shared_from_this());
}

std::any TransportPeer::Tag() const {
    std::lock_guard lock(m_tagMutex);
    return m_tag;
}

void TransportPeer::SetTag(std::any tag) {
    std::lock_guard lock(m_tagMutex);
    m_tag = std::move(tag);
}

std::shared_ptr<TransportPeer> ConnectionRequest::Accept() {
    if (m_answered) return nullptr;
    m_answered = true;
    return m_host->Accept(m_peer);
}

void ConnectionRequest::Reject() {
    if (m_answered) return;
    m_answered = true;
    m_host->Reject(m_peer);
}

void ConnectionRequest::RejectFull() {
    if (m_answered) return;
    m_answered = true;
    m_host->Reject(m_peer, true);
}

struct TransportHost::Command {
    enum class Kind { Send, Disconnect, Accept, Reject, Connect, ConnectFailed, Bar };
    Kind kind = Kind::Send;
    std::shared_ptr<TransportPeer> peer;
    Delivery delivery = Delivery::ReliableOrdered;
    std::vector<uint8_t> bytes;
    uint32_t address = 0;  // network order
    uint16_t port = 0;
    uint32_t keyData = 0;
    uint64_t startMs = 0;  // Connect: when it was asked for; the attempt's time-out runs from here
                           // Bar: until when
    std::string hostName;  // Connect, ConnectFailed: the name that was resolved, if any
};

struct TransportHost::Event {
    enum class Kind { Request, Connected, Disconnected, Received, NetworkError };
    Kind kind = Kind::Received;
    std::shared_ptr<TransportPeer> peer;
    std::string key;
    DisconnectReason reason = DisconnectReason::ConnectionFailed;
    SocketError error = SocketError::Success;
    ReceivedMessage message;
    IPEndPoint endPoint;
    // A received message's weight in its peer's undelivered bytes.
    int64_t Cost() const {
        return (message.Bytes ? static_cast<int64_t>(message.Bytes->size()) : 0) + kEventOverheadBytes;
    }
};

struct TransportHost::Native final : DatagramGate {
    ENetHost* host = nullptr;
    ENetAddress bindAddress{};
    std::size_t peerCount = 1;
    std::promise<bool> started;
    // Our peer object for each library peer slot.
    std::vector<std::shared_ptr<TransportPeer>> slots;
    std::vector<Event> early;    // client: data that overtook the accept message
    std::size_t earlyBytes = 0;  // their size: a hostile server could send 1024 large ones
    void ClearEarly() {
        early.clear();
        earlyBytes = 0;
    }
    uint64_t lastHousekeeping = 0;
    uint64_t lastNetworkError = 0;

    // Server: what each library peer slot brought in during the current
    // round (see kDatagramsPerPeerPerRound).
    struct SlotRound {
        uint64_t round = 0;
        uint32_t datagrams = 0;
        uint32_t messages = 0;
    };
    bool gated = false;  // server: Admit applies
    std::vector<SlotRound> rounds;
    uint64_t round = 0;
    uint32_t strangerDatagrams = 0;  // this round
    // Addresses whose datagrams of no peer (connection requests) are dropped
    // unanswered, and until when (see TransportServer::BarAddress).
    std::unordered_map<uint32_t, uint64_t> barred;
    static constexpr std::size_t kMaxBarred = 4096;
    uint64_t lastBarPurge = 0;
    bool Barred(uint32_t address) {
        const auto it = barred.find(address);
        if (it == barred.end()) return false;
        if (NowMs() < it->second) return true;
        barred.erase(it);
        return false;
    }
    SlotRound& RoundOf(std::size_t index) {
        SlotRound& r = rounds[index];
        if (r.round != round) r = SlotRound{round, 0, 0};
        return r;
    }
    void BeginRound() {
        ++round;
        strangerDatagrams = 0;
    }
    bool Admit(const ENetHost* h) override {
        if (!gated || h->receivedDataLength < sizeof(enet_uint16)) return true;
        enet_uint16 word = 0;
        std::memcpy(&word, h->receivedData, sizeof word);
        const std::size_t id =
            ENET_NET_TO_HOST_16(word) & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
        if (id < h->peerCount && id < rounds.size()) {
            const ENetPeer& p = h->peers[id];
            // Counted only when it really comes from that peer: a stranger
            // naming someone else's slot must not use up their budget.
            if (p.state != ENET_PEER_STATE_DISCONNECTED && p.address.host == h->receivedAddress.host &&
                p.address.port == h->receivedAddress.port) {
                SlotRound& r = RoundOf(id);
                // Only what waits in our queue: the library holds partly
                // received messages in its own count, which must be let
                // complete.
                const TransportPeer* peer = slots[id].get();
                const int64_t waiting = peer ? peer->m_undeliveredBytes.load(std::memory_order_relaxed) : 0;
                if (r.datagrams >= kDatagramsPerPeerPerRound || r.messages >= kMessagesPerPeerPerRound ||
                    waiting > kMaxUndeliveredBytes)
                    return false;
                ++r.datagrams;
                return true;
            }
        }
        if (!barred.empty() && Barred(h->receivedAddress.host)) return false;
        if (strangerDatagrams >= kStrangerDatagramsPerRound) return false;
        ++strangerDatagrams;
        return true;
    }

    // A sent message's bytes, adopted by its library packet instead of
    // copied into one; the holders are reused (under the host lock, as every
    // packet's end is).
    struct SentBytes {
        std::vector<uint8_t> bytes;
        Native* owner = nullptr;
        TransportPeer* peer = nullptr;  // whose queued bytes this packet counts in
    };
    std::vector<std::unique_ptr<SentBytes>> freeSent;
    static constexpr std::size_t kMaxFreeSent = 1024;
    ENetPacket* AdoptPacket(std::vector<uint8_t>& bytes, uint32_t flags, TransportPeer* peer) {
        std::unique_ptr<SentBytes> holder;
        if (freeSent.empty()) {
            holder = std::make_unique<SentBytes>();
            holder->owner = this;
        } else {
            holder = std::move(freeSent.back());
            freeSent.pop_back();
        }
        holder->bytes = std::move(bytes);
        holder->peer = peer;
        ENetPacket* packet = enet_packet_create(holder->bytes.data(), holder->bytes.size(),
                                                flags | ENET_PACKET_FLAG_NO_ALLOCATE);
        if (packet == nullptr) {
            Release(std::move(holder));
            return nullptr;
        }
        packet->userData = holder.release();
        packet->freeCallback = [](ENetPacket* p) {
            auto* sent = static_cast<SentBytes*>(p->userData);
            // The peer object outlives its library peer's packets (EndPeer
            // and Shutdown come after the reset).
            sent->peer->m_queuedBytes.fetch_sub(TransportPeer::QueuedCost(p->dataLength),
                                                std::memory_order_relaxed);
            sent->peer->m_queuedMessages.fetch_sub(1, std::memory_order_relaxed);
            sent->owner->Release(std::unique_ptr<SentBytes>(sent));
        };
        return packet;
    }
    // Sent messages' vectors, emptied, for the next frames (TakeSendBuffer).
    // Written on the host thread, taken on any.
    std::mutex spareMutex;
    std::vector<std::vector<uint8_t>> spare;  // under spareMutex
    static constexpr std::size_t kMaxSpare = 256;
    static constexpr std::size_t kMaxSpareCapacity = 4096;  // [Units: bytes]
    void Release(std::unique_ptr<SentBytes> holder) {
        if (holder->bytes.capacity() > 0 && holder->bytes.capacity() <= kMaxSpareCapacity) {
            holder->bytes.clear();
            std::lock_guard lock(spareMutex);
            if (spare.size() < kMaxSpare) spare.push_back(std::move(holder->bytes));
        }
        holder->bytes = {};
        holder->peer = nullptr;
        if (freeSent.size() < kMaxFreeSent) freeSent.push_back(std::move(holder));
    }
    std::unique_ptr<Impairment> impairment;  // soak tests only
    // Received messages' bytes, reused once their last holder lets go.
    std::shared_ptr<BufferPool> received = BufferPool::Create();
};

std::vector<uint8_t> TransportHost::TakeSendBuffer() {
    std::lock_guard lock(m_native->spareMutex);
    if (m_native->spare.empty()) return {};
    auto bytes = std::move(m_native->spare.back());
    m_native->spare.pop_back();
    return bytes;
}

TransportHost::TransportHost(Role role, INetEventListener* listener, TransportSettings settings)
    : m_role(role), m_listener(listener), m_settings(settings), m_native(std::make_unique<Native>()) {}

TransportHost::~TransportHost() {
    Stop();
    if (m_wakeFd >= 0) ::close(m_wakeFd);
}

bool TransportHost::Start(const std::string& bindAddress, int port, std::size_t peerCount) {
    if (m_started || port < 0 || port > 65535 || peerCount == 0) return false;
    in_addr a{};
    if (bindAddress.empty() || bindAddress == "0.0.0.0") {
        a.s_addr = INADDR_ANY;
    } else if (inet_pton(AF_INET, bindAddress.c_str(), &a) != 1) {
        return false;
    }
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) return false;
    m_native->bindAddress.host = a.s_addr;
    m_native->bindAddress.port = static_cast<enet_uint16>(port);
    m_native->peerCount = std::min<std::size_t>(peerCount, ENET_PROTOCOL_MAXIMUM_PEER_ID);
    m_native->slots.assign(m_native->peerCount, nullptr);
    m_native->rounds.assign(m_native->peerCount, {});
    m_native->gated = m_role == Role::Server;
    auto started = m_native->started.get_future();
    m_thread = std::thread([this] { ThreadMain(); });
    m_started = true;
    if (!started.get()) {
        m_thread.join();
        m_stopped = true;
        return false;
    }
    return true;
}

void TransportHost::Stop() {
    if (!m_started || m_stopped.exchange(true)) return;
    m_stopRequested = true;
    const uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(m_wakeFd, &one, sizeof one);
    if (m_thread.joinable()) m_thread.join();
    std::vector<std::thread> resolvers;
    {
        std::lock_guard lock(m_resolverMutex);
        resolvers.swap(m_resolvers);
    }
    for (auto& t : resolvers) t.join();
    {
        std::lock_guard lock(m_resolverMutex);
        m_resolving.clear();
    }
    std::lock_guard lock(m_eventMutex);
    m_events.clear();
    m_eventCount.store(0, std::memory_order_relaxed);
}

std::shared_ptr<TransportPeer> TransportHost::Connect(const std::string& address, int port,
                                                      const std::string& key) {
    CheckConnectionKey(key);
    std::shared_ptr<TransportPeer> peer(new TransportPeer(weak_from_this()));
    Command command;
    command.kind = Command::Kind::Connect;
    command.peer = peer;
    command.keyData = EncodeKey(key);
    command.startMs = NowMs();
    // Not running: nothing would resolve or connect, and a resolver thread
    // would outlive a Stop that has nothing to stop.
    if (port < 1 || port > 65535 || !m_started || m_stopped) {
        command.kind = Command::Kind::ConnectFailed;
        Push(std::move(command));
        return peer;
    }
    command.port = static_cast<uint16_t>(port);
    in_addr a{};
    if (inet_pton(AF_INET, address.c_str(), &a) == 1) {
        command.address = a.s_addr;
        Push(std::move(command));
        return peer;
    }
    // A name: resolve it on a helper thread, never on the caller's or the
    // network thread. The resolver cannot be interrupted, so the attempt's
    // time-out is kept by Housekeeping while it runs.
    command.hostName = address;
    std::lock_guard lock(m_resolverMutex);
    m_resolving.push_back({peer, command.startMs + m_settings.DisconnectTimeoutMs, address});
    m_resolvers.emplace_back([this, address, command = std::move(command)]() mutable {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* result = nullptr;
        if (::getaddrinfo(address.c_str(), nullptr, &hints, &result) == 0 && result != nullptr) {
            command.address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
        } else {
            command.kind = Command::Kind::ConnectFailed;
        }
        if (result) ::freeaddrinfo(result);
        Push(std::move(command));
    });
    return peer;
}

int TransportHost::Poll(int maxEvents, int overflowCount) {
    if (CanDrive()) Drive(nullptr, true);
    int handled = 0;
    // The count first: an empty poll takes no lock.
    while (m_eventCount.load(std::memory_order_acquire) > 0) {
        Event event;
        {
            std::lock_guard lock(m_eventMutex);
            if (m_stopped || m_events.empty()) break;
            if (maxEvents >= 0 && handled >= maxEvents &&
                !(overflowCount >= 1 && m_events.size() > static_cast<std::size_t>(overflowCount)))
                break;
            event = m_events.take_front();
            m_eventCount.store(m_events.size(), std::memory_order_relaxed);
        }
        if (event.kind == Event::Kind::Received && event.peer)
            event.peer->m_undeliveredBytes.fetch_sub(event.Cost(), std::memory_order_relaxed);
        Dispatch(event);
        ++handled;
    }
    return handled;
}

std::size_t TransportHost::QueuedEventCount() const {
    return m_eventCount.load(std::memory_order_acquire);
}

bool TransportHost::HoldsHost() const {
    for (const HostScope* s = HostScope::t_scope; s != nullptr; s = s->outer)
        if (s->host == this) return true;
    return false;
}

bool TransportHost::CanDrive() const {
    // An impaired host (soak tests) is serviced by its network thread alone.
    const bool impaired = m_settings.TestDropPercent > 0 || m_settings.TestMaxDelayMs > 0;
    return !m_settings.AsynchEvents && !impaired && m_started.load(std::memory_order_relaxed) &&
           !m_stopRequested.load(std::memory_order_relaxed) && !HoldsHost();
}

bool TransportHost::Drive(Command* command, bool service) {
    std::unique_lock lock(m_hostMutex, std::try_to_lock);
    if (!lock.owns_lock() || m_native->host == nullptr) return false;
    HostScope scope(this);
    m_driving.store(true, std::memory_order_seq_cst);
    RunCommands();  // what other threads queued goes first
    if (command) RunCommand(*command);
    if (service) ServiceLibrary();
    enet_host_flush(m_native->host);
    // A command queued while we held the host skipped waking the network
    // thread (see Push): run it before we let go. Pairs with Push as
    // WaitForWork does.
    for (;;) {
        m_driving.store(false, std::memory_order_seq_cst);
        if (m_commandCount.load(std::memory_order_seq_cst) == 0) break;
        m_driving.store(true, std::memory_order_seq_cst);
        RunCommands();
        enet_host_flush(m_native->host);
    }
    CountSentBytes();
    if (service) m_lastDrivenMs.store(NowMs(), std::memory_order_relaxed);
    return true;
}

bool TransportHost::QueueSend(const std::shared_ptr<TransportPeer>& peer, Delivery delivery,
                              std::vector<uint8_t> message) {
    if (!m_started || m_stopped) return false;
    Command command;
    command.kind = Command::Kind::Send;
    command.peer = peer;
    command.delivery = delivery;
    command.bytes = std::move(message);
    Push(std::move(command));
    return true;
}

void TransportHost::QueueDisconnect(const std::shared_ptr<TransportPeer>& peer) {
    auto state = peer->m_state.load();
    if (m_role == Role::Server && state == TransportPeerState::Connecting) {
        Reject(peer);
        return;
    }
    while (state == TransportPeerState::Connected || state == TransportPeerState::Connecting) {
        if (peer->m_state.compare_exchange_weak(state, TransportPeerState::Disconnecting)) {
            Command command;
            command.kind = Command::Kind::Disconnect;
            command.peer = peer;
            Push(std::move(command));
            return;
        }
    }
}

std::shared_ptr<TransportPeer> TransportHost::Accept(const std::shared_ptr<TransportPeer>& peer) {
    Event event;
    event.kind = Event::Kind::Connected;
    event.peer = peer;
    {
        // The network thread may end this peer at any moment; its
        // disconnection event must queue behind our connection event, so the
        // state change and the queueing happen under the event lock (EndPeer
        // queues under it too). With AsynchEvents we are on the network
        // thread and nothing can come between.
        std::unique_lock lock(m_eventMutex, std::defer_lock);
        if (!m_settings.AsynchEvents) lock.lock();
        auto expected = TransportPeerState::Connecting;
        if (!peer->m_state.compare_exchange_strong(expected, TransportPeerState::Connected)) return nullptr;
        m_connectedPeers.fetch_add(1);
        if (!m_settings.AsynchEvents) {
            m_events.push_back(std::move(event));
            m_eventCount.store(m_events.size(), std::memory_order_release);
        }
    }
    ConnectionState_Accepted(*peer);
    Command command;
    command.kind = Command::Kind::Accept;
    command.peer = peer;
    Push(std::move(command));
    if (m_settings.AsynchEvents) Dispatch(event);
    return peer;
}

void TransportHost::Bar(const std::string& address, uint32_t ms) {
    in_addr a{};
    if (m_role != Role::Server || ms == 0 || inet_pton(AF_INET, address.c_str(), &a) != 1) return;
    Command command;
    command.kind = Command::Kind::Bar;
    command.address = a.s_addr;
    command.startMs = NowMs() + ms;
    Push(std::move(command));
}

void TransportHost::Reject(const std::shared_ptr<TransportPeer>& peer, bool full) {
    auto expected = TransportPeerState::Connecting;
    if (!peer->m_state.compare_exchange_strong(expected, TransportPeerState::Disconnected)) return;
    ConnectionState_Rejected(*peer, full ? "full" : "refused by the owner");
    Command command;
    command.kind = Command::Kind::Reject;
    command.peer = peer;
    command.keyData = full ? kRejectFullCode : kRejectCode;  // the disconnect's data
    Push(std::move(command));
}

void TransportHost::Push(Command command) {
    if (HoldsHost()) {
        // Sends from a listener running inside a round go out at once.
        RunCommand(command);
        return;
    }
    // A server's sender (a worker with its response) only sends: reading
    // the socket and the receive budget's rounds belong to the poll.
    if (CanDrive() && Drive(&command, m_role == Role::Client)) return;
    {
        std::lock_guard lock(m_commandMutex);
        m_commands.push_back(std::move(command));
        m_commandCount.store(static_cast<int>(m_commands.size()), std::memory_order_seq_cst);
    }
    // Pairs with WaitForWork and the end of Drive: each clears its flag and
    // then reads the count, we set the count and then read the flags, so a
    // driver or the network thread sees the command, or we wake the thread.
    if (m_driving.load(std::memory_order_seq_cst)) return;
    if (!m_awake.load(std::memory_order_seq_cst)) {
        const uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(m_wakeFd, &one, sizeof one);
    }
}

void TransportHost::Emit(Event event) {
    if (m_settings.AsynchEvents) {
        Dispatch(event);
        return;
    }
    if (event.kind == Event::Kind::Received && event.peer)
        event.peer->m_undeliveredBytes.fetch_add(event.Cost(), std::memory_order_relaxed);
    std::lock_guard lock(m_eventMutex);
    m_events.push_back(std::move(event));
    m_eventCount.store(m_events.size(), std::memory_order_release);
}

void TransportHost::Dispatch(Event& event) {
    if (m_listener == nullptr) return;
    try {
        switch (event.kind) {
            case Event::Kind::Request: {
                ConnectionRequest request(shared_from_this(), event.peer, std::move(event.key));
                // Refuses a request left unanswered or whose handler failed;
                // no effect once answered.
                Oradun::ScopeExit refuseUnanswered([&] { request.Reject(); });
                m_listener->OnConnectionRequest(request);
                break;
            }
            case Event::Kind::Connected:
                m_listener->OnPeerConnected(event.peer);
                break;
            case Event::Kind::Disconnected:
                m_listener->OnPeerDisconnected(event.peer, event.reason, event.error);
                // The tag may hold the owner's peer object, which holds this
                // peer: drop it so neither keeps the other alive.
                event.peer->SetTag({});
                break;
            case Event::Kind::Received:
                m_listener->OnNetworkReceive(event.peer, event.message);
                break;
            case Event::Kind::NetworkError:
                m_listener->OnNetworkError(event.endPoint, event.error);
                break;
        }
    } catch (const std::exception& e) {
        LogError(std::string("Transport listener failed: ") + e.what());
    } catch (...) {
        LogError("Transport listener failed");
    }
}

void TransportHost::ThreadMain() {
    std::call_once(g_libraryInit, [] { enet_initialize(); });
    Native& n = *m_native;
    {
        std::lock_guard lock(m_hostMutex);
        n.host = enet_host_create(&n.bindAddress, n.peerCount, kChannelCount, 0, 0);
        if (n.host == nullptr) {
            n.started.set_value(false);
            return;
        }
        n.host->maximumPacketSize = kMaxMessageSize;
        n.host->maximumWaitingData = kMaxWaitingData;
        if (m_settings.TestDropPercent > 0 || m_settings.TestMaxDelayMs > 0) {
            n.impairment = std::make_unique<Impairment>(m_settings.TestDropPercent, m_settings.TestMaxDelayMs,
                                                        m_settings.TestSeed);
            n.impairment->Open(htons(n.host->address.port));
        }
        if (n.impairment || n.gated) n.host->intercept = Intercept;
        m_localPort = n.host->address.port;
    }
    n.started.set_value(true);
    while (!m_stopRequested.load()) {
        {
            std::lock_guard lock(m_hostMutex);
            HostScope scope(this);
            RunCommands();
            ServiceLibrary();
            Housekeeping();
            enet_host_flush(n.host);
            CountSentBytes();
        }
        WaitForWork();
    }
    std::lock_guard lock(m_hostMutex);
    HostScope scope(this);
    Shutdown();
}

void TransportHost::RunCommands() {
    // The count first: an empty queue takes no lock. Both vectors keep
    // their capacity, so a round allocates nothing.
    if (m_commandCount.load(std::memory_order_acquire) == 0) return;
    {
        std::lock_guard lock(m_commandMutex);
        m_running.swap(m_commands);
        m_commandCount.store(0, std::memory_order_relaxed);
    }
    for (auto& command : m_running) RunCommand(command);
    m_running.clear();
}

void TransportHost::RunCommand(Command& command) {
    Native& n = *m_native;
    if (command.kind == Command::Kind::Bar) {
        if (n.barred.size() < Native::kMaxBarred || n.barred.count(command.address) != 0)
            n.barred[command.address] = command.startMs;
        return;
    }
    const auto& peer = command.peer;
    auto* native = static_cast<ENetPeer*>(peer->m_native);
    switch (command.kind) {
        case Command::Kind::Bar:
            return;
        case Command::Kind::Send: {
            const int64_t size = TransportPeer::QueuedCost(command.bytes.size());
            const int64_t count = size > 0 ? 1 : 0;
            if (native == nullptr || native->state != ENET_PEER_STATE_CONNECTED) {
                peer->m_queuedBytes.fetch_sub(size, std::memory_order_relaxed);
                peer->m_queuedMessages.fetch_sub(count, std::memory_order_relaxed);
                return;
            }
            // An empty message has no buffer to adopt and counts nothing.
            ENetPacket* packet =
                command.bytes.empty()
                    ? enet_packet_create(nullptr, 0, PacketFlags(command.delivery))
                    : n.AdoptPacket(command.bytes, PacketFlags(command.delivery), peer.get());
            if (packet == nullptr) {
                peer->m_queuedBytes.fetch_sub(size, std::memory_order_relaxed);
                peer->m_queuedMessages.fetch_sub(count, std::memory_order_relaxed);
                return;
            }
            if (enet_peer_send(native, static_cast<uint8_t>(command.delivery), packet) < 0)
                enet_packet_destroy(packet);
            return;
        }
        case Command::Kind::Accept: {
            if (native == nullptr) return;
            ENetPacket* packet = enet_packet_create(&kAcceptMessage, 1, ENET_PACKET_FLAG_RELIABLE);
            if (packet != nullptr && enet_peer_send(native, kControlChannel, packet) < 0)
                enet_packet_destroy(packet);
            return;
        }
        case Command::Kind::Reject: {
            if (native == nullptr) return;
            enet_peer_disconnect(native, command.keyData);
            peer->m_deadlineMs = NowMs() + kRejectLingerMs;
            return;
        }
        case Command::Kind::Disconnect: {
            peer->m_localDisconnect = true;
            if (native != nullptr && peer->m_nativeConnected) {
                enet_peer_disconnect(native, kLeaveCode);
            } else {
                // Not through the handshake yet: the library ends such a peer
                // without an event, so report the end ourselves.
                if (native != nullptr) enet_peer_reset(native);
                EndPeer(peer, DisconnectReason::DisconnectPeerCalled, SocketError::Success);
            }
            return;
        }
        case Command::Kind::ConnectFailed: {
            if (peer->State() != TransportPeerState::Connecting) return;
            if (!command.hostName.empty()) ConnectionState_Unresolved(*peer, command.hostName, "not found");
            EndPeer(peer, DisconnectReason::HostUnreachable, SocketError::HostNotFound,
                    !command.hostName.empty());
            return;
        }
        case Command::Kind::Connect: {
            if (peer->State() != TransportPeerState::Connecting) return;
            peer->m_address = command.address;
            peer->m_port = command.port;
            const uint64_t now = NowMs();
            peer->m_deadlineMs = command.startMs + m_settings.DisconnectTimeoutMs;
            peer->m_lastHeardMs = now;
            if (now >= peer->m_deadlineMs) {  // the name took the whole time-out to resolve
                EndPeer(peer, DisconnectReason::ConnectionFailed, SocketError::TimedOut);
                return;
            }
            ENetAddress address{};
            address.host = command.address;
            address.port = command.port;
            ENetPeer* created = enet_host_connect(n.host, &address, kChannelCount, command.keyData);
            if (created == nullptr) {
                EndPeer(peer, DisconnectReason::ConnectionFailed, SocketError::SocketFailed);
                return;
            }
            enet_peer_timeout(created, ENET_PEER_TIMEOUT_LIMIT, m_settings.DisconnectTimeoutMs,
                              m_settings.DisconnectTimeoutMs);
            created->data = peer.get();
            peer->m_native = created;
            n.slots[static_cast<std::size_t>(created - n.host->peers)] = peer;
            ConnectionState_Connecting(*peer);
            return;
        }
    }
}

std::shared_ptr<TransportPeer> TransportHost::PeerOf(void* nativePeer) const {
    auto* p = static_cast<ENetPeer*>(nativePeer);
    if (p == nullptr || p->data == nullptr) return nullptr;
    const auto index = static_cast<std::size_t>(p - m_native->host->peers);
    return index < m_native->slots.size() ? m_native->slots[index] : nullptr;
}

void TransportHost::ServiceLibrary() {
    Native& n = *m_native;
    t_impairment = n.impairment.get();
    t_gate = &n;
    n.BeginRound();
    ENetEvent event;
    // Bounded: a flood cannot keep the thread from its commands and sends.
    for (int i = 0; i < 4096; ++i) {
        // Sends that came in meanwhile (workers' answers while we hold the
        // host) go out with the library's next flush, not after the pass.
        RunCommands();
        const int r = enet_host_service(n.host, &event, 0);
        if (r == 0) break;
        if (r < 0) {
            const uint64_t now = NowMs();
            if (m_role == Role::Server && now - n.lastNetworkError >= kNetworkErrorPeriodMs) {
                n.lastNetworkError = now;
                Event e;
                e.kind = Event::Kind::NetworkError;
                e.endPoint.Address = FormatAddress(n.host->address.host);
                e.endPoint.Port = n.host->address.port;
                e.error = SocketErrorFromErrno(errno);
                Emit(std::move(e));
            }
            break;
        }
        HandleLibraryEvent(&event);
    }
}

void TransportHost::HandleLibraryEvent(void* rawEvent) {
    Native& n = *m_native;
    auto& event = *static_cast<ENetEvent*>(rawEvent);
    ENetPeer* native = event.peer;
    switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            if (m_role == Role::Client) {
                auto peer = PeerOf(native);
                if (!peer) return;
                peer->m_nativeConnected = true;
                peer->m_address = native->address.host;
                peer->m_port = native->address.port;
                peer->m_lastHeardMs = NowMs();
                return;
            }
            std::shared_ptr<TransportPeer> peer(new TransportPeer(weak_from_this()));
            peer->m_native = native;
            peer->m_nativeConnected = true;
            peer->m_address = native->address.host;
            peer->m_port = native->address.port;
            peer->m_lastHeardMs = NowMs();
            native->data = peer.get();
            n.slots[static_cast<std::size_t>(native - n.host->peers)] = peer;
            enet_peer_timeout(native, ENET_PEER_TIMEOUT_LIMIT, m_settings.DisconnectTimeoutMs,
                              m_settings.DisconnectTimeoutMs);
            if (native->channelCount < kChannelCount) {
                peer->m_state = TransportPeerState::Disconnected;
                ConnectionState_Rejected(*peer, "too few channels");
                enet_peer_disconnect(native, kInvalidProtocolCode);
                peer->m_deadlineMs = NowMs() + kRejectLingerMs;
                return;
            }
            Event e;
            e.kind = Event::Kind::Request;
            e.peer = peer;
            e.key = DecodeKey(event.data);
            Emit(std::move(e));
            return;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
            auto peer = PeerOf(native);
            if (!peer) return;
            DisconnectReason reason;
            SocketError error = SocketError::Success;
            if (event.data == kRejectCode) {
                reason = DisconnectReason::ConnectionRejected;
            } else if (event.data == kRejectFullCode) {
                reason = DisconnectReason::ServerFull;
            } else if (event.data == kInvalidProtocolCode) {
                reason = DisconnectReason::InvalidProtocol;
            } else if (event.data != 0) {
                reason = DisconnectReason::RemoteConnectionClose;
            } else if (peer->m_localDisconnect) {
                reason = DisconnectReason::DisconnectPeerCalled;
            } else if (!peer->m_nativeConnected) {
                reason = DisconnectReason::ConnectionFailed;
                error = SocketError::TimedOut;
            } else {
                reason = DisconnectReason::Timeout;
                error = SocketError::TimedOut;
            }
            EndPeer(peer, reason, error);
            return;
        }
        case ENET_EVENT_TYPE_RECEIVE: {
            ENetPacket* packet = event.packet;
            auto peer = PeerOf(native);
            const uint8_t channel = event.channelID;
            if (peer && channel == kControlChannel) {
                const bool accept = packet->dataLength == 1 && packet->data[0] == kAcceptMessage;
                enet_packet_destroy(packet);
                if (m_role != Role::Client || !accept || !peer->m_nativeConnected) return;
                auto expected = TransportPeerState::Connecting;
                if (!peer->m_state.compare_exchange_strong(expected, TransportPeerState::Connected)) {
                    n.ClearEarly();
                    return;
                }
                ConnectionState_Accepted(*peer);
                Event e;
                e.kind = Event::Kind::Connected;
                e.peer = peer;
                Emit(std::move(e));
                for (auto& early : n.early) Emit(std::move(early));
                n.ClearEarly();
                return;
            }
            if (!peer || channel >= kDeliveryCount) {
                enet_packet_destroy(packet);
                return;
            }
            if (n.gated) ++n.RoundOf(static_cast<std::size_t>(native - n.host->peers)).messages;
            Event e;
            e.kind = Event::Kind::Received;
            e.peer = peer;
            e.message.Bytes = n.received->Make(packet->data, packet->dataLength);
            e.message.Offset = 0;
            e.message.DeliveryMethod = static_cast<Delivery>(channel);
            enet_packet_destroy(packet);
            const auto state = peer->State();
            if (state == TransportPeerState::Connected) {
                Emit(std::move(e));
            } else if (m_role == Role::Client && state == TransportPeerState::Connecting &&
                       n.early.size() < kMaxEarlyMessages &&
                       n.earlyBytes + e.message.Bytes->size() <= kMaxWaitingData) {
                n.earlyBytes += e.message.Bytes->size();
                n.early.push_back(std::move(e));
            }
            return;
        }
        case ENET_EVENT_TYPE_NONE:
            return;
    }
}

void TransportHost::EndPeer(const std::shared_ptr<TransportPeer>& peer, DisconnectReason reason,
                            SocketError error, bool logged) {
    Native& n = *m_native;
    if (auto* native = static_cast<ENetPeer*>(peer->m_native)) {
        native->data = nullptr;
        const auto index = static_cast<std::size_t>(native - n.host->peers);
        if (index < n.slots.size() && n.slots[index] == peer) n.slots[index] = nullptr;
        peer->m_native = nullptr;
    }
    const auto old = peer->m_state.exchange(TransportPeerState::Disconnected);
    if (old == TransportPeerState::Disconnected) return;  // rejected, or already reported
    if (!logged) {
        if (m_role == Role::Client && reason == DisconnectReason::ConnectionRejected)
            ConnectionState_Rejected(*peer, "refused by the server");
        else if (m_role == Role::Client && reason == DisconnectReason::ServerFull)
            ConnectionState_Rejected(*peer, "the server is full");
        else if (reason == DisconnectReason::Timeout || error == SocketError::TimedOut)
            ConnectionState_TimedOut(*peer, reason);
        else
            ConnectionState_Disconnected(*peer, reason, error);
    }
    if (m_role == Role::Server) {
        if (old == TransportPeerState::Connecting) return;  // never admitted: nothing to report
        m_connectedPeers.fetch_sub(1);
    } else {
        n.ClearEarly();
    }
    Event e;
    e.kind = Event::Kind::Disconnected;
    e.peer = peer;
    e.reason = reason;
    e.error = error;
    Emit(std::move(e));
}

const char* TransportHost::LogPrefix() const {
    return m_role == Role::Client ? "Transport client: " : "Transport server: ";
}

void TransportHost::LogState(const TransportPeer& peer, const char* kind, const std::string& line) {
    if (m_role == Role::Client) {
        NetCore::Log()->Info(line);
        return;
    }
    m_stateLog.Info(FormatAddress(peer.m_address.load(std::memory_order_relaxed)), kind, line);
}

void TransportHost::ConnectionState_Connecting(const TransportPeer& peer) {
    LogState(peer, "connecting", LogPrefix() + std::string("connecting to ") + peer.EndPoint().ToString());
}

void TransportHost::ConnectionState_Accepted(const TransportPeer& peer) {
    LogState(peer, "accepted", LogPrefix() + std::string("accepted ") + peer.EndPoint().ToString());
}

void TransportHost::ConnectionState_Rejected(const TransportPeer& peer, const char* why) {
    LogState(peer, "rejected",
             LogPrefix() + std::string("rejected ") + peer.EndPoint().ToString() + " (" + why + ")");
}

void TransportHost::ConnectionState_Unresolved(const TransportPeer& peer, const std::string& name,
                                               const char* why) {
    LogState(peer, "unresolved",
             LogPrefix() + std::string("cannot resolve ") + QuotedName(name) + " (" + why + ")");
}

void TransportHost::ConnectionState_TimedOut(const TransportPeer& peer, DisconnectReason reason) {
    LogState(
        peer, "timed out",
        LogPrefix() + std::string("timed out ") + peer.EndPoint().ToString() + " (" + ToString(reason) + ")");
}

void TransportHost::ConnectionState_Disconnected(const TransportPeer& peer, DisconnectReason reason,
                                                 SocketError error) {
    LogState(peer, "disconnected",
             LogPrefix() + std::string("disconnected ") + peer.EndPoint().ToString() + " (" +
                 ToString(reason) + ", " + ToString(error) + ")");
}

void TransportHost::Housekeeping() {
    Native& n = *m_native;
    const uint64_t now = NowMs();
    if (now - n.lastHousekeeping < kHousekeepingMs) return;
    n.lastHousekeeping = now;
    m_stateLog.Flush();
    if (n.impairment) n.impairment->KickDue(now);
    ExpireResolving(now);
    if (!n.barred.empty() && now - n.lastBarPurge >= 1000) {
        n.lastBarPurge = now;
        for (auto it = n.barred.begin(); it != n.barred.end();)
            it = now >= it->second ? n.barred.erase(it) : std::next(it);
    }
    const uint64_t timeout = m_settings.DisconnectTimeoutMs;
    for (auto& slot : n.slots) {
        if (!slot) continue;
        auto peer = slot;  // EndPeer clears the slot
        auto* native = static_cast<ENetPeer*>(peer->m_native);
        if (native == nullptr) continue;
        peer->m_roundTripTime.store(native->roundTripTime, std::memory_order_relaxed);
        const auto state = peer->State();
        if (m_role == Role::Server && state == TransportPeerState::Disconnected) {
            // Rejected: the slot is kept a little for the rejection to arrive.
            if (now >= peer->m_deadlineMs) {
                enet_peer_reset(native);
                EndPeer(peer, DisconnectReason::ConnectionRejected, SocketError::Success);
            }
            continue;
        }
        // An acknowledgement is the library's sign of life; it does not
        // come as an event.
        if (native->lastReceiveTime != peer->m_libraryHeard) {
            peer->m_libraryHeard = native->lastReceiveTime;
            peer->m_lastHeardMs = now;
        }
        const bool attemptOver =
            m_role == Role::Client && state == TransportPeerState::Connecting && now >= peer->m_deadlineMs;
        if (attemptOver || now - peer->m_lastHeardMs >= timeout) TimeOut(peer);
    }
}

void TransportHost::TimeOut(const std::shared_ptr<TransportPeer>& peer) {
    auto* native = static_cast<ENetPeer*>(peer->m_native);
    DisconnectReason reason = DisconnectReason::Timeout;
    SocketError error = SocketError::TimedOut;
    if (peer->m_localDisconnect) {
        // Our own disconnect that was never acknowledged.
        reason = DisconnectReason::DisconnectPeerCalled;
        error = SocketError::Success;
    } else if (!peer->m_nativeConnected ||
               (m_role == Role::Client && peer->State() == TransportPeerState::Connecting)) {
        reason = DisconnectReason::ConnectionFailed;  // never answered, or never accepted
    }
    if (native != nullptr) {
        if (native->state == ENET_PEER_STATE_CONNECTED)
            enet_peer_disconnect_now(native, kLeaveCode);  // in case only its way to us is lost
        else
            enet_peer_reset(native);
    }
    EndPeer(peer, reason, error);
}

void TransportHost::ExpireResolving(uint64_t now) {
    std::vector<Resolving> expired;
    {
        std::lock_guard lock(m_resolverMutex);
        auto keep = m_resolving.begin();
        for (auto& r : m_resolving) {
            // Resolved (the connect has the peer now) or ended: no longer ours.
            if (r.peer->m_native != nullptr || r.peer->State() != TransportPeerState::Connecting) continue;
            if (now >= r.deadlineMs) {
                expired.push_back(std::move(r));
                continue;
            }
            if (&*keep != &r) *keep = std::move(r);
            ++keep;
        }
        m_resolving.erase(keep, m_resolving.end());
    }
    for (auto& r : expired) {
        ConnectionState_Unresolved(*r.peer, r.name, "no answer in time");
        EndPeer(r.peer, DisconnectReason::HostUnreachable, SocketError::TimedOut, true);
    }
}

void TransportHost::CountSentBytes() {
    ENetHost* host = m_native->host;
    const uint64_t sent = host->totalSentData;
    if (sent == 0) return;
    host->totalSentData = 0;
    m_bytesSent.fetch_add(sent);
    if (m_bytesSentHook) m_bytesSentHook(sent);
}

void TransportHost::WaitForWork() {
    // The socket belongs to the library, whose calls are under the host lock;
    // polling its descriptor needs none (it only reads readiness).
    // No spinning here: on a loaded machine a spinning thread that yields
    // loses the processor for a whole scheduler tick, where a sleeping one
    // that is woken runs at once.
    const int socket = m_native->host->socket;
    m_awake.store(false, std::memory_order_seq_cst);
    Oradun::ScopeExit awake([&] { m_awake.store(true, std::memory_order_seq_cst); });
    if (m_commandCount.load(std::memory_order_seq_cst) > 0) return;
    pollfd fds[2] = {};
    fds[0].fd = m_wakeFd;
    fds[0].events = POLLIN;
    fds[1].fd = socket;
    fds[1].events = POLLIN;
    // A host driven lately: its driver reads the socket, so wake only for
    // commands and the update period's housekeeping.
    // Only until the grace runs out: a driver that stopped must not leave
    // the socket unread for a whole (long) update period.
    const uint64_t sinceDriven = NowMs() - m_lastDrivenMs.load(std::memory_order_relaxed);
    const bool driven = sinceDriven < kDrivenGraceMs;
    uint64_t waitMs = m_settings.UpdatePeriodMs;
    if (driven) waitMs = std::min<uint64_t>(waitMs, kDrivenGraceMs - sinceDriven);
    ::poll(fds, driven ? 1 : 2, static_cast<int>(waitMs));
    if (fds[0].revents & POLLIN) {
        uint64_t value = 0;
        [[maybe_unused]] auto r = ::read(m_wakeFd, &value, sizeof value);
    }
}

void TransportHost::Shutdown() {
    Native& n = *m_native;
    RunCommands();
    bool waiting = false;
    for (auto& slot : n.slots) {
        if (!slot || slot->m_native == nullptr) continue;
        auto* native = static_cast<ENetPeer*>(slot->m_native);
        if (native->state == ENET_PEER_STATE_CONNECTED) {
            enet_peer_disconnect(native, kLeaveCode);
            waiting = true;
        } else {
            enet_peer_reset(native);
            native->data = nullptr;
            slot->m_native = nullptr;
        }
    }
    const uint64_t deadline = NowMs() + kShutdownWaitMs;
    ENetEvent event;
    t_impairment = n.impairment.get();
    t_gate = nullptr;
    while (waiting && NowMs() < deadline) {
        const int r = enet_host_service(n.host, &event, 10);
        if (r > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        if (r > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer->data != nullptr) {
            auto peer = PeerOf(event.peer);
            event.peer->data = nullptr;
            if (peer) peer->m_native = nullptr;
        }
        waiting = false;
        for (auto& slot : n.slots)
            if (slot && slot->m_native != nullptr) waiting = true;
    }
    // Kept until the host is gone: its peers' packets still name them.
    std::vector<std::shared_ptr<TransportPeer>> keep;
    for (auto& slot : n.slots) {
        if (!slot) continue;
        slot->m_native = nullptr;
        if (slot->m_state.exchange(TransportPeerState::Disconnected) != TransportPeerState::Disconnected)
            ConnectionState_Disconnected(*slot, DisconnectReason::DisconnectPeerCalled, SocketError::Success);
        keep.push_back(std::move(slot));
        slot = nullptr;
    }
    enet_host_flush(n.host);
    CountSentBytes();
    enet_host_destroy(n.host);
    n.host = nullptr;
}

}  // namespace MMO::Network
