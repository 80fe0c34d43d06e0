// rc_test_game_server: the test reception server and the test battle server
// side by side in one process, sharing the battle's seats, for trying the
// client by hand. Accounts "demo1".."demoN" (access tokens; ids 1..N) log in
// at the reception port, a match request seats them and sends them to the
// battle port. The battle's clock is the steady clock. Stops after
// --seconds. --help says so; an unknown argument or a value out of range is
// refused before a port opens.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "model/world/EGameRules.h"
#include "tests/support/reception/BattleJoin.h"
#include "tests/support/reception/TestReceptionServer.h"
#include "tests/support/server/BattleServer.h"

int main(int argc, char** argv) {
    CLI::App app{"The test reception server and the test battle server: demo accounts play one battle"};
    int port = 5140;
    int receptionPort = 5161;
    int seconds = 600;
    int accounts = 4;
    int players = 8;
    int roundTime = 300;
    float spawnDelay = 3.0f;
    int scoreLimit = 20;
    int rules = 0;
    int hp = 0;
    app.add_option("--port", port, "Battle server UDP port (0: a free one)")->check(CLI::Range(0, 65535));
    app.add_option("--reception-port", receptionPort, "Reception server UDP port (0: a free one)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--seconds", seconds, "Seconds to run before stopping")->check(CLI::Range(1, 86400));
    app.add_option("--accounts", accounts, "Demo accounts demo1..demoN")->check(CLI::Range(1, 32));
    app.add_option("--players", players, "Players the battle admits")
        ->check(CLI::Range(1, RcTest::BattleConfig::kMaxPlayers));
    app.add_option("--round-time", roundTime, "Round length in seconds")
        ->check(CLI::Range(1, RcTest::BattleConfig::kMaxRoundTime));
    app.add_option("--spawn-delay", spawnDelay, "Seconds from a death to the respawn")
        ->check(CLI::Range(0.0f, RcTest::BattleConfig::kMaxSpawnDelay));
    app.add_option("--score-limit", scoreLimit, "Kills that end the round (0: none)")
        ->check(CLI::Range(0, RcTest::BattleConfig::kMaxScoreLimit));
    app.add_option("--rules", rules,
                   "Game mode: 0 team deathmatch, 1 CTF, 2 deathmatch, 3 domination, 4 royale")
        ->check(CLI::Range(0, 4));
    app.add_option("--hp", hp, "Hit points of every robot (0: the robot row's hardness)")
        ->check(CLI::Range(0, 1000000));
    CLI11_PARSE(app, argc, argv);

    auto tickets = std::make_shared<RcTest::BattleTickets>();
    RcTest::BattleConfig config;
    config.tickets = tickets;
    config.port = port;
    config.maxPlayers = players;
    config.roundTime = roundTime;
    config.spawnDelay = spawnDelay;
    config.scoreLimit = scoreLimit;
    config.rules = static_cast<MMO::Common::World::EGameRules>(rules);
    config.hp = hp;
    std::unique_ptr<RcTest::BattleServer> battle;
    try {
        battle = RcTest::BattleServer::Start(config);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    RcTest::TestReceptionServer reception(receptionPort);
    RcTest::BattlePlace place;
    place.rules = config.rules;
    RcTest::BattleJoin join(*reception.app, tickets, place);
    for (int i = 1; i <= accounts; ++i) {
        RcTest::TestAccount acc;
        acc.accessToken = "demo" + std::to_string(i);
        acc.accountId = i;
        acc.name = "Demo" + std::to_string(i);
        // SHR-34 with the Volcano (a ray) and the BC-76 cannon (a projectile).
        acc.robot = RcTest::MakeRobot(1, {{101, 1}, {102, 6}});
        join.AddAccount(std::move(acc));
    }
    std::printf("reception test server on port %d, battle server on port %d, for %d s\n", reception.Port(),
                battle->Port(), seconds);
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto now = std::chrono::steady_clock::now();
        battle->Step(std::chrono::duration<double>(now - last).count());
        last = now;
    }
    std::printf("%zu players entered, round %s\n", battle->Players().size(),
                battle->Ended() ? "ended" : "running");
    return 0;
}
