// rc_test_reception_server [--port N] [--seconds S]: the test reception
// server alone, answering Login with a demo account, for trying
// `roboclient login --server 127.0.0.1:N` by hand. Stops after S seconds
// (default 60). Port 0 takes a free one. --help says so; an unknown argument
// is refused.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <thread>

#include "model/operations/catalog/LoginOperations.h"
#include "tests/support/reception/TestReceptionServer.h"

int main(int argc, char** argv) {
    CLI::App app{"The test reception server alone: answers Login with a demo account"};
    int port = 5161;
    int seconds = 60;
    app.add_option("--port", port, "UDP port to listen on (0: a free one)")->check(CLI::Range(0, 65535));
    app.add_option("--seconds", seconds, "Seconds to run before stopping")->check(CLI::Range(1, 86400));
    CLI11_PARSE(app, argc, argv);

    RcTest::TestReceptionServer server(port);
    MMO::Common::Operations::Login::Response demo;
    demo.m_iAccontId = 1;
    demo.m_strConnectionToken = std::string("demo");
    demo.m_strUserName = std::string("Demo");
    demo.m_iGolds = 1000;
    demo.m_iMoney = 50;
    demo.m_xp = 0;
    demo.m_clanId = -1;
    server.app->Answer(MMO::Common::Operations::EType::Login, demo);
    std::printf("reception test server on port %d for %d s\n", server.Port(), seconds);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    std::printf("%zu requests\n", server.app->Received().size());
    return 0;
}
