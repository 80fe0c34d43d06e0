// HttpClient over libcurl's multi interface: the only source that sees curl.
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <mutex>
#include <vector>

#include "engine/services/HttpClient.h"

namespace Oradun::Engine::Services {

// Nested in HttpRequest so that a plain function pointer given to curl can still reach the
// request's private members.
struct HttpRequest::Backend {
    static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
        auto* r = static_cast<HttpRequest*>(user);
        size_t n = size * count;
        // Compares with the room left, which the min keeps from wrapping below zero. With a cap of
        // 100 and 90 bytes held, a 16-byte piece is refused whole. The flag lets Poll tell this
        // stop from other write errors.
        if (n > r->m_options.maxBodyBytes - std::min(r->m_body.size(), r->m_options.maxBodyBytes)) {
            r->m_overCap = true;
            return 0;  // anything but n stops the transfer with CURLE_WRITE_ERROR
        }
        r->m_body.append(data, n);
        return n;
    }
};

// A request sits in pending while its transfer runs and in finished until its callback is due.
// These shared pointers keep it alive even if the caller drops its own, which matters because curl
// holds only a raw pointer.
struct HttpClient::Impl {
    LogSink log;
    CURLM* multi = nullptr;
    std::vector<std::shared_ptr<HttpRequest>> pending;
    std::vector<std::shared_ptr<HttpRequest>> finished;  // their callbacks run at the next Poll

    std::shared_ptr<HttpRequest> Take(HttpRequest& request) {
        auto it =
            std::find_if(pending.begin(), pending.end(), [&](const auto& p) { return p.get() == &request; });
        if (it == pending.end()) return nullptr;
        // Copied before the erase, which might otherwise destroy the request the caller is still
        // working on.
        auto held = *it;
        pending.erase(it);
        return held;
    }
};

namespace {

// curl keeps process-wide state that must be made once, before any handle.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsHttpUrl(std::string_view url) {
    auto starts = [&](std::string_view p) {
        if (url.size() < p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

long ToMillis(double seconds) {
    // Written as a negation so that NaN lands here too. The least result is 1 because curl reads a
    // total timeout of 0 as no limit. So 2.5 gives 2500, and 0.0001, which rounds to 0, gives 1.
    if (!(seconds > 0.0)) return 1;
    if (seconds > 86400.0) return 86400L * 1000L;
    return std::max(1L, std::lround(seconds * 1000.0));
}

}  // namespace

void HttpRequest::Abort() {
    // Finish clears the client pointer, so aborting a completed request, or one whose client is
    // gone, does nothing.
    if (m_state == EHttpState::Pending && m_client) m_client->AbortRequest(*this);
}

HttpClient::HttpClient(LogSink log) : m_impl(std::make_unique<Impl>()) {
    GlobalInit();
    m_impl->log = std::move(log);
    m_impl->multi = curl_multi_init();
}

HttpClient::~HttpClient() {
    // Easy handles must leave the multi handle before it is cleaned up. Requests still held by
    // callers end as Aborted with no client to call back into, and their callbacks do not run.
    for (auto& r : m_impl->pending) {
        auto* easy = static_cast<CURL*>(r->m_handle);
        curl_multi_remove_handle(m_impl->multi, easy);
        curl_easy_cleanup(easy);
        r->m_handle = nullptr;
        r->m_client = nullptr;
        r->m_state = EHttpState::Aborted;
        r->m_error = "client closed";
    }
    if (m_impl->multi) curl_multi_cleanup(m_impl->multi);
}

std::shared_ptr<HttpRequest> HttpClient::Get(std::string url, const HttpOptions& options,
                                             HttpRequest::Callback onDone) {
    auto r = std::make_shared<HttpRequest>();
    r->m_url = std::move(url);
    r->m_options = options;
    r->m_onDone = std::move(onDone);
    r->m_client = this;
    // Queued before anything can fail, so that Finish finds it and a refused URL also reports
    // through its callback at the next Poll, not from inside Get.
    m_impl->pending.push_back(r);

    CURL* easy = (IsHttpUrl(r->m_url) && m_impl->multi) ? curl_easy_init() : nullptr;
    if (!easy) {
        Finish(*r, EHttpState::Failed,
               IsHttpUrl(r->m_url) ? "no transfer handle" : "not an http or https URL");
        return r;
    }
    r->m_handle = easy;
    long timeout = ToMillis(options.timeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_URL, r->m_url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);  // never SIGALRM from the resolver in our process
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed: it completes as Done with its 3xx status.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, options.verifyTls ? 1L : 0L);
    // The value 2 makes curl require that the certificate matches the host name.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, options.verifyTls ? 2L : 0L);
    // A declared length over the cap ends the transfer before any body.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequest::Backend::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, r.get());
    // Lets Poll get from a finished easy handle back to its request.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, r.get());
    if (curl_multi_add_handle(m_impl->multi, easy) != CURLM_OK)
        Finish(*r, EHttpState::Failed, "transfer not started");
    return r;
}

void HttpClient::Finish(HttpRequest& request, EHttpState state, std::string error) {
    // Held from here on, since the pending list may have had the last reference. It is null for a
    // request no longer pending, which is then not queued twice.
    auto held = m_impl->Take(request);
    if (request.m_handle) {
        auto* easy = static_cast<CURL*>(request.m_handle);
        curl_multi_remove_handle(m_impl->multi, easy);
        curl_easy_cleanup(easy);
        request.m_handle = nullptr;
    }
    request.m_client = nullptr;
    request.m_state = state;
    request.m_error = std::move(error);
    // Only a completed transfer keeps its body, so partial data is not mistaken for an answer.
    if (state != EHttpState::Done) request.m_body.clear();
    if (held) m_impl->finished.push_back(std::move(held));
}

void HttpClient::AbortRequest(HttpRequest& request) {
    // The state changes at once, but the callback waits for the next Poll.
    Finish(request, EHttpState::Aborted, "aborted");
}

void HttpClient::Poll() {
    if (m_impl->multi && !m_impl->pending.empty()) {
        int running = 0;
        curl_multi_perform(m_impl->multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(m_impl->multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            char* priv = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
            auto* r = reinterpret_cast<HttpRequest*>(priv);
            if (!r) continue;
            // Copied out before Finish, because removing the easy handle invalidates msg.
            CURLcode code = msg->data.result;
            if (code == CURLE_OK) {
                // Done means that an HTTP answer arrived, whatever its status: a 404 ends here
                // too.
                curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &r->m_status);
                Finish(*r, EHttpState::Done, {});
            } else if (code == CURLE_OPERATION_TIMEDOUT) {
                Finish(*r, EHttpState::TimedOut, curl_easy_strerror(code));
            } else if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && r->m_overCap)) {
                // Reached in two ways: curl saw a declared length over the cap, or OnWrite stopped
                // a body that outgrew it.
                Finish(*r, EHttpState::TooLarge,
                       "body over " + std::to_string(r->m_options.maxBodyBytes) + " bytes");
            } else {
                Finish(*r, EHttpState::Failed, curl_easy_strerror(code));
            }
        }
    }
    std::vector<std::shared_ptr<HttpRequest>> done;
    // Callbacks may start or abort requests, which can append to finished. Swapping the list out
    // keeps this loop's iterators valid and leaves those additions for the next Poll.
    done.swap(m_impl->finished);
    for (auto& r : done) {
        if (!r->m_onDone) continue;
        // A throwing callback is logged, so the remaining ones still run and nothing escapes into
        // the frame loop.
        try {
            r->m_onDone(*r);
        } catch (const std::exception& e) {
            Report(m_impl->log, LogLevel::Error, std::string("HTTP callback failed: ") + e.what());
        } catch (...) {
            Report(m_impl->log, LogLevel::Error, "HTTP callback failed");
        }
    }
}

std::size_t HttpClient::PendingCount() const {
    // Requests that have ended and only await their callback are not counted.
    return m_impl->pending.size();
}

}  // namespace Oradun::Engine::Services
