#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/net/INetEventListener.h"
#include "model/net/LogLimiter.h"
#include "model/net/RingQueue.h"
#include "model/net/TransportPeer.h"
#include "model/net/TransportSettings.h"

namespace MMO::Network {

// The engine under TransportClient and TransportServer: one library host
// driven by its own network thread. Other threads talk to it through a
// command queue and a wake-up descriptor, and it hands events back through
// an event queue (or directly, with AsynchEvents). Every library call holds
// the host lock; the network thread takes it for each round, and a host
// without AsynchEvents is also driven by the threads that poll and send on
// it (try-lock only: they never wait for the network thread), which spares
// the thread hand-offs of a round trip: a client's user reads and sends, a
// server's poll reads and a server's senders (its workers) send. Use it
// through the two facades.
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
    // A client without AsynchEvents first services the library itself when
    // the network thread is not at it.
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
    std::vector<uint8_t> TakeSendBuffer();
    std::shared_ptr<TransportPeer> Accept(const std::shared_ptr<TransportPeer>& peer);
    // full: the refusal says the server is full.
    void Reject(const std::shared_ptr<TransportPeer>& peer, bool full = false);
    // Server: see TransportServer::BarAddress. Any thread.
    void Bar(const std::string& address, uint32_t ms);

private:
    struct Command;
    struct Event;
    struct Native;

    void ThreadMain();
    // Caller holds m_hostMutex.
    void RunCommands();
    void RunCommand(Command& command);
    void ServiceLibrary();
    void HandleLibraryEvent(void* event);
    void Housekeeping();
    // Ends a peer that has been silent for the disconnect time-out, or a
    // connection attempt that has run out of it.
    void TimeOut(const std::shared_ptr<TransportPeer>& peer);
    // Ends the attempts whose name has not resolved within the time-out.
    void ExpireResolving(uint64_t now);
    void CountSentBytes();
    // One round on the caller's thread: the queued commands, command (if
    // any), one pass over the socket when service is set, the flush; false
    // when the network thread, another driver or a stop holds the host.
    bool Drive(Command* command, bool service);
    bool CanDrive() const;
    void WaitForWork();
    void Shutdown();
    void Push(Command command);
    void Emit(Event event);
    void Dispatch(Event& event);
    // logged: the state change has been logged already.
    void EndPeer(const std::shared_ptr<TransportPeer>& peer, DisconnectReason reason, SocketError error,
                 bool logged = false);
    std::shared_ptr<TransportPeer> PeerOf(void* nativePeer) const;

    // One function per connection state change, each logging it once: the
    // end point and the cause, never the connection key.
    void ConnectionState_Connecting(const TransportPeer& peer);
    void ConnectionState_Accepted(const TransportPeer& peer);
    void ConnectionState_Rejected(const TransportPeer& peer, const char* why);
    void ConnectionState_Unresolved(const TransportPeer& peer, const std::string& name, const char* why);
    void ConnectionState_TimedOut(const TransportPeer& peer, DisconnectReason reason);
    void ConnectionState_Disconnected(const TransportPeer& peer, DisconnectReason reason, SocketError error);
    // A server's lines are limited per remote address and kind: clients that
    // connect again and again must not flood the log.
    void LogState(const TransportPeer& peer, const char* kind, const std::string& line);
    // "Transport client: " or "Transport server: ".
    const char* LogPrefix() const;
    // This thread holds the host lock (the network thread in its round, or a
    // driving client thread): a command runs at once.
    bool HoldsHost() const;

    const Role m_role;
    INetEventListener* m_listener;
    const TransportSettings m_settings;
    std::unique_ptr<Native> m_native;

    std::thread m_thread;
    std::atomic<bool> m_stopRequested{false};
    // Read by senders on any thread.
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_stopped{false};
    int m_wakeFd = -1;

    // Held around every library call.
    std::mutex m_hostMutex;
    std::vector<Command> m_running;  // under m_hostMutex: the batch being run, reused

    std::mutex m_commandMutex;
    std::vector<Command> m_commands;     // under m_commandMutex, reused
    std::atomic<int> m_commandCount{0};  // m_commands.size(), read without the lock
    // False only while the network thread waits in poll: a command queued
    // while it is awake is run before it waits, without a wake-up.
    std::atomic<bool> m_awake{true};
    // When a thread last drove the host with a pass over the socket (a
    // client's user, a server's poll). While that is recent the network
    // thread leaves the socket to the driver and keeps only the housekeeping
    // (pings, resends, time-outs) of the update period.
    std::atomic<uint64_t> m_lastDrivenMs{0};
    // A driver holds the host and runs the commands queued before it lets
    // go, so queueing one needs no wake-up.
    std::atomic<bool> m_driving{false};

    mutable std::mutex m_eventMutex;
    RingQueue<Event> m_events;                 // under m_eventMutex
    std::atomic<std::size_t> m_eventCount{0};  // m_events.size(), read without the lock

    // Attempts whose host name is being resolved, for their time-out.
    struct Resolving {
        std::shared_ptr<TransportPeer> peer;
        uint64_t deadlineMs = 0;
        std::string name;
    };
    std::mutex m_resolverMutex;
    std::vector<std::thread> m_resolvers;  // under m_resolverMutex
    std::vector<Resolving> m_resolving;    // under m_resolverMutex

    std::atomic<int> m_localPort{0};
    std::atomic<int> m_connectedPeers{0};
    std::atomic<uint64_t> m_bytesSent{0};
    std::function<void(uint64_t)> m_bytesSentHook;
    LogLimiter m_stateLog;
};

}  // namespace MMO::Network
