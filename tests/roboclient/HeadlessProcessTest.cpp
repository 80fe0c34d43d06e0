/*
 * Starts the real client headless as a child process, lets it end by a signal, a frame count or a
 * refused argument, and checks what it leaves behind: exit status, stderr text, log, analytics and
 * settings files. Each test gives the child a temporary folder of its own, so state carries over
 * only where one test runs the client twice on the same folder. Apart from one polling loop,
 * output is read after WaitBounded returns, when the child can no longer write to it. The login
 * test against a server runs that server inside the test process, so its records can be checked
 * too.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/operations/catalog/ClientPlatform.h"
#include "model/operations/catalog/LoginOperations.h"
#include "tests/roboclient/ClientProcess.h"
#include "tests/support/reception/TestReceptionServer.h"
#include "tests/support/services/TempFolder.h"

namespace {

using namespace std::chrono_literals;
namespace Shared = MMO::Common::Operations;
using Shared::EType;

using RcProcessTest::ReadAll;
using RcProcessTest::Spawn;
using RcProcessTest::WaitBounded;

TEST(HeadlessProcessTest, RunsUntilSigtermThenQuitsInOrder) {
    Tests::TempFolder dir;
    const auto err = dir.Path() / "stderr.txt";
    const pid_t pid = Spawn({"--headless", "--data-dir", (dir.Path() / "data").string(), "--ip-location-url",
                             "http://127.0.0.1:1/json"},
                            err);
    // fork returns -1 on failure, and kill with pid -1 would signal every process the user may
    // signal, so the test must stop here.
    ASSERT_GT(pid, 0);
    // Up and pumping before the signal.
    const auto end = std::chrono::steady_clock::now() + 10s;
    // The loop also ends at the deadline without the text; the log check for the same message
    // further down then fails.
    while (ReadAll(err).find("Location: unknown") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(2s);
    ::kill(pid, SIGTERM);
    // Zero needs a normal exit: dying from SIGTERM itself would give 128, and outlasting the bound
    // gives -1.
    EXPECT_EQ(WaitBounded(pid, 10s), 0);

    const std::string out = ReadAll(err);
    EXPECT_NE(out.find("roboclient V:"), std::string::npos) << out;
    EXPECT_NE(out.find("AppEntry init success..."), std::string::npos) << out;
    EXPECT_NE(out.find("roboclient: stop signal, quitting"), std::string::npos) << out;
    const std::string log = ReadAll(dir.Path() / "data" / "state" / "roboclient.log");
    EXPECT_NE(log.find(": Log: AppEntry init success..."), std::string::npos) << log;
    EXPECT_NE(log.find(": Log: Location: unknown"), std::string::npos) << log;
    // The raw strings match the opening of a JSON line, so the event key has to come first and
    // without spaces.
    const std::string events = ReadAll(dir.Path() / "data" / "state" / "analytics.jsonl");
    EXPECT_NE(events.find(R"({"event":"app_entry_begin")"), std::string::npos) << events;
    EXPECT_NE(events.find(R"({"event":"app_entry_success")"), std::string::npos) << events;
    EXPECT_NE(ReadAll(dir.Path() / "data" / "config" / "settings.json").find("first_start"),
              std::string::npos);
}

TEST(HeadlessProcessTest, FramesStopsByItselfAndRootIsTheSameFolder) {
    Tests::TempFolder dir;
    const auto err = dir.Path() / "stderr.txt";
    const pid_t pid = Spawn({"--headless", "--frames", "30", "--root", dir.Path().string(),
                             "--ip-location-url", "http://127.0.0.1:1/json"},
                            err);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitBounded(pid, 10s), 0);
    // Read before the second Spawn, which truncates the same stderr file.
    EXPECT_NE(ReadAll(err).find("roboclient: stopped after 30 frames"), std::string::npos) << ReadAll(err);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "state" / "roboclient.log"));
    // A second run finds the first start stored and sends no first-start event.
    const pid_t again = Spawn({"--headless", "--frames", "5", "--root", dir.Path().string(),
                               "--ip-location-url", "http://127.0.0.1:1/json"},
                              err);
    EXPECT_EQ(WaitBounded(again, 10s), 0);
    const std::string events = ReadAll(dir.Path() / "state" / "analytics.jsonl");
    // A second occurrence would make the first and last positions differ.
    EXPECT_EQ(events.find("first_start_1"), events.rfind("first_start_1"));
}

// Start, login, hangar against the given server: the start screen waits
// 3.3 s for the remote settings, then connects and logs in.
TEST(HeadlessProcessTest, LogsInToTheGivenServerAndGoesToTheHangar) {
    RcTest::TestReceptionServer server;
    Shared::Login::Response account;
    account.m_eLoginType = Shared::ELoginType::eNORMAL;
    account.m_iAccontId = 41;
    account.m_strUserName = std::string("Ace");
    // Set before the child starts, so the answer is in place however early the login request
    // arrives.
    server.app->Answer(EType::Login, account);
    Tests::TempFolder dir;
    const auto err = dir.Path() / "stderr.txt";
    // The frame count has to outlast the start screen's wait plus connecting and login; a run that
    // stopped sooner could still exit with 0 but would lack the texts checked below.
    const pid_t pid =
        Spawn({"--headless", "--frames", "360", "--root", dir.Path().string(), "--server",
               "127.0.0.1:" + std::to_string(server.Port()), "--ip-location-url", "http://127.0.0.1:1/json"},
              err);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitBounded(pid, 20s), 0);
    const std::string out = ReadAll(err);
    EXPECT_NE(out.find("StartScreen: begin"), std::string::npos) << out;
    EXPECT_NE(out.find("Start connecting to <127.0.0.1>"), std::string::npos) << out;
    // The connect is reported only from inside the pump.
    EXPECT_NE(out.find("Connected to reseption."), std::string::npos) << out;
    EXPECT_NE(out.find("Login SUCCESS"), std::string::npos) << out;
    EXPECT_NE(out.find("Hangar: the hangar comes with the hangar screens"), std::string::npos) << out;
    // The text covers the whole run including shutdown, so a disconnect reported at quitting would
    // fail this as well.
    EXPECT_EQ(out.find("Disconnect from reseption."), std::string::npos) << out;
    EXPECT_EQ(server.app->Peers().size(), 1u);
    const auto logins = server.app->Received(EType::Login);
    // Asserted rather than expected because the next line indexes the first request.
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].As<Shared::Login::Request>()->m_platformId, Shared::kClientPlatformId);
}

// Without a server the client logs in to the in-process local peer.
TEST(HeadlessProcessTest, LogsInToTheLocalPeerWithoutAServer) {
    Tests::TempFolder dir;
    const auto err = dir.Path() / "stderr.txt";
    const pid_t pid = Spawn({"--headless", "--frames", "330", "--root", dir.Path().string(),
                             "--ip-location-url", "http://127.0.0.1:1/json"},
                            err);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitBounded(pid, 20s), 0);
    const std::string out = ReadAll(err);
    // The same login and hangar lines as in the run against a server.
    EXPECT_NE(out.find("Login SUCCESS"), std::string::npos) << out;
    EXPECT_NE(out.find("Hangar: the hangar comes with the hangar screens"), std::string::npos) << out;
}

// Status 1 tells the refusal apart from a failed exec (127), a death by signal (128) and a hang
// (-1). If the value were accepted, the single frame would end the run quickly instead.
TEST(HeadlessProcessTest, RefusesAServerThatIsNotHostAndPort) {
    Tests::TempFolder dir;
    const pid_t pid =
        Spawn({"--headless", "--frames", "1", "--root", dir.Path().string(), "--server", "nowhere"},
              dir.Path() / "stderr.txt");
    EXPECT_EQ(WaitBounded(pid, 10s), 1);
    EXPECT_NE(ReadAll(dir.Path() / "stderr.txt").find("--server wants HOST:PORT"), std::string::npos);
}

}  // namespace
