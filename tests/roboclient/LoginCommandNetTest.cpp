// `roboclient login` against servers on 127.0.0.1 that refuse, vanish, stay
// silent or answer badly: each ends the command with its reason in one
// line; a server's user name reaches the terminal escaped.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "model/operations/catalog/LoginOperations.h"
#include "roboclient/LoginCommand.h"
#include "tests/support/net/RawTransportServer.h"
#include "tests/support/reception/TestReceptionServer.h"
#include "tests/support/services/TempFolder.h"

namespace {

namespace Shared = MMO::Common::Operations;
using Roboclient::LoginOptions;
using Roboclient::LoginOutput;
using Roboclient::RunLogin;
using Shared::EType;

Shared::Login::Response Account(std::string name) {
    Shared::Login::Response r;
    r.m_eLoginType = Shared::ELoginType::eNORMAL;
    r.m_iAccontId = 7;
    r.m_strConnectionToken = std::string("token");
    r.m_strUserName = std::move(name);
    r.m_iGolds = 12;
    r.m_iMoney = 3;
    r.m_clanId = -1;
    return r;
}

LoginOptions At(int port, double waitSeconds = 5.0) {
    // The client's folders, never the user's.
    static Tests::TempFolder folder;
    LoginOptions o;
    o.dataDir = folder.Path();
    o.server = "127.0.0.1:" + std::to_string(port);
    o.waitSeconds = waitSeconds;
    return o;
}

// A reception app that admits another key than the client's.
struct OtherKeyApp : RcTest::ReceptionApp {
    std::optional<std::vector<std::string>> GetConnectionKeys() override {
        return std::vector<std::string>{"ZZ"};
    }
};

}  // namespace

TEST(LoginCommandNet, AUserNameWithControlCharactersPrintsAsOneEscapedLine) {
    RcTest::TestReceptionServer server;
    server.app->Answer(EType::Login, Account("Ace\n\x1b[2J\x1b]0;owned\x07line2\r\\"));
    LoginOutput output;
    ASSERT_EQ(RunLogin(At(server.Port()), output), 0) << output.err;
    EXPECT_EQ(output.out,
              "account 7 Ace\\n\\x1b[2J\\x1b]0;owned\\x07line2\\r\\\\\n"
              "golds 12\nmoney 3\nxp 0 level 1\nrobots 0 items 0\nclan none\n");
    EXPECT_EQ(output.err, "");
    // A desktop logs in as a platform that is not Android: IOS, 2.
    const auto logins = server.app->Received(EType::Login);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].As<Shared::Login::Request>()->m_platformId, 2);
}

// The device's token: a version-4 UUID made on the first run and sent again
// by the next one from the same folders; never printed.
TEST(LoginCommandNet, TheAccessTokenIsMadeOnceAndSentWithEveryLogin) {
    Tests::TempFolder folder;
    RcTest::TestReceptionServer server;
    server.app->Answer(EType::Login, Account("Ace"));
    std::vector<std::string> sent;
    for (int run = 0; run < 2; ++run) {
        LoginOptions o = At(server.Port());
        o.dataDir = folder.Path();
        LoginOutput output;
        ASSERT_EQ(RunLogin(o, output), 0) << output.err;
        const auto logins = server.app->Received(EType::Login);
        ASSERT_EQ(logins.size(), std::size_t(run + 1));
        sent.push_back(logins.back().As<Shared::Login::Request>()->m_accessGuid.value_or(""));
        EXPECT_EQ(output.out.find(sent.back()), std::string::npos);
        EXPECT_EQ(output.err.find(sent.back()), std::string::npos);
    }
    ASSERT_EQ(sent[0].size(), 36u);
    EXPECT_EQ(sent[0][14], '4');  // version 4
    EXPECT_EQ(sent[0], sent[1]);
    // A fresh folder is a fresh device.
    LoginOutput other;
    ASSERT_EQ(RunLogin(At(server.Port()), other), 0) << other.err;
    EXPECT_NE(
        server.app->Received(EType::Login).back().As<Shared::Login::Request>()->m_accessGuid.value_or(""),
        sent[0]);
}

// The server answers the login, each case in its own bad way.
TEST(LoginCommandNet, EachBadAnswerEndsTheCommandWithItsReason) {
    // As a login answer, the bytes of this request read a string's bytes as
    // numbers: 0xFF bytes never end a number.
    Shared::Login::Request unreadable;
    unreadable.m_accessGuid = std::string(24, '\xff');
    auto refused = Account("x");
    refused.m_eLoginType = Shared::ELoginType::ePROTOCOL_ERROR;
    auto admin = Account("x");
    admin.m_eLoginType = Shared::ELoginType::eADMIN;
    struct Case {
        const char* name;
        std::function<void(RcTest::ReceptionApp&)> script;
        const char* err;
    } cases[] = {
        {"failure code", [](auto& app) { app.Fail(EType::Login, MMO::Common::ReturnCode::InvalidOperation); },
         "roboclient: cannot log in: the server answered with a failure (InvalidOperation)\n"},
        {"not supported", [](auto&) {},  // unscripted: OperationNotSupported
         "roboclient: cannot log in: the server answered with a failure (OperationNotSupported)\n"},
        {"protocol refused", [&](auto& app) { app.Answer(EType::Login, refused); },
         "roboclient: cannot log in: login refused (ePROTOCOL_ERROR)\n"},
        {"admin", [&](auto& app) { app.Answer(EType::Login, admin); },
         "roboclient: cannot log in: login refused (eADMIN)\n"},
        {"unreadable", [&](auto& app) { app.Answer(EType::Login, unreadable); },
         "roboclient: cannot log in: answer unreadable ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RcTest::TestReceptionServer server;
        c.script(*server.app);
        LoginOutput output;
        EXPECT_EQ(RunLogin(At(server.Port()), output), 1);
        EXPECT_EQ(output.out, "");
        EXPECT_TRUE(output.err.starts_with(c.err)) << output.err;
        EXPECT_EQ(output.err.find('\n'), output.err.size() - 1) << output.err;  // one line
    }
}

// The server takes the login request and drops the connection: the command
// says so at once instead of waiting out its bound.
TEST(LoginCommandNet, AConnectionLostMidLoginEndsTheCommandAtOnce) {
    RcTest::TestReceptionServer server;
    auto* app = server.app.get();
    server.app->AnswerWith<Shared::Login::Request, Shared::Login::Response>(
        EType::Login, [app](const Shared::Login::Request&) {
            for (auto& p : app->Peers()) p->Disconnect();
            return Account("never sent");
        });
    LoginOutput output;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunLogin(At(server.Port(), 20.0), output), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(output.err.starts_with("roboclient: cannot log in: connection lost")) << output.err;
}

// The connection itself does not come about.
TEST(LoginCommandNet, EachRefusedConnectionEndsWithItsReason) {
    {
        SCOPED_TRACE("wrong key");
        RcTest::PolledServer<OtherKeyApp> server(std::make_shared<OtherKeyApp>());
        LoginOutput output;
        EXPECT_EQ(RunLogin(At(server.Port()), output), 1);
        EXPECT_EQ(output.err,
                  "roboclient: cannot log in: refused by the server: connection key not accepted\n");
    }
    {
        SCOPED_TRACE("full");
        RcTest::PolledServer<RcTest::ReceptionApp> server(std::make_shared<RcTest::ReceptionApp>(), 0);
        LoginOutput output;
        EXPECT_EQ(RunLogin(At(server.Port()), output), 1);
        EXPECT_EQ(output.err, "roboclient: cannot log in: refused by the server: the server is full\n");
    }
    {
        SCOPED_TRACE("silent");  // a transport that never admits anyone: nobody pumps it
        RcTest::RawTransportServer silent({});
        ASSERT_TRUE(silent.Start());
        LoginOutput output;
        EXPECT_EQ(RunLogin(At(silent.Port(), 1.0), output), 1);
        EXPECT_EQ(output.err, "roboclient: cannot log in: time-out\n");
    }
    {
        SCOPED_TRACE("unknown host");  // .invalid never resolves
        LoginOptions o;
        o.server = "no-such-host.invalid:5161";
        LoginOutput output;
        EXPECT_EQ(RunLogin(o, output), 1);
        EXPECT_EQ(output.err, "roboclient: cannot log in: host not found (no-such-host.invalid)\n");
    }
}
