/*
 * Runs a poll loop on a background thread that accepts connections, gathers each request up to its
 * blank line, looks up the path and sends the prepared reply once its delay has passed. The socket
 * is already listening when the constructor returns, so a test can build URLs and connect at once.
 * Routes and logged targets are shared with the test under one mutex, while connections belong to
 * the loop until the destructor has joined it. A connection gets at most one answer and is then
 * closed.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: one thread, plain
// sockets, a table of routes by path (the part before '?'). A route answers
// at once or after a delay, with or without a Content-Length, or stalls
// (never answers, and counts the client hanging up). Unknown paths get 404;
// anything but a GET is hung up on.
// The thread ends when the server is destroyed or its lifetime runs out.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Tests {

class LocalHttpServer {
public:
    struct Route {
        int status = 200;
        std::string body;
        bool sendLength = true;  // false: the body ends when the connection closes
        bool stall = false;      // never answer
        std::chrono::milliseconds delay{0};

        static Route Answer(int status, std::string body, bool sendLength = true) {
            Route r;
            r.status = status;
            r.body = std::move(body);
            r.sendLength = sendLength;
            return r;
        }
        static Route Stall() {
            Route r;
            r.stall = true;
            return r;
        }
    };

    explicit LocalHttpServer(std::chrono::milliseconds lifetime = std::chrono::seconds(30)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listen < 0) throw std::runtime_error("socket");
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, so several servers can run side by side;
        // getsockname reads the choice back.
        a.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0)
            throw std::runtime_error("bind/listen");
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        // Set before the thread starts, because Run reads it without a lock.
        m_deadline = std::chrono::steady_clock::now() + lifetime;
        m_thread = std::thread([this] { Run(); });
    }

    ~LocalHttpServer() {
        // Run checks the flag once per pass, and the join must come before the closes because the
        // loop uses these sockets until it returns.
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        for (auto& c : m_conns) ::close(c.fd);
        ::close(m_listen);
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Works while the server runs. A second route for the same path replaces the first, but a
    // request already matched keeps its own copy.
    void AddRoute(const std::string& path, Route route) {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(route);
    }

    uint16_t Port() const { return m_port; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string Url(const std::string& target) const { return "http://" + HostPort() + target; }

    // Request targets (path and query) in arrival order.
    std::vector<std::string> Targets() const {
        std::lock_guard lock(m_mutex);
        return m_targets;
    }
    // Clients that hung up on a stalled route.
    int StalledHangUps() const { return m_hangUps.load(); }

private:
    using Clock = std::chrono::steady_clock;
    // One client's progress: bytes gather in in, then either stalled is set or out holds the reply
    // until sendAt. An fd of -1 marks the entry for removal.
    struct Conn {
        int fd = -1;
        std::string in;
        bool stalled = false;
        bool answered = false;
        Clock::time_point sendAt{};
        std::string out;
    };

    void Run() {
        while (!m_stop && Clock::now() < m_deadline) {
            // Rebuilt every pass so that fds[0] is the listener and fds[i + 1] belongs to
            // m_conns[i]. The 10 ms poll limit lets delayed replies and the stop flag be noticed
            // without socket traffic.
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (auto& c : m_conns) fds.push_back({c.fd, POLLIN, 0});
            ::poll(fds.data(), fds.size(), 10);
            if (fds[0].revents & POLLIN) Accept();
            for (size_t i = 0; i < m_conns.size(); ++i) {
                // Accept may just have appended a connection that was not polled: with one older
                // client fds has 2 entries, so i = 1 fails 2 > 2 and is read next pass.
                if (fds.size() > i + 1 && (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)))
                    Read(m_conns[i]);
                Conn& c = m_conns[i];
                if (!c.out.empty() && Clock::now() >= c.sendAt) Send(c);
            }
            // Removal waits until the loop is over, since erasing earlier would shift m_conns
            // against fds.
            std::erase_if(m_conns, [](const Conn& c) {
                if (c.fd >= 0) return false;
                return true;
            });
        }
    }

    void Accept() {
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        timeval tv{2, 0};  // a client that stops reading never holds the thread longer
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        Conn c;
        c.fd = fd;
        m_conns.push_back(std::move(c));
    }

    void Read(Conn& c) {
        char buf[4096];
        ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) {
            // Zero means the client closed; EAGAIN only means there is nothing to read yet, so the
            // connection stays.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                if (c.stalled) ++m_hangUps;
                ::close(c.fd);
                c.fd = -1;
            }
            return;
        }
        // Later bytes are still received but dropped, which keeps hang-ups on a stalled route
        // detectable.
        if (c.answered || c.stalled) return;
        c.in.append(buf, static_cast<size_t>(n));
        // Not HTTP (a TLS hello, say) or a header longer than any of ours: hang up.
        bool notHttp = c.in.size() >= 4 && c.in.compare(0, 4, "GET ") != 0;
        if (notHttp || c.in.size() > 16384) {
            ::close(c.fd);
            c.fd = -1;
            return;
        }
        auto end = c.in.find("\r\n\r\n");
        if (end == std::string::npos) return;
        auto sp1 = c.in.find(' ');
        auto sp2 = c.in.find(' ', sp1 + 1);
        // "GET /a?x=1 HTTP/1.1" gives the target "/a?x=1" and the path "/a"; without a '?' the
        // path is the whole target.
        std::string target = (sp1 == std::string::npos || sp2 == std::string::npos)
                                 ? std::string()
                                 : c.in.substr(sp1 + 1, sp2 - sp1 - 1);
        std::string path = target.substr(0, target.find('?'));
        Route route;
        bool found = false;
        {
            std::lock_guard lock(m_mutex);
            // Logged before the lookup, so unknown and stalled targets are listed too.
            m_targets.push_back(target);
            auto it = m_routes.find(path);
            if (it != m_routes.end()) {
                route = it->second;
                found = true;
            }
        }
        if (!found) route = Route::Answer(404, "not found");
        if (route.stall) {
            c.stalled = true;
            return;
        }
        c.answered = true;
        c.out = "HTTP/1.1 " + std::to_string(route.status) + " X\r\nConnection: close\r\n";
        if (route.sendLength) c.out += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
        c.out += "\r\n" + route.body;
        // With no delay the reply is due immediately, and Run sends it in the same pass.
        c.sendAt = Clock::now() + route.delay;
    }

    void Send(Conn& c) {
        size_t sent = 0;
        while (sent < c.out.size()) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
            // client into an error instead of a SIGPIPE that would end the test process; an error
            // or the send time-out drops the rest.
            ssize_t n = ::send(c.fd, c.out.data() + sent, c.out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        c.out.clear();
        ::shutdown(c.fd, SHUT_WR);
        ::close(c.fd);
        c.fd = -1;
    }

    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_hangUps{0};
    Clock::time_point m_deadline;
    mutable std::mutex m_mutex;
    std::map<std::string, Route> m_routes;
    std::vector<std::string> m_targets;
    std::vector<Conn> m_conns;  // server thread only
    std::thread m_thread;
};

}  // namespace Tests
