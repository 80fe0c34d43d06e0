// Navigation costs on a 100 m x 100 m level: path queries through NavQuery
// against bare Detour on the same mesh bytes and the same point pairs (the
// ratio of throughputs is printed; the goal is at least 0.9), the mesh build,
// and one crowd step of 32 agents.
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/RowSummary.h"
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavQuery.h"
#include "tests/support/engine/NavTestLevel.h"

using namespace Oradun::Engine;

namespace {

// Both path benchmarks walk one shared list of start and target points in the same order, over a
// mesh that is built once and then reused, so their times differ by the query code and not by the
// work. The mesh build and the crowd step are timed apart from them. Each benchmark reports its
// time to the reporter in main, which picks the medians by benchmark name and turns them into
// rates, so names and time units there and here must agree.
constexpr int kPairs = 256;
constexpr int kAgents = 32;
constexpr float kStep = 0.02f;

// Built on the first call and kept until the program ends, so later callers get the same mesh
// without a new build.
const std::shared_ptr<const NavMesh>& Level() {
    static const std::shared_ptr<const NavMesh> mesh = NavMesh::Build(RcTest::MakeLargeLevel());
    return mesh;
}

// Points on the floor between the pillars, one fixed sequence.
std::vector<Vector3> Points(int n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-45.0f, 45.0f);
    NavQuery q(Level());
    std::vector<Vector3> out;
    // A draw without a hit is dropped and the next one tried, so the result has exactly n points;
    // the loop ends only if the level has floor within the drawn square. The braces fix the order
    // of the two draws, x before z.
    while (int(out.size()) < n) {
        const auto hit = q.FindNearestPoint({d(gen), 0.0f, d(gen)}, 1.0f, kNavAllAreas);
        if (hit) out.push_back(hit->position);
    }
    return out;
}

const std::vector<Vector3>& Starts() {
    static const std::vector<Vector3> p = Points(kPairs, 1);
    return p;
}
// A seed other than that of the starts, since the same one would make each target equal its start.
const std::vector<Vector3>& Targets() {
    static const std::vector<Vector3> p = Points(kPairs, 2);
    return p;
}

void BM_PathQueryOurs(benchmark::State& state) {
    NavQuery q(Level());
    std::vector<Vector3> corners;
    size_t found = 0, i = 0;
    for (auto _ : state) {
        const ENavPathStatus s = q.FindPath(Starts()[i], Targets()[i], kNavAllAreas, corners);
        // A query that is not complete adds no corners but still counts in the average below.
        found += s == ENavPathStatus::Complete ? corners.size() : 0;
        benchmark::DoNotOptimize(corners.data());
        i = (i + 1) % kPairs;
    }
    state.counters["corners"] = benchmark::Counter(double(found) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}

// The same steps on Detour directly: nearest polygons of both ends, the
// polygon path, its corners; the same extents, node pool and buffers.
void BM_PathQueryDetour(benchmark::State& state) {
    const auto bytes = Level()->Data();
    // The mesh takes ownership through DT_TILE_FREE_DATA and frees the block with Detour's own
    // allocator, so it needs a copy from dtAlloc and not the shared mesh's bytes.
    auto* data = static_cast<unsigned char*>(dtAlloc(int(bytes.size()), DT_ALLOC_PERM));
    std::memcpy(data, bytes.data(), bytes.size());
    dtNavMesh* mesh = dtAllocNavMesh();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    if (dtStatusFailed(mesh->init(data, int(bytes.size()), DT_TILE_FREE_DATA)) ||
        dtStatusFailed(query->init(mesh, NavQuery::kMaxSearchNodes))) {
        state.SkipWithError("Detour init failed");
        return;
    }
    dtQueryFilter filter;
    filter.setIncludeFlags(0xffff);
    // Half extents in the order x, y, z, hence the height reach in the middle.
    const float ext[3] = {NavQuery::kEndpointReach, NavQuery::kEndpointHeightReach, NavQuery::kEndpointReach};
    std::vector<dtPolyRef> polys(NavQuery::kMaxPathPolygons);
    std::vector<float> straight(size_t(NavQuery::kMaxCorners) * 3);
    std::vector<Vector3> corners;
    size_t found = 0, i = 0;
    for (auto _ : state) {
        corners.clear();
        const Vector3& a = Starts()[i];
        const Vector3& b = Targets()[i];
        const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
        float sa[3], sb[3];
        dtPolyRef ra = 0, rb = 0;
        query->findNearestPoly(pa, ext, &filter, &ra, sa);
        query->findNearestPoly(pb, ext, &filter, &rb, sb);
        int np = 0, nc = 0;
        // A reference still at 0 means that no polygon lay within the extents; the search itself
        // may report success then, so its status would not tell.
        if (ra && rb &&
            dtStatusSucceed(
                query->findPath(ra, rb, sa, sb, &filter, polys.data(), &np, NavQuery::kMaxPathPolygons)) &&
            np > 0 &&
            dtStatusSucceed(query->findStraightPath(sa, sb, polys.data(), np, straight.data(), nullptr,
                                                    nullptr, &nc, NavQuery::kMaxCorners))) {
            // Corners lie as flat triples: corner 2 is read from floats 6, 7 and 8.
            for (int k = 0; k < nc; ++k)
                corners.push_back({straight[k * 3], straight[k * 3 + 1], straight[k * 3 + 2]});
            found += corners.size();
        }
        benchmark::DoNotOptimize(corners.data());
        i = (i + 1) % kPairs;
    }
    state.counters["corners"] = benchmark::Counter(double(found) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations());
    // The query points into the mesh, so it goes first; freeing the mesh also frees the copied
    // bytes.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}

void BM_BuildMesh100m(benchmark::State& state) {
    // The geometry is made outside the timed loop, so only building and dropping the mesh is
    // measured.
    const NavGeometry level = RcTest::MakeLargeLevel();
    int polygons = 0;
    for (auto _ : state) {
        const auto mesh = NavMesh::Build(level);
        polygons = mesh->PolygonCount();
        benchmark::DoNotOptimize(mesh.get());
    }
    state.counters["polygons"] = polygons;
}

// One fixed step of a crowd of 32 agents walking between the point pairs;
// an agent that arrives is sent to its next point, so all keep moving.
void BM_Agents32(benchmark::State& state) {
    // Declared before the agents, so that it is destroyed after them.
    NavCrowd crowd(Level(), kAgents);
    std::vector<std::unique_ptr<NavAgent>> agents;
    std::vector<int> next(kAgents);
    for (int i = 0; i < kAgents; ++i) {
        agents.push_back(std::make_unique<NavAgent>(crowd, Starts()[size_t(i)]));
        agents.back()->SetDestination(Targets()[size_t(i)]);
        next[size_t(i)] = i;
    }
    for (auto _ : state) {
        crowd.Update(kStep);
        for (int i = 0; i < kAgents; ++i) {
            NavAgent& a = *agents[size_t(i)];
            // While a path is pending, the remaining distance is not taken for an arrival.
            if (!a.PathPending() && a.RemainingDistance() <= NavAgent::kArrivalDistance) {
                // Steps of 32 keep the agents on separate targets: agent 5 goes to 5, 37, 69 and
                // so on up to 229, then back to 5.
                next[size_t(i)] = (next[size_t(i)] + kAgents) % kPairs;
                a.SetDestination(Targets()[size_t(next[size_t(i)])]);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kAgents);
}

// main divides 1e6 by this median, which gives queries per second only while the unit is
// microseconds.
BENCHMARK(BM_PathQueryOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathQueryDetour)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildMesh100m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Agents32)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    RcBench::InitializeWithRepetitions(argc, argv, "9");
    RcBench::RowSummary rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    const double ours = rep.median["BM_PathQueryOurs"], bare = rep.median["BM_PathQueryDetour"];
    // Throughput is the inverse of time, so the ratio is bare over ours: 110 us against 100 us
    // gives 0.909. A row without a positive median is left out.
    if (ours > 0 && bare > 0)
        std::printf("path queries/s (median): ours %.0f, bare Detour %.0f, ratio %.3f (goal >= 0.9)\n",
                    1e6 / ours, 1e6 / bare, bare / ours);
    const double build = rep.median["BM_BuildMesh100m"];
    if (build > 0) std::printf("mesh build, 100 m x 100 m level (median): %.1f ms\n", build);
    const double step = rep.median["BM_Agents32"];
    // With 64 us per step, 32 agents make 500000 updates per second.
    if (step > 0)
        std::printf("agent updates/s, %d agents (median): %.0f (%.1f us per crowd step)\n", kAgents,
                    kAgents * 1e6 / step, step);
    benchmark::Shutdown();
    return 0;
}
