#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/net/INetEventListener.h"
#include "model/net/LogLimiter.h"
#include "model/net/TransportPeer.h"
#include "model/net/TransportSettings.h"

namespace MMO::Network {

// The engine under TransportClient and TransportServer: one library host
// driven by its own network thread. Every library call happens on that
// thread; other threads talk to it through a command queue and a wake-up
// descriptor, and it hands events back through an event queue (or directly,
// with AsynchEvents). Use it through the two facades.
class TransportHost : public std::enable_shared_from_this<TransportHost> {
public:
    enum class Role { Client, Server };

    TransportHost(Role role, INetEventListener* listener, TransportSettings settings);
    ~TransportHost();
    TransportHost(const TransportHost&) = delete;
    TransportHost& operator=(const TransportHost&) = delete;

    // Binds and starts the network thread; false when the socket could not
    // be bound. peerCount is the number of library peer slots.
    bool Start(const std::string& bindAddress, int port, std::size_t peerCount);
    // Tells every connected peer that we leave (waiting briefly for their
    // acknowledgement), then ends the thread. No event is handed over after.
    void Stop();

    // Client: starts one connection attempt; the peer comes back at once.
    std::shared_ptr<TransportPeer> Connect(const std::string& address, int port, const std::string& key);

    // Hands queued events to the listener on the caller's thread: one at a
    // time in arrival order until none is left, except that a non-negative
    // maxEvents stops it after that many, unless overflowCount >= 1 and more
    // than overflowCount events are still waiting. Returns the events handled.
    int Poll(int maxEvents, int overflowCount);
    std::size_t QueuedEventCount() const;

    int LocalPort() const { return m_localPort.load(); }
    // Peers accepted and not yet disconnected (server).
    int ConnectedPeersCount() const { return m_connectedPeers.load(); }
    // Every byte of every datagram sent.
    uint64_t BytesSent() const { return m_bytesSent.load(); }
    // Called on the network thread with the bytes of each batch of datagrams
    // sent; set before Start.
    void SetBytesSentHook(std::function<void(uint64_t)> hook) { m_bytesSentHook = std::move(hook); }

    // Used by TransportPeer and ConnectionRequest.
    bool QueueSend(const std::shared_ptr<TransportPeer>& peer, Delivery delivery,
                   std::vector<uint8_t> message);
    void QueueDisconnect(const std::shared_ptr<TransportPeer>& peer);
    std::shared_ptr<TransportPeer> Accept(const std::shared_ptr<TransportPeer>& peer);
    void Reject(const std::shared_ptr<TransportPeer>& peer);

private:
    struct Command;
    struct Event;
    struct Native;

    void ThreadMain();
    void RunCommands();
    void RunCommand(Command& command);
    void ServiceLibrary();
    void HandleLibraryEvent(void* event);
    void Housekeeping();
    void CountSentBytes();
    void WaitForWork();
    void Shutdown();
    void Push(Command command);
    void Emit(Event event);
    void Dispatch(Event& event);
    void EndPeer(const std::shared_ptr<TransportPeer>& peer, DisconnectReason reason, SocketError error);
    std::shared_ptr<TransportPeer> PeerOf(void* nativePeer) const;

    // One function per connection state change, each logging it once: the
    // end point and the cause, never the connection key.
    void ConnectionState_Connecting(const TransportPeer& peer);
    void ConnectionState_Accepted(const TransportPeer& peer);
    void ConnectionState_Rejected(const TransportPeer& peer, const char* why);
    void ConnectionState_TimedOut(const TransportPeer& peer, DisconnectReason reason);
    void ConnectionState_Disconnected(const TransportPeer& peer, DisconnectReason reason, SocketError error);
    // A server's lines are limited per remote address and kind: clients that
    // connect again and again must not flood the log.
    void LogState(const TransportPeer& peer, const char* kind, const std::string& line);
    // "Transport client: " or "Transport server: ".
    const char* LogPrefix() const;
    bool OnNetworkThread() const { return std::this_thread::get_id() == m_threadId; }

    const Role m_role;
    INetEventListener* m_listener;
    const TransportSettings m_settings;
    std::unique_ptr<Native> m_native;

    std::thread m_thread;
    // Written by the network thread before Start returns, read by any thread.
    std::thread::id m_threadId;
    std::atomic<bool> m_stopRequested{false};
    // Read by senders on any thread.
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_stopped{false};
    int m_wakeFd = -1;

    std::mutex m_commandMutex;
    std::deque<Command> m_commands;

    mutable std::mutex m_eventMutex;
    std::deque<Event> m_events;

    std::mutex m_resolverMutex;
    std::vector<std::thread> m_resolvers;

    std::atomic<int> m_localPort{0};
    std::atomic<int> m_connectedPeers{0};
    std::atomic<uint64_t> m_bytesSent{0};
    std::function<void(uint64_t)> m_bytesSentHook;
    LogLimiter m_stateLog;
};

}  // namespace MMO::Network
