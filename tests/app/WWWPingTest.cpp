/*
 * Checks the ping that measures how long a server takes to answer a request for /ping.txt. A test
 * starts the ping as a routine on the client's engine and steps the frames by hand until IsDone,
 * while a real local server answers. The measured time is the sum of the frame steps, not wall
 * time. Ping holds 9999 from the start and keeps it after a timeout, a failed answer or a refused
 * address, so IsDone alone does not mean success.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "app/helpers/WWWPing.h"
#include "tests/support/http/LocalHttpServer.h"
#include "tests/support/services/TestClient.h"

namespace {

using Route = Tests::LocalHttpServer::Route;
using namespace std::chrono_literals;

class WWWPingTest : public ::testing::Test {
protected:
    Tests::TestClient client;
    Tests::LocalHttpServer server;

    // The routine belongs to the engine's owner, so StopAll on that owner ends it. Its first part
    // already runs inside this call, which is why a refused address is done before a frame is
    // stepped.
    Oradun::Engine::RoutineHandle Start(WWWPing& ping, const std::string& adress, float maxTime) {
        return client.engine.ctx.Routines().Start(client.engine.owner, ping.StartPing(adress, maxTime),
                                                  "ping");
    }
    // Frames of dt virtual seconds, paced by a little real time so that the
    // local server can answer; bounded.
    int RunUntilDone(WWWPing& ping, float dt, std::chrono::milliseconds bound = 5s) {
        // The bound is real time and keeps a ping that does not end from hanging the test. The
        // frame count comes back either way, so the caller has to check IsDone.
        auto end = std::chrono::steady_clock::now() + bound;
        int frames = 0;
        while (!ping.IsDone && std::chrono::steady_clock::now() < end) {
            client.engine.ctx.Loop().Step(dt);
            ++frames;
            std::this_thread::sleep_for(2ms);
        }
        return frames;
    }
};

TEST_F(WWWPingTest, AnAnswerGivesTheElapsedMilliseconds) {
    server.AddRoute("/ping.txt", Route::Answer(200, "ok"));
    WWWPing ping;
    Start(ping, server.HostPort(), 2.0f);
    EXPECT_FALSE(ping.IsDone);
    EXPECT_EQ(ping.Ping, 9999);
    const int frames = RunUntilDone(ping, 0.01f);
    ASSERT_TRUE(ping.IsDone);
    // Real time here is the virtual clock: the frames that passed, 10 ms each.
    EXPECT_NE(ping.Ping, 9999);
    // After 5 frames of 10 ms, for example, the ping must lie between 39 and 51: one frame of
    // slack at the lower end, and 1 ms at both ends for rounding.
    EXPECT_LE(ping.Ping, frames * 10 + 1);
    EXPECT_GE(ping.Ping, (frames - 1) * 10 - 1);
    ASSERT_EQ(server.Targets().size(), 1u);
    // regex_match needs the whole target to fit: the path, a question mark and one to six digits,
    // with nothing after them.
    EXPECT_TRUE(std::regex_match(server.Targets()[0], std::regex(R"(/ping\.txt\?[0-9]{1,6})")))
        << server.Targets()[0];
}

TEST_F(WWWPingTest, NoAnswerInTimeAbortsTheRequest) {
    server.AddRoute("/ping.txt", Route::Stall());
    WWWPing ping;
    Start(ping, server.HostPort(), 2.0f);
    const int frames = RunUntilDone(ping, 0.125f);
    ASSERT_TRUE(ping.IsDone);
    EXPECT_EQ(ping.Ping, 9999);
    // 16 frames give exactly 2.0 s, which is not yet over the limit, and the 17th gives 2.125 s.
    // The step 0.125 is exact in binary, so no rounding can shift the count.
    EXPECT_EQ(frames, 17);  // the first frame with more than 2 s on the clock: 17 x 0.125 s
    EXPECT_EQ(client.services->Http().PendingCount(), 0u);
    // The server notices the closed connection in its own time, so the test polls for up to 2 s
    // instead of checking once.
    auto end = std::chrono::steady_clock::now() + 2s;
    while (server.StalledHangUps() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(server.StalledHangUps(), 1);  // the connection was closed, not left open
}

TEST_F(WWWPingTest, StoppingTheRoutineAbortsTheRequest) {
    server.AddRoute("/ping.txt", Route::Stall());
    WWWPing ping;
    Start(ping, server.HostPort(), 2.0f);
    client.engine.ctx.Loop().Step(0.01f);
    EXPECT_EQ(client.services->Http().PendingCount(), 1u);
    client.engine.owner.StopAll();  // the screen that started it went away
    EXPECT_EQ(client.services->Http().PendingCount(), 0u);
    // A stopped ping does not report itself as done, so code that waits for IsDone would wait on
    // after the stop.
    EXPECT_FALSE(ping.IsDone);
}

TEST_F(WWWPingTest, AFailedAnswerCountsAsNoAnswer) {
    server.AddRoute("/ping.txt", Route::Answer(500, "down"));
    WWWPing ping;
    Start(ping, server.HostPort(), 2.0f);
    RunUntilDone(ping, 0.01f);
    EXPECT_TRUE(ping.IsDone);
    // The server did answer, but with status 500, so the elapsed time is not reported.
    EXPECT_EQ(ping.Ping, 9999);
}

TEST_F(WWWPingTest, OnlyHostAndPortBecomeAUrl) {
    // Accepted are a host name, an IPv4 address or an IPv6 address in brackets, each with an
    // optional port from 1 to 65535; 0 and 65536 lie just outside. Name parts may not be empty or
    // begin or end with a hyphen. Characters that would start a path, a query, a user part or a
    // new header line are refused, so the address cannot alter the rest of the request.
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},
        {"127.0.0.1:5055", true},
        {"game-3.example.org", true},
        {"game-3.example.org:80", true},
        {"[::1]:8080", true},
        {"[2001:db8::1]", true},
        {"", false},
        {":80", false},
        {"host:", false},
        {"host:0", false},
        {"host:65536", false},
        {"host:80:81", false},
        {"host/evil", false},
        {"user@host", false},
        {"host?x=1", false},
        {"host#frag", false},
        {"ho st", false},
        {"-host", false},
        {"host-.org", false},
        {"a..b", false},
        {"::1", false},
        {"[::1", false},
        {"[zz::1]", false},
        {"host\r\nX: y", false},
    };
    for (const auto& [adress, ok] : cases) EXPECT_EQ(WWWPing::IsHostPort(adress), ok) << adress;
}

TEST_F(WWWPingTest, ARefusedAddressEndsAtOnceWithoutARequest) {
    WWWPing ping;
    Start(ping, "127.0.0.1:1/../../etc", 2.0f);
    // No frame has been stepped: the address is refused inside Start, before a request exists.
    EXPECT_TRUE(ping.IsDone);
    EXPECT_EQ(ping.Ping, 9999);
    EXPECT_EQ(client.services->Http().PendingCount(), 0u);
    EXPECT_EQ(client.LogCount("WWWPing"), 1);
}

TEST_F(WWWPingTest, AnUnreachableAddressEndsWithNoAnswer) {
    WWWPing ping;
    // Whether the connection is refused or the 0.5 s limit passes first, the result has to be the
    // same.
    Start(ping, "127.0.0.1:1", 0.5f);
    RunUntilDone(ping, 0.01f);
    EXPECT_TRUE(ping.IsDone);
    EXPECT_EQ(ping.Ping, 9999);
}

}  // namespace
