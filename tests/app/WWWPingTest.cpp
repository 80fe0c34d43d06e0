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

    // The frame loop: services first, then the ping; bounded.
    void RunUntilDone(WWWPing& ping, std::chrono::milliseconds bound = 5s) {
        auto end = std::chrono::steady_clock::now() + bound;
        while (!ping.IsDone && std::chrono::steady_clock::now() < end) {
            client.services->Poll();
            ping.Update();
            std::this_thread::sleep_for(2ms);
        }
    }
};

TEST_F(WWWPingTest, AnAnswerGivesTheElapsedMilliseconds) {
    server.AddRoute("/ping.txt", Route::Answer(200, "ok"));
    double now = 100.0;
    WWWPing ping;
    ping.m_clock = [&] { return now; };
    ping.StartPing(server.HostPort(), 2.0f);
    EXPECT_FALSE(ping.IsDone);
    EXPECT_EQ(ping.Ping, 9999);
    now = 100.0421;  // the clock the ping reads says 42.1 ms passed
    RunUntilDone(ping);
    ASSERT_TRUE(ping.IsDone);
    EXPECT_EQ(ping.Ping, 42);
    ASSERT_EQ(server.Targets().size(), 1u);
    EXPECT_TRUE(std::regex_match(server.Targets()[0], std::regex(R"(/ping\.txt\?[0-9]{1,6})")))
        << server.Targets()[0];
}

TEST_F(WWWPingTest, NoAnswerInTimeAbortsTheRequest) {
    server.AddRoute("/ping.txt", Route::Stall());
    WWWPing ping;
    auto start = std::chrono::steady_clock::now();
    ping.StartPing(server.HostPort(), 0.2f);
    RunUntilDone(ping);
    ASSERT_TRUE(ping.IsDone);
    EXPECT_EQ(ping.Ping, 9999);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 190ms);
    EXPECT_EQ(client.services->Http().PendingCount(), 0u);
    auto end = std::chrono::steady_clock::now() + 2s;
    while (server.StalledHangUps() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(server.StalledHangUps(), 1);  // the connection was closed, not left open
}

TEST_F(WWWPingTest, AFailedAnswerCountsAsNoAnswer) {
    server.AddRoute("/ping.txt", Route::Answer(500, "down"));
    WWWPing ping;
    ping.StartPing(server.HostPort(), 2.0f);
    RunUntilDone(ping);
    EXPECT_TRUE(ping.IsDone);
    EXPECT_EQ(ping.Ping, 9999);
}

TEST_F(WWWPingTest, OnlyHostAndPortBecomeAUrl) {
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
    ping.StartPing("127.0.0.1:1/../../etc", 2.0f);
    EXPECT_TRUE(ping.IsDone);
    EXPECT_EQ(ping.Ping, 9999);
    EXPECT_EQ(client.services->Http().PendingCount(), 0u);
    EXPECT_EQ(client.log.Count("WWWPing"), 1);
}

TEST_F(WWWPingTest, AnUnreachableAddressEndsWithNoAnswer) {
    WWWPing ping;
    ping.StartPing("127.0.0.1:1", 0.5f);
    RunUntilDone(ping);
    EXPECT_TRUE(ping.IsDone);
    EXPECT_EQ(ping.Ping, 9999);
}

}  // namespace
