/*
 * These tests run the HTTP client against a local server and check the final state each request
 * reaches: done, failed, timed out, too large or aborted. Requests move forward only while the
 * client is polled, so a helper polls in a loop as frames would, with a time bound. The tests also
 * check when callbacks run, how often, and that their exceptions reach the log. Handles are
 * shared, so a request can still be read after its client has ended.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/services/HttpClient.h"
#include "tests/support/http/LocalHttpServer.h"
#include "tests/support/services/SinkCapture.h"

namespace {

using Oradun::Engine::Services::EHttpState;
using Oradun::Engine::Services::HttpClient;
using Oradun::Engine::Services::HttpOptions;
using Oradun::Engine::Services::HttpRequest;
using Route = Tests::LocalHttpServer::Route;
using namespace std::chrono_literals;

// Polls as a frame loop would, every 5 ms, until done or the bound passes.
bool PollUntil(HttpClient& http, const std::function<bool()>& done, std::chrono::milliseconds bound = 5s) {
    auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        http.Poll();
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class HttpClientTest : public ::testing::Test {
protected:
    // The log is declared before the client, which takes its sink. Members are destroyed in
    // reverse, so the client ends while the log and server still exist.
    Tests::LocalHttpServer server;
    Tests::SinkCapture log;
    HttpClient http{log.Sink()};
};

TEST_F(HttpClientTest, AnAnswerEndsDoneWithItsBodyAndStatus) {
    server.AddRoute("/ping.txt", Route::Answer(200, "pong"));
    server.AddRoute("/missing", Route::Answer(404, "no"));
    int calls = 0;
    auto ok = http.Get(server.Url("/ping.txt?123"), {}, [&](const HttpRequest& r) {
        ++calls;
        EXPECT_EQ(r.State(), EHttpState::Done);
    });
    auto missing = http.Get(server.Url("/missing"));
    EXPECT_FALSE(ok->IsDone());  // nothing happens before the first Poll
    ASSERT_TRUE(PollUntil(http, [&] { return ok->IsDone() && missing->IsDone(); }));
    EXPECT_TRUE(ok->Succeeded());
    EXPECT_EQ(ok->StatusCode(), 200);
    EXPECT_EQ(ok->Body(), "pong");
    EXPECT_EQ(missing->State(), EHttpState::Done);  // an answer, if not a good one
    EXPECT_EQ(missing->StatusCode(), 404);
    EXPECT_FALSE(missing->Succeeded());
    // One more Poll after completion shows that the callback does not run a second time.
    http.Poll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(http.PendingCount(), 0u);
    // The route is matched without the query, yet the server must receive the query unchanged.
    EXPECT_EQ(server.Targets().at(0), "/ping.txt?123");
}

TEST_F(HttpClientTest, ASilentServerTimesOut) {
    server.AddRoute("/slow", Route::Stall());
    HttpOptions o;
    o.timeoutSeconds = 0.3;
    auto start = std::chrono::steady_clock::now();
    auto r = http.Get(server.Url("/slow"), o);
    ASSERT_TRUE(PollUntil(http, [&] { return r->IsDone(); }));
    EXPECT_EQ(r->State(), EHttpState::TimedOut);
    // Slightly less than the 0.3 s timeout, to leave room for timer granularity, but enough to
    // rule out an immediate failure.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
    EXPECT_TRUE(r->Body().empty());
}

TEST_F(HttpClientTest, AbortClosesTheConnectionAtOnce) {
    server.AddRoute("/slow", Route::Stall());
    int calls = 0;
    auto r = http.Get(server.Url("/slow"), {}, [&](const HttpRequest& done) {
        ++calls;
        EXPECT_EQ(done.State(), EHttpState::Aborted);
    });
    // Waits until the server has seen the request, so the abort hits an open connection and not
    // one still being set up.
    ASSERT_TRUE(PollUntil(http, [&] { return !server.Targets().empty(); }));
    r->Abort();
    EXPECT_EQ(r->State(), EHttpState::Aborted);
    EXPECT_EQ(http.PendingCount(), 0u);
    r->Abort();  // a second abort does nothing
    http.Poll();
    EXPECT_EQ(calls, 1);
    auto end = std::chrono::steady_clock::now() + 2s;
    // This loop does not poll, so the hang-up must follow from what was done before it.
    while (server.StalledHangUps() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(server.StalledHangUps(), 1);
}

TEST_F(HttpClientTest, ABodyOverTheCapIsCutOff) {
    const std::string big(300000, 'x');
    server.AddRoute("/declared", Route::Answer(200, big, true));
    server.AddRoute("/undeclared", Route::Answer(200, big, false));
    // Exactly 1000 bytes against a cap of 1000, which shows that the limit is inclusive.
    server.AddRoute("/exact", Route::Answer(200, std::string(1000, 'y'), false));
    HttpOptions o;
    o.maxBodyBytes = 1000;
    auto declared = http.Get(server.Url("/declared"), o);
    auto undeclared = http.Get(server.Url("/undeclared"), o);
    auto exact = http.Get(server.Url("/exact"), o);
    ASSERT_TRUE(
        PollUntil(http, [&] { return declared->IsDone() && undeclared->IsDone() && exact->IsDone(); }));
    EXPECT_EQ(declared->State(), EHttpState::TooLarge);
    EXPECT_EQ(undeclared->State(), EHttpState::TooLarge);
    // What arrived before the cap was passed is dropped, so a caller cannot mistake a partial body
    // for a whole one.
    EXPECT_TRUE(undeclared->Body().empty());
    EXPECT_EQ(exact->State(), EHttpState::Done);
    EXPECT_EQ(exact->Body().size(), 1000u);
}

TEST_F(HttpClientTest, OnlyHttpUrlsAreFetched) {
    for (const char* url :
         {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "", "127.0.0.1/x"}) {
        auto r = http.Get(url);
        // A single Poll is enough, since these are refused without any network wait.
        http.Poll();
        EXPECT_EQ(r->State(), EHttpState::Failed) << url;
    }
}

TEST_F(HttpClientTest, HttpsNeverFallsBackToPlainText) {
    server.AddRoute("/x", Route::Answer(200, "plain"));
    // The server speaks plain HTTP, so the TLS handshake cannot succeed, and the text "plain" must
    // not come through.
    auto r = http.Get("https://" + server.HostPort() + "/x");
    ASSERT_TRUE(PollUntil(http, [&] { return r->IsDone(); }));
    EXPECT_EQ(r->State(), EHttpState::Failed);
    EXPECT_TRUE(r->Body().empty());
}

TEST_F(HttpClientTest, NothingListensGivesFailed) {
    auto r = http.Get("http://127.0.0.1:1/x");
    ASSERT_TRUE(PollUntil(http, [&] { return r->IsDone(); }));
    EXPECT_EQ(r->State(), EHttpState::Failed);
    EXPECT_FALSE(r->Error().empty());
}

TEST_F(HttpClientTest, AThrowingCallbackIsReportedAndTheOthersRun) {
    server.AddRoute("/a", Route::Answer(200, "a"));
    int calls = 0;
    auto a = http.Get(server.Url("/a"), {}, [&](const HttpRequest&) {
        // Counts before throwing, so reaching 2 proves that both callbacks ran whichever request
        // finished first.
        ++calls;
        throw std::runtime_error("boom");
    });
    auto b = http.Get(server.Url("/a"), {}, [&](const HttpRequest&) { ++calls; });
    ASSERT_TRUE(PollUntil(http, [&] { return calls == 2; }));
    EXPECT_EQ(log.Count("boom"), 1);
}

TEST(HttpClientLifetimeTest, PendingRequestsEndAbortedWithTheClient) {
    Tests::LocalHttpServer server;
    server.AddRoute("/slow", Route::Stall());
    std::shared_ptr<HttpRequest> r;
    bool called = false;
    {
        HttpClient http;
        // The handle is stored outside the block and outlives the client. Ending the client marks
        // the request aborted without running its callback, which could refer to things already
        // gone, and a later Abort has no effect.
        r = http.Get(server.Url("/slow"), {}, [&](const HttpRequest&) { called = true; });
        http.Poll();
    }
    EXPECT_EQ(r->State(), EHttpState::Aborted);
    r->Abort();
    EXPECT_FALSE(called);
}

}  // namespace
