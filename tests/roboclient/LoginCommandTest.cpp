// `roboclient login` on the local peer (no sockets): the summary, the
// balances kept in the settings of --data-dir, and the words of each reason.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "client/ClientContext.h"
#include "client/reception/PeerLocalServer.h"
#include "engine/services/ClientServices.h"
#include "roboclient/LoginCommand.h"
#include "tests/support/services/TempFolder.h"

using Roboclient::ELoginFailure;
using Roboclient::LoginFailureText;

namespace {

// The local peer's balances as the settings of root hold them.
struct StoredBalances {
    // Opens the settings of root anew in a context of its own, so the values come from the folder
    // and not from objects the login used. ctx ends with the constructor; the copies in money and
    // gold remain.
    explicit StoredBalances(const std::filesystem::path& root) {
        MMO::Client::Vantor::ClientContext ctx;
        Oradun::Engine::Services::ClientServices::Config config;
        config.context = &ctx.Engine();
        config.root = root;
        auto& services = Oradun::Engine::Services::ClientServices::Install(config);
        money = services.Settings().TryGetInt(MMO::Client::Vantor::PeerLocalServer::kMoneyKey);
        gold = services.Settings().TryGetInt(MMO::Client::Vantor::PeerLocalServer::kGoldKey);
    }
    // Returns void because ASSERT_TRUE leaves the function with a bare return. Save puts the
    // values into the folder, from which the next RunLogin takes them.
    static void Put(const std::filesystem::path& root, int32_t money, int32_t gold) {
        MMO::Client::Vantor::ClientContext ctx;
        Oradun::Engine::Services::ClientServices::Config config;
        config.context = &ctx.Engine();
        config.root = root;
        auto& services = Oradun::Engine::Services::ClientServices::Install(config);
        services.Settings().SetInt(MMO::Client::Vantor::PeerLocalServer::kMoneyKey, money);
        services.Settings().SetInt(MMO::Client::Vantor::PeerLocalServer::kGoldKey, gold);
        ASSERT_TRUE(services.Settings().Save());
    }
    // Empty when the settings lack the key, so a balance of 0 and one never written stay apart.
    std::optional<int32_t> money, gold;
};

}  // namespace

// The local account's balances come from and go back to the settings of the
// data folder.
TEST(LoginCommand, LocalPeerKeepsItsBalancesInTheDataFolder) {
    Tests::TempFolder folder;
    {
        // No server is named, which selects the local peer.
        Roboclient::LoginOptions options;
        options.dataDir = folder.Path();
        Roboclient::LoginOutput output;
        ASSERT_EQ(Roboclient::RunLogin(options, output), 0) << output.err;
        EXPECT_EQ(output.out, "account 0 LP\ngolds 0\nmoney 0\nxp 0 level 1\nrobots 0 items 0\nclan none\n");
        const StoredBalances stored(folder.Path());
        EXPECT_EQ(stored.money, 0);  // written and saved by the login itself
        EXPECT_EQ(stored.gold, 0);
    }
    // Money first, then gold, the reverse of the summary's order. The two numbers differ, so a
    // swap of the keys would show as golds 640.
    StoredBalances::Put(folder.Path(), 640, 75);
    Roboclient::LoginOptions options;
    options.dataDir = folder.Path();
    Roboclient::LoginOutput output;
    ASSERT_EQ(Roboclient::RunLogin(options, output), 0) << output.err;
    EXPECT_NE(output.out.find("golds 75\nmoney 640\n"), std::string::npos) << output.out;
    // The second login must keep the balance it found and not put back the 0 of a new folder.
    EXPECT_EQ(StoredBalances(folder.Path()).money, 640);
}

TEST(LoginCommand, EveryReasonHasItsOwnWordsAndDetailsAreEscaped) {
    // Listed by hand: a new ELoginFailure value is covered only once it is added here.
    const ELoginFailure all[] = {
        ELoginFailure::BadServer,      ELoginFailure::NoTransport, ELoginFailure::HostNotFound,
        ELoginFailure::RefusedByKey,   ELoginFailure::ServerFull,  ELoginFailure::TimedOut,
        ELoginFailure::ConnectionLost, ELoginFailure::NotSent,     ELoginFailure::AnswerUnreadable,
        ELoginFailure::ReturnCode,     ELoginFailure::Refused};
    std::set<std::string> texts;
    for (auto kind : all) {
        const auto text = LoginFailureText({kind, {}});
        EXPECT_TRUE(text.starts_with("cannot log in: ")) << text;
        EXPECT_GT(text.size(), std::string("cannot log in: ").size()) << int(kind);
        texts.insert(text);
    }
    // The set drops equal texts, so two reasons sharing their words would leave 10 for the 11
    // kinds.
    EXPECT_EQ(texts.size(), std::size(all));
    // The newline and the byte 0x1b come out as the visible characters \n and \x1b, while [31m is
    // plain text and passes unchanged; the detail can thus neither break the line nor steer the
    // terminal.
    EXPECT_EQ(LoginFailureText({ELoginFailure::HostNotFound, "evil\n\x1b[31mhost"}),
              "cannot log in: host not found (evil\\n\\x1b[31mhost)");
    // An error text is quoted by its start only.
    EXPECT_EQ(LoginFailureText({ELoginFailure::AnswerUnreadable, std::string(500, 'x')}),
              "cannot log in: answer unreadable (" + std::string(80, 'x') + ")");
}

TEST(LoginCommand, ServerMustBeHostAndPort) {
    // Each entry breaks one rule: no colon, no host, no port, a port just below or just above the
    // range 1 to 65535, and a character after the number.
    for (const char* bad : {"host", ":5161", "host:", "host:0", "host:65536", "host:12x"}) {
        Roboclient::LoginOptions options;
        options.server = bad;
        Roboclient::LoginOutput output;
        EXPECT_EQ(Roboclient::RunLogin(options, output), 1) << bad;
        EXPECT_EQ(output.err, "roboclient: cannot log in: --server wants HOST:PORT\n") << bad;
    }
}
