#pragma once
// HTTP GET requests that never block the frame loop: Get() starts a
// transfer and Poll(), called once a frame, moves every transfer on and
// finishes those that ended. Each request ends exactly once, as Done (an
// answer arrived, whatever its status code), Failed, TimedOut, Aborted or
// TooLarge; its completion callback runs inside Poll().
//
// Only http and https URLs are fetched; HTTPS peers are verified unless the
// request says otherwise. A body over the request's cap ends the transfer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/EnumList.h"
#include "engine/core/Routine.h"
#include "engine/services/ServiceLog.h"

namespace Oradun::Engine::Services {

#define RC_HTTP_STATE_LIST(X) \
    X(Pending, 0) X(Done, 1) X(Failed, 2) X(TimedOut, 3) X(Aborted, 4) X(TooLarge, 5)
RC_ENUM(EHttpState, int32_t, RC_HTTP_STATE_LIST)

struct HttpOptions {
    // Whole transfer, connection included. [Limit: > 0] [Units: s]
    double timeoutSeconds = 10.0;
    // Largest body kept. [Limit: > 0] [Units: bytes]
    std::size_t maxBodyBytes = 4u << 20;
    // Off only for a peer known by other means (tests); never for servers.
    bool verifyTls = true;
};

class HttpClient;

class HttpRequest {
public:
    using Callback = std::function<void(const HttpRequest&)>;

    const std::string& Url() const { return m_url; }
    EHttpState State() const { return m_state; }
    bool IsDone() const { return m_state != EHttpState::Pending; }
    // Done with a status code of 200 to 299.
    bool Succeeded() const { return m_state == EHttpState::Done && m_status >= 200 && m_status < 300; }
    long StatusCode() const { return m_status; }
    const std::string& Body() const { return m_body; }
    // Why it failed; empty when Done.
    const std::string& Error() const { return m_error; }

    // Ends a pending request at once as Aborted (its connection closed);
    // the callback runs at the next Poll(). Nothing once it ended.
    void Abort();

private:
    friend class HttpClient;
    struct Backend;

    std::string m_url;
    HttpOptions m_options;
    Callback m_onDone;
    EHttpState m_state = EHttpState::Pending;
    long m_status = 0;
    std::string m_body;
    std::string m_error;
    bool m_overCap = false;
    HttpClient* m_client = nullptr;  // while pending
    void* m_handle = nullptr;        // the backend's transfer, while pending
};

class HttpClient {
public:
    explicit HttpClient(LogSink log = {});
    // Pending requests end as Aborted; their callbacks do not run.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a GET. A URL that is not http(s) ends the request as Failed at
    // the next Poll().
    std::shared_ptr<HttpRequest> Get(std::string url, const HttpOptions& options = {},
                                     HttpRequest::Callback onDone = {});

    // Moves every transfer on without waiting and runs the callbacks of
    // those that ended; a throwing callback is reported and the rest run.
    void Poll();

    std::size_t PendingCount() const;

private:
    friend class HttpRequest;
    struct Impl;
    void Finish(HttpRequest& request, EHttpState state, std::string error);
    void AbortRequest(HttpRequest& request);

    std::unique_ptr<Impl> m_impl;
};

// In a routine, `co_await WaitForRequest(request);` resumes in the routine
// phase of the first frame after the request ended (any way).
inline WaitUntil WaitForRequest(std::shared_ptr<HttpRequest> request) {
    return WaitUntil{[r = std::move(request)] { return r->IsDone(); }};
}

}  // namespace Oradun::Engine::Services
