// One frame of 16 local robots walking and turning through their movement
// controllers (requests, reports, turn gate, motion, the character
// controller's move, the aim pass) with their rigs (two ground rays and two
// FABRIK chains each) against a frame whose hook makes as many
// plain character-controller moves of the same motion. Both frames run the
// same loop and physics step on the same tile-map yard; every 64 frames the
// robots go back to their start so neither walks into the walls for long.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "battle/movement/RoboIK.h"
#include "battle/movement/VehicleMovement.h"
#include "battle/tiles/TileLevel.h"
#include "battle/tiles/TileLevelFile.h"
#include "battle/views/TankView.h"
#include "bench/QuietGameListener.h"
#include "bench/RowSummary.h"
#include "client/game/AvatarItem.h"
#include "client/game/IGameListener.h"
#include "client/game/NetGame.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/animation/AnimatorControllerReader.h"
#include "engine/core/FrameLoop.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/support/engine/TestContext.h"

namespace {

using Oradun::Engine::EFramePhase;
using Oradun::Engine::Quaternion;
using Oradun::Engine::Vector3;
namespace Vantor = MMO::Client::Vantor;

// Yard places robots in rows of eight, so 16 fills two rows; a larger count would add rows further
// along z and needs a yard with room for them.
constexpr int kRobots = 16;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kSpeed = 5.0f;

constexpr const char* kYard =
    "name Yard\n"
    "row # # # # # # # # # #\n"
    "row # . . . . . . . . #\n"
    "row # . . . . . . . . #\n"
    "row # . . . . . . . . #\n"
    "row # . . . . . . . . #\n"
    "row # # # # # # # # # #\n";

// An own robot whose reports go nowhere.
class BenchItem : public Vantor::AvatarItem {
public:
    BenchItem(int32_t id, Vantor::NetGame& game)
        : AvatarItem(id, MMO::Common::Events::EItemType::Avatar, MMO::Common::Events::EAiType::None, game) {}
    // Marks the item as the client's own. Declaring this override hides any other IsMine overloads
    // of the base, and the using-declaration below brings them back.
    bool IsMine() const override { return true; }
    using AvatarItem::IsMine;
};

// Both foot parameters start at 1 and nothing here changes them; the single state has no
// transitions, so the graph stays in Walk.
constexpr const char* kGraph = R"({"parameters": [{"name": "IK_left_foot", "type": "Float", "default": 1},
                                                 {"name": "IK_right_foot", "type": "Float", "default": 1}],
    "layers": [{"name": "Base", "weight": 1, "defaultState": "Walk", "states": [{"name": "Walk"}]}]})";

// A robot model under the robot: a tower and two three-bone legs reaching
// for ground targets, with its state graph.
void AddRig(Oradun::Engine::Scene& scene, Oradun::Engine::Transform& robot,
            const std::shared_ptr<const Oradun::Engine::AnimatorController>& graph) {
    auto& model = scene.CreateObject("Model", &robot);
    auto& tank = model.AddComponent<LevelObjects::TankView>();
    model.AddComponent<Oradun::Engine::AnimatorComponent>().SetController(graph);
    // Set before ik.Init receives the tank, so the tower is already there for whatever Init reads
    // from it.
    tank.m_towerIK = &scene.CreateObject("Tower", &model.GetTransform()).GetTransform();
    auto& ik = model.AddComponent<LevelObjects::RoboIK>();
    // The trace points sit 2 units above the model's origin, so a downward ray of 5 reaches 3
    // units below it.
    ik.m_traceDist = 5.0f;
    ik.Init(&tank);
    // Builds one leg and returns its chain. The three reference parameters are the caller's own
    // fields, which the lambda fills with the ground target, the trace point and the foot.
    auto leg = [&](float side, Oradun::Engine::Transform*& ground, Oradun::Engine::Transform*& trace,
                   Oradun::Engine::Transform*& foot) -> LevelObjects::FastIKFabric& {
        auto& hip = scene.CreateObject("Hip", &model.GetTransform());
        // Rest pose: the hip is at 1.4 and each lower bone drops 0.8, which puts the foot at 1.4 -
        // 1.6 = -0.2, below the ground target at 0. Each bone is about 0.81 long, 1.63 together,
        // so the target 1.4 down is within reach only with a bent knee. That gives the solver real
        // work.
        hip.GetTransform().SetLocalPosition({side, 1.4f, 0.0f});
        auto& thigh = scene.CreateObject("Thigh", &hip.GetTransform());
        auto& shin = scene.CreateObject("Shin", &thigh.GetTransform());
        shin.GetTransform().SetLocalPosition({0.0f, -0.8f, 0.15f});
        auto& end = scene.CreateObject("Foot", &shin.GetTransform());
        end.GetTransform().SetLocalPosition({0.0f, -0.8f, -0.15f});
        foot = &end.GetTransform();
        ground = &scene.CreateObject("Ground", &model.GetTransform()).GetTransform();
        ground->SetLocalPosition({side, 0.0f, 0.0f});
        trace = &scene.CreateObject("Trace", &model.GetTransform()).GetTransform();
        trace->SetLocalPosition({side, 2.0f, 0.0f});
        // The chain component sits on the foot, the last bone, with shin, thigh and hip as its
        // parents in turn.
        auto& chain = end.AddComponent<LevelObjects::FastIKFabric>();
        chain.Target = ground;
        return chain;
    };
    // Side -1 is left and +1 is right; each call also fills that side's ground, trace and foot
    // fields.
    ik.m_leftFoot = &leg(-1.0f, ik.m_leftGround, ik.m_leftGroundTracePoint, ik.m_footL);
    ik.m_rightFoot = &leg(1.0f, ik.m_rightGround, ik.m_rightGroundTracePoint, ik.m_footR);
    // Has to follow both leg calls, since the ground targets did not exist yet when the component
    // was added.
    ik.SetEnabled(false);  // takes the ground targets' rest positions
    ik.SetEnabled(true);
}

// The setting both benchmarks share; only the rigs differ. The vectors starts, controllers and
// views run parallel by robot index and hold plain pointers to components on scene objects, so
// they are valid only while t lives.
struct Yard {
    explicit Yard(bool rigs) {
        // Loaded before the robots are created, so that the settling frames have ground under
        // them.
        Battle::LoadTileLevel(scene, Battle::ParseTileLevel(kYard, "bench"));
        for (int i = 0; i < kRobots; ++i) {
            auto& obj = scene.CreateObject("Robot");
            // Robot 0 starts at (15, 0, 15), robot 7 at (71, 0, 15), robot 8 at (15, 0, 30) and
            // robot 15 at (71, 0, 30).
            starts.push_back({15.0f + 8.0f * float(i % 8), 0.0f, 15.0f + 15.0f * float(i / 8)});
            obj.GetTransform().SetPosition(starts.back());
            controllers.push_back(&obj.AddComponent<Oradun::Physics::CharacterController>());
            views.push_back(&obj.AddComponent<LevelObjects::ItemView>());
            if (rigs) AddRig(scene, obj.GetTransform(), graph);
        }
        t.ctx.Loop().RunFrames(4, kFrame);  // settle
    }
    // Callers count frames from 1, so the first reset comes at frame 64. At 5 units a second, 64
    // frames cover about 5.3 units, well short of the 15 between the rows.
    void Reset(long frame) {
        if (frame % 64 != 0) return;
        for (int i = 0; i < kRobots; ++i)
            views[size_t(i)]->GetTransform().SetPositionAndRotation(starts[size_t(i)],
                                                                    Quaternion::Identity());
    }

    // Declared ahead of scene, whose initializer reads t.ctx. The graph is likewise ready before
    // the constructor body hands it to AddRig.
    RcTest::TestContext t;
    Oradun::Engine::Scene& scene = t.ctx.Module<Oradun::Engine::Scene>();
    std::shared_ptr<const Oradun::Engine::AnimatorController> graph =
        Oradun::Engine::AnimatorControllerReader::Read(kGraph);
    std::vector<Vector3> starts;
    std::vector<Oradun::Physics::CharacterController*> controllers;
    std::vector<LevelObjects::ItemView*> views;
};

void BM_MovingRobots(benchmark::State& state) {
    Yard yard(true);
    RcBench::QuietGameListener listener;
    Vantor::NetGame game(yard.t.ctx, &listener, Vantor::GameConnectionSettings("127.0.0.1"));
    std::vector<std::shared_ptr<BenchItem>> items;
    std::vector<std::unique_ptr<LevelObjects::PlayerRobotMovement>> moves;
    for (int i = 0; i < kRobots; ++i) {
        items.push_back(std::make_shared<BenchItem>(i + 1, game));
        // The view gets its item and speed before the movement controller is initialized with that
        // view, and OnSpawn comes last.
        yard.views[size_t(i)]->AttachTo(items.back());
        yard.views[size_t(i)]->MoveSpeed = kSpeed;
        moves.push_back(std::make_unique<LevelObjects::PlayerRobotMovement>());
        moves.back()->Init(yard.views[size_t(i)], yard.controllers[size_t(i)]);
        moves.back()->OnSpawn();
    }
    long frame = 0;
    // The movement controllers are plain objects held in moves, not scene components, so these
    // hooks have to drive them. The hook handles are declared after moves and are therefore
    // destroyed before it.
    auto hook = yard.t.ctx.Loop().AddPhaseHook(EFramePhase::Update, [&] {
        for (int i = 0; i < kRobots; ++i) {
            auto& m = *moves[size_t(i)];
            // The look point slides one unit in x per frame from 0 to 49, then jumps back to 0, so
            // the aim keeps changing.
            m.RequestLoock({float(frame % 50), 2.0f, 40.0f});
            m.RequestMove(1.0f);
            // Frames 0 to 31 go straight and 32 to 63 turn, then the pattern repeats. Its 64-frame
            // period matches Reset, so each run from the start positions has the same straight and
            // turning halves.
            m.RequestRotate((frame / 32) % 2 ? 0.05f : 0.0f);
            // Called after the three requests so that it works with this frame's input.
            m.Update();
        }
    });
    auto late = yard.t.ctx.Loop().AddPhaseHook(EFramePhase::LateUpdate, [&] {
        for (auto& m : moves) m->LateUpdate();
    });
    for (auto _ : state) {
        // The counter rises before the frame runs, so Reset and the hook see the same number. The
        // reset is timed here and in the baseline alike.
        yard.Reset(++frame);
        yard.t.ctx.Loop().RunFrames(1, kFrame);
    }
    // The yard is declared first and outlives the items and the game, so the views let go of their
    // items while both still exist.
    for (auto* v : yard.views) v->AttachTo(nullptr);
}
BENCHMARK(BM_MovingRobots);

void BM_PlainControllerMoves(benchmark::State& state) {
    Yard yard(false);
    long frame = 0;
    // A fixed drop per move, 9.81 / 60 = 0.1635 units, not a speed that builds up over frames. It
    // pushes the controller towards the ground on each move.
    const Vector3 g{0.0f, -9.81f * kFrame, 0.0f};
    auto hook = yard.t.ctx.Loop().AddPhaseHook(EFramePhase::Update, [&] {
        // Each move goes 5 / 60 = 0.083 units forward plus the drop, in the same Update phase
        // where the other benchmark runs its controllers.
        for (auto* c : yard.controllers) c->Move(Vector3::Forward() * (kSpeed * kFrame) + g);
    });
    for (auto _ : state) {
        yard.Reset(++frame);
        yard.t.ctx.Loop().RunFrames(1, kFrame);
    }
}
BENCHMARK(BM_PlainControllerMoves);

}  // namespace

int main(int argc, char** argv) {
    return RcBench::RunWithTimes(
        argc, argv, "medians of interleaved repetitions (range):", [](const RcBench::RowSummary& rep) {
            // The row names given here must match the registered benchmark functions, so renaming
            // one means changing these strings too.
            rep.Print("frame of 16 robots moving with their rigs", "BM_MovingRobots");
            rep.Print("frame of 16 plain character-controller moves", "BM_PlainControllerMoves");
            rep.PrintRatio("movement vs plain controller moves", "BM_MovingRobots",
                           "BM_PlainControllerMoves");
        });
}
