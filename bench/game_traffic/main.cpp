// One client's steady battle traffic through NetGame: per battle second 10
// Move and 10 LookToPoint requests with their answers, 16 foreign robots
// moving 10 times a second and one property change each, and 33 pumps.
// Against a bare peer doing the same work on plain structures: it encodes
// the same requests and decodes their answers, decodes the same event
// bodies and applies them to its robots (positions, property tables); it
// lacks only the framework (handlers, exchange tracking, the event
// registry, the engine's pump). Then ten minutes of it on virtual time,
// printing what the connection holds.
//   bench_game_traffic                 medians [ranges] of interleaved repetitions, ratio
//   bench_game_traffic --loop SECONDS  run that many battle seconds (callgrind)
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/QuietGameListener.h"
#include "bench/RowSummary.h"
#include "client/game/ForeignItem.h"
#include "client/game/MyItem.h"
#include "client/game/NetGame.h"
#include "engine/core/EngineContext.h"
#include "model/events/EventDataReader.h"
#include "model/events/ItemEvents.h"
#include "model/operations/catalog/GameServerOperations.h"
#include "tests/support/engine/OwnerPump.h"

using namespace MMO::Client::Vantor;
namespace Ev = MMO::Common::Events;
namespace Cat = MMO::Common::Operations;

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
    RcBench::QuietGameListener listener;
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

// The peer: the same requests, answers and events on plain structures.
class BarePeer {
public:
    explicit BarePeer(const Battle& b)
        : m_moves(b.moves), m_changes(b.changes), m_answer(b.empty.Parameters) {
        for (int i = 0; i < kRobots; ++i) m_robots[Key(Ev::EItemType::Avatar, 100 + i)];
    }
    void Second() {
        for (int frame = 0; frame < kRate; ++frame) {
            Cat::Move::Request move;
            move.m_pos = MMO::Common::Vec3(1, 0, 1);
            move.m_roll = 10;
            move.m_dt = 0.1f;
            Send(Cat::Move::kType, move);
            ++m_lostMoveFrames;
            Answer<Cat::Move::Response>();
            m_lostMoveFrames = 0;
            m_moveSuccessTime = m_time;
            Cat::LookToPoint::Request look;
            look.m_itemId = 1;
            look.m_itemType = uint8_t(Ev::EItemType::Avatar);
            look.m_fTargetPosX = look.m_fTargetPosZ = 5;
            look.m_fTargetPosY = 1;
            Send(Cat::LookToPoint::kType, look);
            Answer<Cat::LookToPoint::Response>();
            for (const auto& m : m_moves) Apply(m);
            if (frame == 0)
                for (const auto& c : m_changes) Apply(c);
            m_time += 0.1;
        }
    }

private:
    struct Robot {
        MMO::Common::Vec3 previous, position;
        MMO::Common::PropertyTable properties;
        int32_t revision = 0;
    };
    static int64_t Key(Ev::EItemType type, int32_t id) { return (int64_t(type) << 32) | uint32_t(id); }

    template <class Request>
    void Send(Cat::EType code, const Request& request) {
        m_request = std::make_shared<const std::vector<uint8_t>>(request.To());
        m_requestCode = uint8_t(code);
        ++m_requestId;
    }
    template <class Response>
    void Answer() {
        benchmark::DoNotOptimize(MMO::Common::OperationData::From<Response>(*m_answer, 0));
    }
    void Apply(const MMO::Network::Packets::EventData& event) {
        const auto record = Ev::EventDataReader::From(*event.Parameters(), event.Code(), 0);
        if (event.Code() == uint8_t(Ev::EDataType::ItemMoved)) {
            const auto& e = static_cast<const Ev::ItemMoved&>(*record);
            // A move without a position moves nothing, as the client does.
            if (auto it = m_robots.find(Key(Ev::EItemType::Avatar, e.m_itemId));
                it != m_robots.end() && e.m_position) {
                it->second.previous = it->second.position;
                it->second.position = *e.m_position;
            }
        } else {
            const auto& e = static_cast<const Ev::ItemPropertiesChanged&>(*record);
            if (auto it = m_robots.find(Key(Ev::EItemType(e.m_itemType), e.m_itemId)); it != m_robots.end()) {
                for (const auto& [key, value] : e.m_newValues.ToHashtable())
                    it->second.properties.Set(key, value);
                it->second.revision = e.m_revisionId;
            }
        }
    }

    std::vector<MMO::Network::Packets::EventData> m_moves, m_changes;
    std::shared_ptr<const std::vector<uint8_t>> m_answer, m_request;
    std::unordered_map<int64_t, Robot> m_robots;
    uint8_t m_requestCode = 0;
    int32_t m_requestId = 0;
    int m_lostMoveFrames = 0;
    double m_time = 0, m_moveSuccessTime = 0;
};

// Microseconds per battle second of this repetition, as a counter the
// summary reads.
template <class F>
void Measure(benchmark::State& state, F second) {
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) second();
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    state.counters["us_per_battle_s"] = us / double(state.iterations());
}

void BM_BattleSecond(benchmark::State& state) {
    Battle b;
    Measure(state, [&] { b.Second(); });
}
void BM_BarePeerSecond(benchmark::State& state) {
    Battle b;
    BarePeer peer(b);
    Measure(state, [&] { peer.Second(); });
}
BENCHMARK(BM_BattleSecond);
BENCHMARK(BM_BarePeerSecond);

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
    auto args = RcBench::WithDefaults(argc, argv, "9");
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RcBench::RowSummary rows;
    benchmark::RunSpecifiedBenchmarks(&rows);
    benchmark::Shutdown();
    const double ours = rows.Median("BM_BattleSecond", "us_per_battle_s");
    const double bare = rows.Median("BM_BarePeerSecond", "us_per_battle_s");
    if (ours > 0 && bare > 0)
        std::printf(
            "per battle second, medians [ranges]: NetGame %s us (%.4f %% of one core), bare peer %s us, "
            "ratio %.2f\n",
            rows.Text("BM_BattleSecond", "us_per_battle_s").c_str(), ours / 1e4,
            rows.Text("BM_BarePeerSecond", "us_per_battle_s").c_str(), ours / bare);
    TenMinutes();
    return 0;
}
