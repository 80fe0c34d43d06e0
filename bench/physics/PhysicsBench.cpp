// Ray casts through our physics layer against bare Bullet rayTest on the
// same world, character-controller moves of 16 robots on a test level, and
// one fixed step with 100 projectiles and 16 robots. Prints the ray-cast
// throughput ratio ours/bare from the medians (goal >= 0.8).
//
//   bench_physics          Google Benchmark run, then the ratio line
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/RowSummary.h"
#include "engine/core/EngineLog.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/PhysicsWorld.h"

using namespace Oradun::Physics;

namespace {

// Deterministic pseudo-random numbers, so both sides cast the same rays.
struct Lcg {
    // The default seed makes MakeLevel build the same level on every call. Rays and launches set
    // seeds of their own, so changing one sequence does not shift the others.
    uint32_t s = 12345;
    float Next() {
        // Unsigned arithmetic wraps modulo 2^32 by definition, and the generator relies on that.
        s = s * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, which a float holds exactly. The largest result is (2^24 - 1) /
        // 2^24, so 1 is never returned.
        return float(s >> 8) / float(1u << 24);
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }
};

ColliderId AddBox(PhysicsWorld& w, Vector3 pos, Vector3 size, int layer) {
    ColliderDesc d;
    d.size = size;
    d.layer = layer;
    d.pose.position = pos;
    return w.CreateCollider(d);
}

// A 100 x 100 m level: a ground mesh, 200 buildings, 40 props and 16 robots
// each with three hit boxes on a kinematic body.
Oradun::Engine::EngineLog g_log;  // refusals echo to stderr

std::unique_ptr<PhysicsWorld> MakeLevel() {
    auto w = std::make_unique<PhysicsWorld>(g_log);
    std::vector<Vector3> v;
    std::vector<uint32_t> idx;
    // 20 cells of 5 m per side span -50 to 50, which gives 21 x 21 = 441 vertices and 800
    // triangles.
    const int n = 20;
    // Vertices are stored row by row along x, and the index formula below depends on that order.
    // Heights repeat in steps of 0.1 from 0 to 0.4; x = 1, z = 0 gives 7 % 5 = 2, so 0.2.
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            v.push_back({-50.0f + 5.0f * x, ((x * 7 + z * 3) % 5) * 0.1f, -50.0f + 5.0f * z});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // a and b are neighbours along x, c and d the same pair one row on. The first cell has
            // 0, 1, 21, 22 and gives triangles (0, 21, 1) and (1, 21, 22). Both wind the same way,
            // with the right-hand normal pointing up; keep that when changing the order.
            uint32_t a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
    std::string error;
    ColliderDesc ground;
    ground.shape = ColliderShape::Mesh;
    ground.mesh = TriangleMesh::Create(v, idx, &error);
    w->CreateCollider(ground);
    Lcg r;
    for (int i = 0; i < 200; ++i)
        AddBox(*w, {r.Range(-45, 45), 2, r.Range(-45, 45)}, {r.Range(1, 4), 4, r.Range(1, 4)}, 8);
    for (int i = 0; i < 40; ++i) {
        ColliderDesc s;
        s.shape = ColliderShape::Sphere;
        s.radius = 0.5f;
        s.layer = 31;
        s.pose.position = {r.Range(-45, 45), 0.5f, r.Range(-45, 45)};
        w->CreateCollider(s);
    }
    for (int i = 0; i < 16; ++i) {
        BodyDesc b;
        b.isKinematic = true;
        b.position = {-40.0f + 5.0f * i, 1, 30};
        BodyId id = w->CreateBody(b);
        // The offset step equals the box height of 0.6, so the three boxes stack without a gap or
        // an overlap.
        for (int k = 0; k < 3; ++k) {
            ColliderDesc hb;
            hb.size = {0.8f, 0.6f, 0.8f};
            hb.layer = 18;
            hb.body = id;
            hb.pose.position = {0, 0.6f * k, 0};
            w->CreateCollider(hb);
        }
    }
    return w;
}

struct Ray {
    Vector3 from, dir;
};

std::vector<Ray> MakeRays() {
    Lcg r;
    r.s = 777;
    std::vector<Ray> rays;
    // The count of 1024 is repeated in main, in the factor that turns time per iteration into rays
    // per second. Change both together.
    for (int i = 0; i < 1024; ++i) {
        Vector3 from{r.Range(-45, 45), r.Range(0.5f, 3), r.Range(-45, 45)};
        Vector3 dir{r.Range(-1, 1), r.Range(-0.3f, 0.1f), r.Range(-1, 1)};
        float len = dir.Magnitude();
        // Scales the direction to unit length, so that kRayLength is the real length of the ray in
        // both benchmarks.
        rays.push_back({from, dir * (1.0f / len)});
    }
    return rays;
}

// Longer than the level's diagonal of about 141 m, so a ray that starts inside is not cut short
// before it leaves the level.
constexpr float kRayLength = 200.0f;

void BM_Raycast_Ours(benchmark::State& state) {
    auto w = MakeLevel();
    auto rays = MakeRays();
    size_t hits = 0;
    for (auto _ : state) {
        for (const Ray& ray : rays) {
            auto hit = w->Raycast(ray.from, ray.dir, kRayLength, kAllLayers);
            hits += hit ? 1 : 0;
        }
        // Makes the hit count observable, so that the compiler cannot drop the casts as unused
        // work.
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rays.size()));
}

void BM_Raycast_BareBullet(benchmark::State& state) {
    auto w = MakeLevel();
    auto rays = MakeRays();
    // Bullet's own world underneath a level built by the same MakeLevel, so both rows cast against
    // equal geometry.
    btDiscreteDynamicsWorld& bt = w->Backend().DynamicsWorld();
    size_t hits = 0;
    for (auto _ : state) {
        for (const Ray& ray : rays) {
            btVector3 from = ToBt(ray.from), to = from + ToBt(ray.dir) * kRayLength;
            // Built anew for each ray, because the callback keeps the closest hit found so far and
            // would carry it into the next cast.
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            bt.rayTest(from, to, cb);
            hits += cb.hasHit() ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rays.size()));
}

// Called only by the two motion benchmarks, so the ray-cast rows run without these characters.
// They start at z = -30, away from the kinematic bodies at z = 30.
std::vector<CharacterId> AddRobots(PhysicsWorld& w) {
    std::vector<CharacterId> robots;
    for (int i = 0; i < 16; ++i) {
        CharacterDesc d;
        d.position = {-40.0f + 5.0f * i, 1.0f, -30};
        d.layer = 21;
        robots.push_back(w.CreateCharacter(d));
    }
    return robots;
}

// One frame of robot motion: walk in a slow circle, fall by gravity.
void MoveRobots(PhysicsWorld& w, const std::vector<CharacterId>& robots, int frame) {
    for (size_t i = 0; i < robots.size(); ++i) {
        // Each robot is one radian ahead of the one before, so they head in different directions.
        // A turn takes about 628 frames; at 0.1 per frame that is a circle of radius 10 unless
        // something blocks the way.
        float a = 0.01f * float(frame) + float(i);
        Vector3 m{std::sin(a) * 0.1f, -0.2f, std::cos(a) * 0.1f};
        w.MoveCharacter(robots[i], m, 0.02f);
    }
}

void BM_CharacterMoves16(benchmark::State& state) {
    auto w = MakeLevel();
    auto robots = AddRobots(*w);
    int frame = 0;
    for (auto _ : state) MoveRobots(*w, robots, frame++);
    state.SetItemsProcessed(int64_t(state.iterations()) * 16);
}

void BM_FixedStep100Projectiles16Robots(benchmark::State& state) {
    auto w = MakeLevel();
    auto robots = AddRobots(*w);
    std::vector<BodyId> shots;
    Lcg r;
    r.s = 99;
    // Draws from the shared generator, so every launch gets new values, yet the sequence is the
    // same in each run. Braced lists are evaluated left to right, which fixes the order of the
    // draws.
    auto launch = [&](BodyId b) {
        w->SetBodyPose(b, {r.Range(-40, 40), r.Range(2, 6), r.Range(-40, 40)}, Quaternion::Identity());
        w->SetBodyVelocity(b, {r.Range(-15, 15), r.Range(0, 8), r.Range(-15, 15)});
    };
    for (int i = 0; i < 100; ++i) {
        BodyDesc b;
        b.restitution = 0.4f;
        BodyId id = w->CreateBody(b);
        ColliderDesc s;
        s.shape = ColliderShape::Sphere;
        s.radius = 0.15f;
        s.layer = 12;
        s.body = id;
        w->CreateCollider(s);
        launch(id);
        shots.push_back(id);
    }
    int frame = 0;
    for (auto _ : state) {
        MoveRobots(*w, robots, frame);
        w->Simulate(0.02f);
        // Relaunch a few each step so the set keeps flying, as fresh shots would.
        launch(shots[frame % shots.size()]);
        ++frame;
    }
}

BENCHMARK(BM_Raycast_Ours)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Raycast_BareBullet)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_CharacterMoves16)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FixedStep100Projectiles16Robots)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Keeps the median CPU time of each benchmark for the summary lines.
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RcBench::RowSummary rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Times are per iteration, not per ray. A row that did not run should read as zero, which the
    // checks in the prints below turn into 0.0 instead of a division by zero.
    double ours = rep.medianNs["BM_Raycast_Ours"], bare = rep.medianNs["BM_Raycast_BareBullet"];
    double moves = rep.medianNs["BM_CharacterMoves16"],
           step = rep.medianNs["BM_FixedStep100Projectiles16Robots"];
    // 1024 rays in 512000 ns make 2000000 rays/s. The throughput ratio is the inverse of the time
    // ratio: 500 us for ours against 400 us for bare gives 0.8.
    std::printf(
        "\nray casts (median): ours %.0f/s, bare Bullet %.0f/s, throughput ours/bare %.3f (goal >= 0.8)\n",
        ours > 0 ? 1024e9 / ours : 0.0, bare > 0 ? 1024e9 / bare : 0.0, ours > 0 ? bare / ours : 0.0);
    std::printf("character moves (median): %.0f/s (16 robots per frame)\n", moves > 0 ? 16e9 / moves : 0.0);
    std::printf("fixed step, 100 projectiles + 16 robots (median): %.1f us\n", step / 1e3);
    benchmark::Shutdown();
    return 0;
}
