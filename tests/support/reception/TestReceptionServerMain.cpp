// rc_test_reception_server [--port N] [--seconds S]: the test reception
// server alone, answering Login with a demo account, for trying
// `roboclient login --server 127.0.0.1:N` by hand. Stops after S seconds
// (default 60). Port 0 takes a free one.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "model/operations/catalog/LoginOperations.h"
#include "tests/support/reception/TestReceptionServer.h"

int main(int argc, char** argv) {
    int port = 5161;
    int seconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--port")) port = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--seconds")) seconds = std::atoi(argv[i + 1]);
    }
    if (port < 0 || port > 65535 || seconds <= 0) {
        std::fprintf(stderr, "usage: rc_test_reception_server [--port N] [--seconds S]\n");
        return 2;
    }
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
