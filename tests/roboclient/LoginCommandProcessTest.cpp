// `roboclient login --server` against the test reception server: an answer
// that holds no login record, or comes for another operation, or carries a
// failure code, fails the command with its reason; a connection lost while
// the login is awaited ends it at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/operations/catalog/LoginOperations.h"
#include "tests/roboclient/ClientProcess.h"
#include "tests/support/reception/TestReceptionServer.h"
#include "tests/support/services/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using MMO::Common::Operations::EType;

using RcProcessTest::ReadAll;

// `roboclient login --server 127.0.0.1:port`, its stdout and stderr to files.
struct LoginRun {
    // Forks, and in the child replaces the process with the client; the parent returns at once and
    // leaves the exit status to Wait. The child leaves only through execv or _exit(127), so it
    // never runs on into the test's own code.
    LoginRun(int port, const std::filesystem::path& dir) : out(dir / "out.txt"), err(dir / "err.txt") {
        const std::string server = "127.0.0.1:" + std::to_string(port);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            const std::string data = (dir / "data").string();
            std::vector<char*> argv{const_cast<char*>(RC_ROBOCLIENT_EXE),
                                    const_cast<char*>("login"),
                                    const_cast<char*>("--server"),
                                    const_cast<char*>(server.c_str()),
                                    const_cast<char*>("--data-dir"),
                                    const_cast<char*>(data.c_str()),
                                    nullptr};
            ::setenv("ALSOFT_DRIVERS", "null", 1);  // no real sound device
            ::execv(RC_ROBOCLIENT_EXE, argv.data());
            ::_exit(127);
        }
    }
    // Ends a client that Wait has not collected, so that neither a process nor a zombie outlives
    // the test. The check of pid matters: after a failed fork it is -1, and kill with -1 would
    // signal every process the user may signal.
    ~LoginRun() {
        if (pid > 0 && !ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // The exit status, or -1 when it did not end within bound (then killed).
    int Wait(std::chrono::milliseconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            // With WNOHANG waitpid gives 0 while the client runs and its pid once it has ended.
            // That call also reaps it, so ended must be set: the number may then pass to another
            // process, which the destructor must not kill.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                // 128 stands for an end by signal and differs from the 0 and 1 that the tests
                // expect.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            }
            std::this_thread::sleep_for(5ms);
        }
        // ended stays false here, which leaves the kill to the destructor.
        return -1;
    }
    std::filesystem::path out, err;
    pid_t pid = -1;
    bool ended = false;
};

// Gives the success case its "account 7 Seven", and the "another operation" case a well-formed
// record, so that there only the operation code is wrong.
MMO::Common::Operations::Login::Response Account() {
    MMO::Common::Operations::Login::Response r;
    r.m_iAccontId = 7;
    r.m_strUserName = std::string("Seven");
    r.m_clanId = -1;
    return r;
}

TEST(LoginCommandProcess, AnAnswerThatIsNoLoginRecordFailsWithItsReason) {
    struct Case {
        const char* name;
        std::function<void(RcTest::ReceptionApp&)> script;
        const char* said;
    };
    const Case cases[] = {
        {"absent record", [](auto& app) { app.AnswerBytes(EType::Login, {0x01}); },
         "cannot log in: answer unreadable ("},
        {"garbage",
         [](auto& app) {
             app.AnswerBytes(EType::Login, {0xFF, 0xFE, 0x00, 0x7F});
         },
         "cannot log in: answer unreadable ("},
        {"another operation",
         [](auto& app) { app.AnswerBytes(EType::Login, Account().To(), EType::Cl2Rc_GetBoxesState); },
         "cannot log in: answer unreadable ("},
        {"failure code", [](auto& app) { app.Fail(EType::Login, MMO::Common::ReturnCode::InvalidOperation); },
         "cannot log in: the server answered with a failure (InvalidOperation)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A server per case starts with no received logins, so the count of 1 below holds for this
        // case alone. run is declared last and so destroyed first: the client is gone before its
        // folder and server are.
        RcTest::TestReceptionServer server;
        c.script(*server.app);
        Tests::TempFolder dir;
        LoginRun run(server.Port(), dir.Path());
        ASSERT_GT(run.pid, 0);
        EXPECT_EQ(run.Wait(15s), 1);
        const std::string err = ReadAll(run.err);
        EXPECT_NE(err.find(std::string("roboclient: ") + c.said), std::string::npos) << err;
        EXPECT_EQ(ReadAll(run.out).find("account"), std::string::npos);  // never a summary
        EXPECT_EQ(server.app->Received(EType::Login).size(), 1u);
    }
    // The same server answering a record logs in.
    RcTest::TestReceptionServer server;
    server.app->Answer(EType::Login, Account());
    Tests::TempFolder dir;
    LoginRun run(server.Port(), dir.Path());
    EXPECT_EQ(run.Wait(15s), 0);
    EXPECT_NE(ReadAll(run.out).find("account 7 Seven\n"), std::string::npos) << ReadAll(run.err);
}

TEST(LoginCommandProcess, ConnectionLostMidLoginEndsTheCommandWithinASecond) {
    RcTest::TestReceptionServer server;
    // The request is taken but never answered, which holds the client in its wait until the
    // disconnect below.
    server.app->Silence(EType::Login);
    Tests::TempFolder dir;
    LoginRun run(server.Port(), dir.Path());
    ASSERT_GT(run.pid, 0);
    const auto asked = std::chrono::steady_clock::now() + 15s;
    while (server.app->Received(EType::Login).empty() && std::chrono::steady_clock::now() < asked)
        std::this_thread::sleep_for(5ms);
    // The peer is cut only once the login has arrived; an earlier cut would not test the wait for
    // the answer.
    ASSERT_EQ(server.app->Received(EType::Login).size(), 1u);
    server.app->Peers().at(0)->Disconnect();
    // Wait gives -1 past its bound, so this one comparison checks both the speed and the status.
    EXPECT_EQ(run.Wait(1s), 1);
    const std::string err = ReadAll(run.err);
    EXPECT_NE(err.find("roboclient: cannot log in: connection lost"), std::string::npos) << err;
}

}  // namespace
