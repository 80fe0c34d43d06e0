// One battle frame of animation work: 32 robot animators (11 parameters, a
// 6-state graph, one clip curve) against a hand-written switch doing the same
// arithmetic on plain fields, and a 2,000-particle simulation step against a
// plain loop over the same particles. Prints the ratios of the medians of
// interleaved repetitions, with their ranges; the animator goal is at most
// 1.5.
//
//   bench_animation                  Google Benchmark run, then the summary
//   bench_animation --loop CASE N    N frames of one case after its set-up,
//                                    for valgrind --tool=callgrind
//                                    (bench/animation/callgrind.sh)
// CASE: animators, animators-by-id, plain.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/RowSummary.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorControllerReader.h"
#include "engine/effects/ParticleSystem.h"

namespace {

using namespace Oradun::Engine;

constexpr int kRobots = 32;
constexpr float kFrame = 1.0f / 60.0f;

// The robot graph: the 11 parameters the robot views set, six states.
constexpr const char* kRobotGraph = R"({
  "parameters": [
    {"name": "Speed_f", "type": "Float"}, {"name": "Death", "type": "Bool"},
    {"name": "Shoot_b", "type": "Bool"}, {"name": "Reload_b", "type": "Bool"},
    {"name": "WeaponType_int", "type": "Int"}, {"name": "Grounded_b", "type": "Bool", "default": true},
    {"name": "BulletSpawn", "type": "Trigger"}, {"name": "Fly_b", "type": "Bool"},
    {"name": "RollAngle_f", "type": "Float"}, {"name": "SpeedMult_f", "type": "Float", "default": 1},
    {"name": "RotationState_b", "type": "Bool"}
  ],
  "clips": [
    {"name": "Idle", "length": 2, "loop": true}, {"name": "Walk", "length": 1, "loop": true, "curves": [
      {"parameter": "SpeedMult_f", "keys": [{"time": 0, "value": 1}, {"time": 0.5, "value": 0.6},
                                             {"time": 1, "value": 1}]}]},
    {"name": "Run", "length": 0.8, "loop": true}, {"name": "Fly", "length": 1, "loop": true},
    {"name": "Turn", "length": 0.5, "loop": true}, {"name": "Die", "length": 1.5}
  ],
  "layers": [{"name": "Base", "defaultState": "Idle",
    "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Walk", "clip": "Walk"}, {"name": "Run", "clip": "Run"},
               {"name": "Fly", "clip": "Fly"}, {"name": "Turn", "clip": "Turn"}, {"name": "Dead", "clip": "Die"}],
    "anyState": [{"to": "Dead", "conditions": [{"parameter": "Death", "mode": "If"}]}],
    "transitions": [
      {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Speed_f", "mode": "Greater", "threshold": 0.1}]},
      {"from": "Idle", "to": "Turn", "conditions": [{"parameter": "RotationState_b", "mode": "If"}]},
      {"from": "Idle", "to": "Fly", "conditions": [{"parameter": "Fly_b", "mode": "If"}]},
      {"from": "Walk", "to": "Run", "conditions": [{"parameter": "Speed_f", "mode": "Greater", "threshold": 5}]},
      {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "Speed_f", "mode": "Less", "threshold": 0.1}]},
      {"from": "Run", "to": "Walk", "conditions": [{"parameter": "Speed_f", "mode": "Less", "threshold": 5}]},
      {"from": "Fly", "to": "Idle", "conditions": [{"parameter": "Grounded_b", "mode": "If"},
                                                   {"parameter": "Fly_b", "mode": "IfNot"}]},
      {"from": "Turn", "to": "Idle", "exitTime": 1, "conditions": [{"parameter": "RotationState_b", "mode": "IfNot"}]},
      {"from": "Dead", "to": "Idle", "conditions": [{"parameter": "Death", "mode": "IfNot"}]}
    ]},
   {"name": "Upper", "states": [{"name": "Aim"}]}]
})";

// Per robot and frame: what the local and remote robot views feed in.
struct Drive {
    float speed, roll;
    bool rotating, grounded, fly;
};

// Depends only on robot and frame, so each case is fed the same input. Robots are 0.37 s apart in
// phase, and speed swings between 0 and 8, across the graph's 0.1 and 5 thresholds. Robot 1 at
// frame 0 has t = 0.37: speed 5.45, roll 6.74, rotating (sin 1.11 = 0.90), grounded, not flying.
Drive DriveAt(int robot, int frame) {
    float t = float(frame) * kFrame + float(robot) * 0.37f;
    return {4.0f + 4.0f * std::sin(t), 10.0f * std::sin(2.0f * t), std::sin(3.0f * t) > 0.8f,
            std::sin(t) > -0.9f, std::sin(t) < -0.95f};
}

// Hashed once at program start, so the by-id case measures the search by id and not the hashing of
// names.
const int32_t kSpeed = StringToHash("Speed_f"), kRoll = StringToHash("RollAngle_f"),
              kRot = StringToHash("RotationState_b"), kGround = StringToHash("Grounded_b"),
              kFly = StringToHash("Fly_b"), kMult = StringToHash("SpeedMult_f");

// What a robot view does each frame: the parameters by the indexes it looked
// up once (ById: by their ids, searched on each call).
template <bool ById>
struct Animators {
    std::vector<std::unique_ptr<Animator>> robots;
    int speed, roll, rot, ground, fly, mult;
    int frame = 0;
    // Collects a result from each update; handing it to DoNotOptimize at the end keeps the work
    // from being dropped.
    float sink = 0;
    Animators() {
        auto graph = AnimatorControllerReader::Read(kRobotGraph);
        for (int i = 0; i < kRobots; ++i) {
            robots.push_back(std::make_unique<Animator>(graph));
            robots.back()->cullingMode = AnimatorCullingMode::AlwaysAnimate;
        }
        // Robot 0's indexes serve for all robots because they are built from the same graph.
        const Animator& a = *robots[0];
        speed = a.ParameterIndex(kSpeed);
        roll = a.ParameterIndex(kRoll);
        rot = a.ParameterIndex(kRot);
        ground = a.ParameterIndex(kGround);
        fly = a.ParameterIndex(kFly);
        mult = a.ParameterIndex(kMult);
    }
    void Round() {
        for (int r = 0; r < kRobots; ++r) {
            Animator& a = *robots[r];
            Drive d = DriveAt(r, frame);
            // Chosen at compile time, so neither variant pays for a test in the measured loop.
            // Both set the same five parameters, update, then read SpeedMult_f; keep the two
            // branches alike or the rows stop being comparable.
            if constexpr (ById) {
                a.SetFloat(kSpeed, d.speed);
                a.SetFloat(kRoll, d.roll);
                a.SetBool(kRot, d.rotating);
                a.SetBool(kGround, d.grounded);
                a.SetBool(kFly, d.fly);
                a.Update(kFrame);
                sink += a.GetFloat(kMult);
            } else {
                a.SetFloatAt(speed, d.speed);
                a.SetFloatAt(roll, d.roll);
                a.SetBoolAt(rot, d.rotating);
                a.SetBoolAt(ground, d.grounded);
                a.SetBoolAt(fly, d.fly);
                a.Update(kFrame);
                sink += a.GetFloatAt(mult);
            }
        }
        ++frame;
    }
};

void BM_Animators(benchmark::State& state) {
    Animators<false> a;
    // One iteration is one frame of all 32 robots, so the row's time is for the whole group. The
    // frame number carries on between iterations, which moves the robots through their states.
    for (auto _ : state) a.Round();
    benchmark::DoNotOptimize(a.sink);
}
BENCHMARK(BM_Animators);

void BM_AnimatorsById(benchmark::State& state) {
    Animators<true> a;
    for (auto _ : state) a.Round();
    benchmark::DoNotOptimize(a.sink);
}
BENCHMARK(BM_AnimatorsById);

// Peer: the same graph written out by hand on fixed fields.
struct PlainRobot {
    float speed = 0, roll = 0, mult = 1;
    // PlainSwitch never sets death, just as Animators never sets its parameter; the tests for it
    // still cost time on each frame.
    bool death = false, rotating = false, grounded = true, fly = false;
    int state = 0;  // Idle Walk Run Fly Turn Dead
    // Counted in clip lengths, not seconds: 1 is one full pass.
    float time = 0;
    float upperTime = 0;  // the upper layer's one state (1 s, no transitions)
};

// Expects t from 0 to 1. Each half eases with 3s² - 2s³: t = 0.25 gives s = 0.5, an eased 0.5 and
// so 0.8; t = 0.5 starts the second half at 0.6.
float PlainCurve(float t) {  // the Walk curve: 1 -> 0.6 -> 1 with flat tangents
    auto h = [](float s, float a, float b) { return a + (b - a) * (3 * s * s - 2 * s * s * s); };
    return t < 0.5f ? h(t / 0.5f, 1.0f, 0.6f) : h((t - 0.5f) / 0.5f, 0.6f, 1.0f);
}

struct PlainSwitch {
    std::vector<PlainRobot> robots = std::vector<PlainRobot>(kRobots);
    int frame = 0;
    float sink = 0;
    void Round() {
        // Clip lengths in state order, repeated from the graph text; a change there must be made
        // here too.
        static const float kLength[6] = {2, 1, 0.8f, 1, 0.5f, 1.5f};
        for (int r = 0; r < kRobots; ++r) {
            PlainRobot& a = robots[r];
            Drive d = DriveAt(r, frame);
            a.speed = d.speed;
            a.roll = d.roll;
            a.rotating = d.rotating;
            a.grounded = d.grounded;
            a.fly = d.fly;
            // Advances by the share of the clip one frame covers: in Run, (1/60) / 0.8 = 0.021.
            // The sum is not wrapped, which lets Turn wait for time >= 1, its exit time, after
            // about 30 frames.
            a.time += kFrame / kLength[a.state];
            a.upperTime += kFrame;
            // -1 means stay. Death is tested first, in place of the graph's any-state transition,
            // and the chained conditions keep the order of the graph's list: an idle robot at
            // speed 0.05 that both rotates and flies goes to Turn (4), not Fly (3).
            int next = -1;
            if (a.death && a.state != 5)
                next = 5;
            else if (a.state == 0)
                next = a.speed > 0.1f ? 1 : a.rotating ? 4 : a.fly ? 3 : -1;
            else if (a.state == 1)
                next = a.speed > 5 ? 2 : a.speed < 0.1f ? 0 : -1;
            else if (a.state == 2)
                next = a.speed < 5 ? 1 : -1;
            else if (a.state == 3)
                next = a.grounded && !a.fly ? 0 : -1;
            else if (a.state == 4)
                next = a.time >= 1 && !a.rotating ? 0 : -1;
            else if (a.state == 5)
                next = !a.death ? 0 : -1;
            // Comes before the curve, so a robot entering Walk reads it at time 0 and gets 1.
            if (next >= 0) {
                a.state = next;
                a.time = 0;
            }
            // Only Walk has a curve; in other states mult keeps its last value. Subtracting the
            // floor loops the clip: 2.25 is read at 0.25.
            if (a.state == 1) a.mult = PlainCurve(a.time - std::floor(a.time));
            // Nothing else reads these two fields, so without this the compiler could leave out
            // their updates, work the peer is meant to include.
            benchmark::DoNotOptimize(a.roll);
            benchmark::DoNotOptimize(a.upperTime);
            sink += a.mult;
        }
        ++frame;
    }
};

void BM_PlainLoop(benchmark::State& state) {
    PlainSwitch p;
    for (auto _ : state) p.Round();
    benchmark::DoNotOptimize(p.sink);
}
BENCHMARK(BM_PlainLoop);

constexpr int kParticles = 2000;

void BM_Particles(benchmark::State& state) {
    ParticleSystem ps;
    ps.main.maxParticles = kParticles;
    // A huge lifetime and no emission over time are there to hold the count at 2,000, so that each
    // step has the same work.
    ps.main.startLifetime = {1e9f, 1e9f};
    ps.emission.rateOverTime = 0;
    ps.velocityOverLifetime.enabled = true;
    ps.velocityOverLifetime.y = 1.0f;
    ps.Play();
    ps.Emit(kParticles);
    for (auto _ : state) ps.Simulate(kFrame);
    benchmark::DoNotOptimize(ps.particleCount());
}
BENCHMARK(BM_Particles);

// Peer: the same age, move and cull over the same particle records.
void BM_PlainParticles(benchmark::State& state) {
    std::vector<Particle> ps(kParticles);
    for (auto& p : ps) {
        p.velocity = {0, 0, 5};
        // At 1e9 neighbouring floats are 64 apart, so subtracting 1/60 rounds back to the same
        // value. No particle expires, however many iterations the library runs.
        p.startLifetime = p.remainingLifetime = 1e9f;
    }
    // Matches the velocity over lifetime given to the system in BM_Particles.
    const Vector3 extra{0, 1, 0};
    for (auto _ : state) {
        for (auto& p : ps) {
            p.remainingLifetime -= kFrame;
            p.position = p.position + (p.velocity + extra) * kFrame;
        }
        // Removes nothing here but still tests each particle, the cost of a cull. The negated
        // comparison would also drop a NaN lifetime.
        std::erase_if(ps, [](const Particle& p) { return !(p.remainingLifetime > 0.0f); });
    }
    benchmark::DoNotOptimize(ps.size());
}
BENCHMARK(BM_PlainParticles);

// Runs a case outside the benchmark library, so a profiler sees its set-up and exactly n frames. T
// needs Round() and sink.
template <class T>
int Rounds(long n) {
    T t;
    for (long i = 0; i < n; ++i) t.Round();
    benchmark::DoNotOptimize(t.sink);
    return 0;
}

// The result is the process's exit status: 0 after a run, 2 for an unknown case.
int Loop(const char* which, long n) {
    if (std::strcmp(which, "animators") == 0) return Rounds<Animators<false>>(n);
    if (std::strcmp(which, "animators-by-id") == 0) return Rounds<Animators<true>>(n);
    if (std::strcmp(which, "plain") == 0) return Rounds<PlainSwitch>(n);
    std::fprintf(stderr, "unknown case %s\n", which);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Handled before the library sees argv, and only with exactly three arguments. A count that is
    // not a number becomes 0 through atol, so the case is set up and no frame runs.
    if (argc == 4 && std::strcmp(argv[1], "--loop") == 0) return Loop(argv[2], std::atol(argv[3]));
    return RcBench::RunWithTimes(
        argc, argv,
        "per frame, medians of interleaved repetitions (range):", [](const RcBench::RowSummary& rep) {
            // Rows are looked up by benchmark function name, so renaming a function means renaming
            // it here. A row that did not run prints no line.
            rep.Print("32 animators", "BM_Animators");
            rep.Print("32 animators, parameters by id", "BM_AnimatorsById");
            rep.Print("32 robots by a plain switch", "BM_PlainLoop");
            rep.Print("2000 particles", "BM_Particles");
            rep.Print("2000 particles by a plain loop", "BM_PlainParticles");
            // Ratio returns 0 for a row that did not run, for instance under a filter, so 0.00
            // here means no data and not a goal met.
            std::printf("animators vs plain switch: ratio %.2f (goal <= 1.5); by id %.2f\n",
                        rep.Ratio("BM_Animators", "BM_PlainLoop"),
                        rep.Ratio("BM_AnimatorsById", "BM_PlainLoop"));
            std::printf("particles vs plain loop: ratio %.2f\n",
                        rep.Ratio("BM_Particles", "BM_PlainParticles"));
        });
}
