// Login round trips of 1 and 16 clients (each its own client context, over
// 127.0.0.1 against the test reception server) against the smallest
// reception operation (Cl2Rc_GetBoxesState, empty request) on the same
// clients and server, and prints the ratio of the median round trips. The
// server's host thread spins on its context (no pause between polls), so
// neither figure holds a wait for the next poll. Medians and ranges are over
// interleaved repetitions of the measured rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/RowSummary.h"
#include "client/ClientContext.h"
#include "client/reception/Operations.h"
#include "client/reception/Rc.h"
#include "client/reception/RcClient.h"
#include "tests/support/reception/TestReceptionServer.h"

namespace {

using namespace MMO::Client::Vantor;
namespace Shared = MMO::Common::Operations;
using Clock = std::chrono::steady_clock;

struct BenchClient {
    explicit BenchClient(int port) {
        // Opened before RcClient::Instance() so that the lookup and the connecting run under this
        // client's own context. Every later use of the client opens a scope in the same way.
        ClientContext::Scope s(ctx);
        ctx.Engine().Log().SetEcho(false);
        client = &RcClient::Instance();
        client->Settings().ServerAddress = "127.0.0.1";
        client->Settings().ServerPort = port;
        client->Connect();
        // Waits until the state leaves WAITING_FOR_CONNECT or five seconds pass. The sleep between
        // updates costs nothing in the results, since no round trip is being timed yet.
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (client->ConnectState() == ERcConnectState::WAITING_FOR_CONNECT && Clock::now() < end) {
            client->OnUpdate();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    ClientContext ctx;
    // Not owned: it points to the instance obtained under ctx, and nothing here deletes it.
    RcClient* client = nullptr;
    bool done = false;
    Clock::time_point sentAt, doneAt;
};

// send takes the client's Rc and a completion callback and starts one operation. Everything else
// is shared by both benchmarks, so their rows differ only in the operation sent.
template <class Send>
void Run(benchmark::State& state, Send send) {
    const int n = int(state.range(0));
    RcTest::PolledServer<RcTest::ReceptionApp> server(std::make_shared<RcTest::ReceptionApp>(), 64, 0,
                                                      std::chrono::microseconds(0));
    // The answers are set up before any client connects, so both operations have a reply ready
    // from the first request on.
    Shared::Login::Response login;
    login.m_iAccontId = 1;
    login.m_strConnectionToken = std::string("t");
    login.m_clanId = -1;
    server.app->Answer(Shared::EType::Login, login);
    Shared::Cl2Rc_GetBoxesState::Response boxes;
    server.app->Answer(Shared::EType::Cl2Rc_GetBoxesState, boxes);
    std::vector<std::unique_ptr<BenchClient>> clients;
    for (int i = 0; i < n; ++i) clients.push_back(std::make_unique<BenchClient>(server.Port()));
    std::vector<double> latencies;
    // Room for 65536 samples. Growth beyond that happens after a round's replies are in, so it
    // does not fall inside a measured latency.
    latencies.reserve(1 << 16);
    int64_t trips = 0;
    for (auto _ : state) {
        for (auto& c : clients) {
            ClientContext::Scope s(c->ctx);
            // Cleared before sending, so a completion that comes early is not overwritten.
            c->done = false;
            c->sentAt = Clock::now();
            // Captures the plain address of the client, which stays valid because the vector owns
            // each client through a unique_ptr until the run ends.
            send(c->client->Rc(), [p = c.get()](const auto&, MMO::Common::EOpRet) {
                p->done = true;
                p->doneAt = Clock::now();
            });
        }
        // Bounds each round to five seconds, so a missing reply cannot hang the run. A client
        // still waiting then adds no latency sample.
        const auto end = Clock::now() + std::chrono::seconds(5);
        bool all = false;
        while (!all && Clock::now() < end) {
            all = true;
            for (auto& c : clients) {
                // The clients share this thread, so the context is switched before each one is
                // updated. A client that is done is not updated again in this round.
                ClientContext::Scope s(c->ctx);
                if (!c->done) c->client->OnUpdate();
                all = all && c->done;
            }
        }
        for (auto& c : clients)
            if (c->done)
                latencies.push_back(std::chrono::duration<double, std::micro>(c->doneAt - c->sentAt).count());
        trips += n;
    }
    state.SetItemsProcessed(trips);
    // Orders only as far as the median needs. With an even number of samples it picks the upper
    // middle one, for example index 8 of 16.
    std::nth_element(latencies.begin(), latencies.begin() + latencies.size() / 2, latencies.end());
    state.counters["median_us"] = latencies.empty() ? 0 : latencies[latencies.size() / 2];
}

void BM_Login(benchmark::State& state) {
    Run(state, [](Rc& rc, Operations::Callback cb) {
        Operations::Login::SendRequest(rc, "guid", "", 0, "Unknown", "Unknown", "", std::move(cb));
    });
}

void BM_SmallOperation(benchmark::State& state) {
    Run(state, [](Rc& rc, Operations::Callback cb) {
        Operations::Cl2Rc_GetBoxesState::SendRequest(rc, std::move(cb));
    });
}

// Wall time is used because the server answers on its own thread, whose work the calling thread's
// CPU time would miss.
BENCHMARK(BM_SmallOperation)->Arg(1)->Arg(16)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Login)->Arg(1)->Arg(16)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    auto args = RcBench::WithDefaults(argc, argv, "5");
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RcBench::RowSummary rows;
    benchmark::RunSpecifiedBenchmarks(&rows);
    benchmark::Shutdown();
    std::printf("\nmedian round trips [ranges over repetitions]:\n");
    for (const char* n : {"1", "16"}) {
        const std::string login = std::string("BM_Login/") + n, small = std::string("BM_SmallOperation/") + n;
        const double l = rows.Median(login, "median_us"), s = rows.Median(small, "median_us");
        // Skips the pair when either median is missing or zero, which also protects the division.
        // Otherwise 90 us for login against 60 us for the small operation prints a ratio of 1.50.
        if (l <= 0 || s <= 0) continue;
        std::printf("  %2s clients: login %s us, small operation %s us, ratio %.2f\n", n,
                    rows.Text(login, "median_us").c_str(), rows.Text(small, "median_us").c_str(), l / s);
    }
    return 0;
}
