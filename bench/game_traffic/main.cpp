// One client's steady battle traffic through NetGame: per battle second 10
// Move and 10 LookToPoint requests with their answers, 16 foreign robots
// moving 10 times a second and one property change each, and 33 pumps.
// Against the bare decoding of the same event bodies (the peer). Then ten
// minutes of it on virtual time, printing what the connection holds.
//   bench_game_traffic                 Google Benchmark, ratio of medians
//   bench_game_traffic --loop SECONDS  run that many battle seconds (callgrind)
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/game/ForeignItem.h"
#include "client/game/MyItem.h"
#include "client/game/NetGame.h"
#include "engine/core/EngineContext.h"
#include "model/events/EventDataReader.h"
#include "model/events/ItemEvents.h"
#include "tests/support/engine/OwnerPump.h"

using namespace MMO::Client::Vantor;
namespace Ev = MMO::Common::Events;

namespace {

constexpr int kRobots = 16;
constexpr int kRate = 10;  // per second: moves, looks, robot moves

// Records the last request id per code; never touches a socket.
class SilentPeer : public MMO::Client::Vantor::Peer {
public:
    explicit SilentPeer(MMO::Network::IClietNetworkListener* listener) : Peer(listener, false) {}
    bool Connect(const std::string&, int, const std::string&) override { return true; }
    bool RequestOperation(const MMO::Network::OperationRequest& op, bool) override {
        lastId = op.UniqId;
        lastCode = op.OperationCode;
        return true;
    }
    void Service() override {}
    int32_t lastId = 0;
    uint8_t lastCode = 0;
};

class QuietListener : public IGameListener {
public:
    void LogDebug(NetGame&, const std::string&) override {}
    void LogError(NetGame&, const std::string&) override {}
    void OnConnect(NetGame&) override {}
    void OnDisconnect(NetGame&, MMO::Network::StatusCode) override {}
};

MMO::Network::Packets::EventData Frame(const Ev::Data& record) {
    return MMO::Network::Packets::EventData(record.EventDataId(),
                                            std::make_shared<const std::vector<uint8_t>>(record.To()), 0);
}

struct Battle {
    Battle() : ctx(Options()) {
        game = std::make_unique<NetGame>(ctx, &listener, GameConnectionSettings("127.0.0.1"));
        peer = std::make_shared<SilentPeer>(game.get());
        game->Init(peer);
        game->OnStatusChanged(MMO::Network::StatusCode::Connect);
        me = std::make_shared<MyItem>(1, Item::EItemType::Avatar, *game);
        for (int i = 0; i < kRobots; ++i) {
            auto robot = std::make_shared<ForeignItem>(100 + i, Item::EItemType::Avatar, Item::EAiType::None,
                                                       *game, 100 + i, std::nullopt);
            game->AddItem(robot);
            moves.push_back(Frame(Ev::ItemMoved(100 + i, MMO::Common::Vec3(float(i), 0, 0), 0.0f, 0.1f)));
            MMO::Common::ItemCustomProperties change;
            change.SetInt("hp", 100 + i);
            changes.push_back(Frame(Ev::ItemPropertiesChanged(0, 100 + i, 1, change)));
        }
        empty.OperationCode = 0;
        empty.Parameters = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{0x00});
    }
    static Oradun::Engine::EngineContext::Options Options() {
        Oradun::Engine::EngineContext::Options o;
        o.time = std::make_shared<Oradun::Engine::ManualTimeSource>();
        return o;
    }
    void Answer() {
        empty.OperationCode = peer->lastCode;
        empty.UniqId = peer->lastId;
        game->OnOperationResponse(empty);
    }
    // One battle second in ten frames of 0.1 s.
    void Second() {
        for (int frame = 0; frame < kRate; ++frame) {
            me->RequestMove(0.1f, {1, 0, 1}, 10.0f, 0);
            Answer();
            me->RequestLookToPoint({5, 1, 5});
            Answer();
            for (const auto& m : moves) game->OnEvent(m);
            if (frame == 0)
                for (const auto& c : changes) game->OnEvent(c);
            ctx.Loop().Step(0.1f);  // the bench's pump runs three or four times
        }
    }

    Oradun::Engine::EngineContext ctx;
    QuietListener listener;
    std::unique_ptr<NetGame> game;
    std::shared_ptr<SilentPeer> peer;
    // The bench owns the connection and pumps it, as the entry object does.
    RcTest::OwnerPump pump{ctx, NetGame::kPumpPeriod, [this] {
                               if (game) game->OnUpdate();
                           }};
    std::shared_ptr<MyItem> me;
    std::vector<MMO::Network::Packets::EventData> moves, changes;
    MMO::Network::OperationResponse empty;
};

// The peer: decoding the same bodies, nothing else.
void BareSecond(const Battle& b) {
    for (int frame = 0; frame < kRate; ++frame) {
        for (const auto& m : b.moves)
            benchmark::DoNotOptimize(Ev::EventDataReader::From(*m.Parameters(), m.Code(), 0));
        if (frame == 0)
            for (const auto& c : b.changes)
                benchmark::DoNotOptimize(Ev::EventDataReader::From(*c.Parameters(), c.Code(), 0));
    }
}

void BM_BattleSecond(benchmark::State& state) {
    Battle b;
    for (auto _ : state) b.Second();
}
void BM_BareDecodeSecond(benchmark::State& state) {
    Battle b;
    for (auto _ : state) BareSecond(b);
}
BENCHMARK(BM_BattleSecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareDecodeSecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Medians of 9 runs of 100 battle seconds each, and their ratio.
void Ratio() {
    auto median = [](auto&& fn) {
        std::vector<double> runs;
        for (int r = 0; r < 9; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int s = 0; s < 100; ++s) fn();
            runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                           100);
        }
        std::sort(runs.begin(), runs.end());
        return runs[4];
    };
    Battle b;
    const double ours = median([&] { b.Second(); });
    const double bare = median([&] { BareSecond(b); });
    std::printf("per battle second: NetGame %.1f us (%.4f %% of one core), bare decode %.1f us, ratio %.2f\n",
                ours * 1e6, ours * 100.0, bare * 1e6, ours / bare);
}

size_t HeapInUse() {
    return mallinfo2().uordblks;
}

void TenMinutes() {
    Battle b;
    for (int s = 0; s < 10; ++s) b.Second();
    const size_t start = HeapInUse();
    for (int s = 0; s < 600; ++s) b.Second();
    const size_t end = HeapInUse();
    std::printf("ten minutes: heap in use %zu -> %zu bytes (%+lld), exchanges in flight %d, tracked %zu\n",
                start, end, static_cast<long long>(end) - static_cast<long long>(start),
                b.game->OpManager()->WaitOperationsCount(), b.game->TrackedSequencedExchanges());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--loop") == 0) {
        Battle b;
        const int seconds = std::atoi(argv[2]);
        for (int s = 0; s < seconds; ++s) b.Second();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Ratio();
    TenMinutes();
    return 0;
}
