// One frame of 16 robots in two facing rows, firing all the time: eight ray
// weapons (traced against the other row's hit boxes, hits reported with
// TryAttack) and eight projectile weapons (TryAttack with origin and
// direction), all through their weapon controllers and weapon models, over a
// connection whose peer drops the requests. The baseline frame makes the bare
// physics ray casts of the ray weapons' attacks (the barrel check and the
// shot, on the same cooldown) and nothing else. Every simulated minute the
// battle is built anew outside the timing, so the connection's table of
// unanswered exchanges stays a minute long.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "battle/views/ItemView.h"
#include "battle/weapons/WeaponController.h"
#include "bench/QuietGameListener.h"
#include "bench/RowSummary.h"
#include "client/Peer.h"
#include "client/game/AvatarItem.h"
#include "client/game/BaseWeapon.h"
#include "client/game/IGameListener.h"
#include "client/game/NetGame.h"
#include "database/StaticDb.h"
#include "engine/core/FrameLoop.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "model/net/MessageFrames.h"
#include "tests/support/engine/TestContext.h"

namespace {

using Oradun::Engine::Quaternion;
using Oradun::Engine::Vector3;
namespace Vantor = MMO::Client::Vantor;
namespace SD = MMO::DbProxy::StaticData;

constexpr int kRobots = 16;
constexpr float kFrame = 1.0f / 60.0f;
constexpr long kFramesPerMinute = 3600;
constexpr int32_t kBullet = 910100;
constexpr int32_t kRayWeapon = 910101;
constexpr int32_t kShotWeapon = 910102;
constexpr float kCooldown = 0.1f;  // [Units: s]
constexpr Oradun::Physics::LayerMask kMask = 0x80060101u;

// Takes every request and sends nothing.
class SinkPeer : public Vantor::Peer {
public:
    explicit SinkPeer(MMO::Network::IClietNetworkListener* listener) : Peer(listener, false) {}
    bool Connect(const std::string&, int, const std::string&) override { return true; }
    bool RequestOperation(const MMO::Network::OperationRequest&, bool) override {
        ++sent;
        return true;
    }
    void Service() override {}
    void Disconnect() override {}
    long sent = 0;
};

class BenchItem : public Vantor::AvatarItem {
public:
    BenchItem(int32_t id, int32_t team, Vantor::NetGame& game)
        : AvatarItem(id, MMO::Common::Events::EItemType::Avatar, MMO::Common::Events::EAiType::None, game),
          m_team(team) {}
    bool IsMine() const override { return true; }
    using AvatarItem::IsMine;
    int32_t Team() const override { return m_team; }

private:
    int32_t m_team;
};

void AddRows() {
    auto& db = MMO::DbProxy::StaticDb::Instance();
    auto b = std::make_shared<SD::bullet>();
    b->id = Zoz2Od::MakeInt(kBullet);
    b->speed = Zoz2Od::MakeFloat(100.0f);
    b->life_time = Zoz2Od::MakeFloat(1.0f);
    db.bullet->Set(kBullet, b);
    for (int32_t id : {kRayWeapon, kShotWeapon}) {
        auto w = std::make_shared<SD::weapon>();
        w->id = Zoz2Od::MakeInt(id);
        w->cooldown = Zoz2Od::MakeFloat(kCooldown);
        w->reload_time = Zoz2Od::MakeFloat(1.0f);
        w->bullets_count = Zoz2Od::MakeInt(0);
        w->bullets_per_attack = Zoz2Od::MakeInt(1);
        w->rays_per_attack = Zoz2Od::MakeInt(1);
        w->weapon_type_id = Zoz2Od::MakeInt(1);
        w->scatter = Zoz2Od::MakeFloat(2.0f);
        w->bullet_id = Zoz2Od::MakeInt(kBullet);
        db.weapon->Set(id, w);
    }
}

Vector3 Start(int i) {
    return {4.0f * float(i % 8), 0.0f, i < 8 ? 0.0f : 30.0f};
}
// The muzzle of robot i and the point it aims at (the facing robot's body).
Vector3 Muzzle(int i) {
    return Start(i) + Vector3{0.0f, 1.5f, i < 8 ? 1.0f : -1.0f};
}
Vector3 Aim(int i) {
    return Start((i + 8) % kRobots) + Vector3{0.0f, 1.0f, 0.0f};
}

// Two rows of robots with kinematic bodies and a hit box each, and, with
// weapons, their controllers firing.
struct Arena {
    explicit Arena(bool weapons) {
        AddRows();
        game.Init(peer);
        game.OnStatusChanged(MMO::Network::StatusCode::Connect);
        for (int i = 0; i < kRobots; ++i) {
            auto& root = scene.CreateObject("Robot");
            root.GetTransform().SetPositionAndRotation(Start(i),
                                                       Quaternion::Euler(0.0f, i < 8 ? 0.0f : 180.0f, 0.0f));
            root.AddComponent<Oradun::Physics::Rigidbody>().SetIsKinematic(true);
            auto* view = &root.AddComponent<LevelObjects::ItemView>();
            items.push_back(std::make_shared<BenchItem>(i + 1, i < 8 ? 1 : 2, game));
            view->AttachTo(items.back());
            auto& body = scene.CreateObject("Body", &root.GetTransform());
            body.SetLayer(LevelObjects::WeaponLayers::kHitBox);
            body.GetTransform().SetLocalPosition({0.0f, 1.0f, 0.0f});
            body.AddComponent<LevelObjects::HitBox>().m_chunkType = 2;
            body.AddComponent<Oradun::Physics::BoxCollider>().SetSize({1.0f, 2.0f, 1.0f});
            if (!weapons) continue;
            auto& mount = scene.CreateObject("Mount", &root.GetTransform());
            mount.GetTransform().SetLocalPosition({0.0f, 1.5f, 1.0f});
            auto& c = mount.AddComponent<LevelObjects::WeaponController>();
            const bool ray = i % 2 == 0;
            c.m_shootType =
                ray ? LevelObjects::EWeaponShootType::RAY : LevelObjects::EWeaponShootType::BULLET;
            c.m_rayLayerMask = kMask;
            auto info = std::make_shared<MMO::Common::Inventory::ItemEquipmentSlotInfo>();
            info->m_weaponId = ray ? kRayWeapon : kShotWeapon;
            info->m_params = MMO::Common::Inventory::ItemEquipmentWeaponParams{-1, 0};
            info->m_upgrades = MMO::Common::Inventory::ItemEquipmentSlotUpgrades{};
            models.push_back(std::make_shared<Vantor::Weapon::BaseWeapon>(info, *items.back()));
            c.Init(models.back(), nullptr, view, 1);
            c.SetRayTargetPoint(Aim(i), true);
            c.BeginFire();
            controllers.push_back(&c);
        }
        physics.SyncTransforms();
    }
    void Frame() { t.ctx.Loop().RunFrames(1, kFrame); }

    RcTest::TestContext t;
    Oradun::Engine::Scene& scene = t.ctx.Module<Oradun::Engine::Scene>();
    Oradun::Physics::PhysicsScene& physics = t.ctx.Module<Oradun::Physics::PhysicsScene>();
    RcBench::QuietGameListener listener;
    Vantor::NetGame game{t.ctx, &listener, Vantor::GameConnectionSettings("127.0.0.1")};
    std::shared_ptr<SinkPeer> peer = std::make_shared<SinkPeer>(&game);
    std::vector<std::shared_ptr<BenchItem>> items;
    std::vector<std::shared_ptr<Vantor::Weapon::BaseWeapon>> models;
    std::vector<LevelObjects::WeaponController*> controllers;
};

template <class Run>
void Minutes(benchmark::State& state, bool weapons, Run&& perFrame) {
    auto battle = std::make_unique<Arena>(weapons);
    long frame = 0;
    for (auto _ : state) {
        if (++frame % kFramesPerMinute == 0) {
            state.PauseTiming();
            battle.reset();
            battle = std::make_unique<Arena>(weapons);
            state.ResumeTiming();
        }
        perFrame(*battle);
        battle->Frame();
    }
}

void BM_FiringRobots(benchmark::State& state) {
    Minutes(state, true, [](Arena&) {});
}
BENCHMARK(BM_FiringRobots);

// The ray weapons' casts: on each attack (every cooldown) the one-unit barrel
// check and the shot, along the same rays.
void BM_BareRayCasts(benchmark::State& state) {
    std::vector<float> next(kRobots, 0.0f);
    Minutes(state, false, [&next](Arena& b) {
        const float now = b.t.ctx.Clock().Time();
        auto& world = b.physics.World();
        for (int i = 0; i < kRobots; i += 2) {
            if (now < next[size_t(i)]) continue;
            next[size_t(i)] = now + kCooldown;
            const Vector3 from = Muzzle(i);
            const Vector3 dir = (Aim(i) - from).Normalized();
            benchmark::DoNotOptimize(
                world.Raycast(from - Vector3{0.0f, 0.0f, i < 8 ? 1.0f : -1.0f}, dir, 1.0f, kMask));
            benchmark::DoNotOptimize(world.Raycast(from, dir, 100.0f, kMask));
        }
    });
}
BENCHMARK(BM_BareRayCasts);

}  // namespace

int main(int argc, char** argv) {
    return RcBench::RunWithTimes(
        argc, argv, "medians of interleaved repetitions (range):", [](const RcBench::RowSummary& rep) {
            rep.Print("frame of 16 robots firing ray and projectile weapons", "BM_FiringRobots");
            rep.Print("frame of the ray weapons' bare ray casts", "BM_BareRayCasts");
            rep.PrintRatio("weapon controllers vs bare ray casts", "BM_FiringRobots", "BM_BareRayCasts");
        });
}
