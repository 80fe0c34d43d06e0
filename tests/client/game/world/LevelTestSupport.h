/*
 * Sets up level tests in which engine frames are stepped by hand and spawned effects land in a
 * list instead of the scene. The client supplies the engine context, the context supplies log and
 * scene, and the connection is built last from the context, the listener and the pool. Node, Add
 * and Template make scene content, Avatar puts an item into the connection's cache, and Frame
 * moves the loop on. Tests then read what the pool, listener and log collected.
 */
#pragma once
// One client with its engine scene on virtual time, a battle connection
// that is the client's current one, and an effects pool that records what
// the level objects spawn.
#include <memory>
#include <string>
#include <vector>

#include "client/ClientContext.h"
#include "client/game/ForeignItem.h"
#include "client/game/MyItem.h"
#include "client/game/NetGame.h"
#include "client/game/world/IPoolObjectsFactory.h"
#include "client/game/world/SceneObjectWrapper.h"
#include "engine/core/LogCapture.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "tests/support/game/GameTestSupport.h"

namespace RcLevelTest {

// Keeps a bare address that does not own the template, so a test must hold its own shared_ptr if
// it wants to do more than compare it.
struct SpawnedEffect {
    const Oradun::Engine::ObjectTemplate* tmpl;
    Oradun::Engine::Vector3 pos;
    Oradun::Engine::Quaternion rot;
    float seconds;
};

class RecordingPool : public MMO::Client::Vantor::World::IPoolObjectsFactory {
public:
    Oradun::Engine::Component* SpawnEffect(const std::shared_ptr<const Oradun::Engine::ObjectTemplate>& tmpl,
                                           const Oradun::Engine::Vector3& vPos,
                                           const Oradun::Engine::Quaternion& qRol,
                                           float fNotUseTime) override {
        spawned.push_back({tmpl.get(), vPos, qRol, fNotUseTime});
        // The spawning code gets null instead of a component, so a test sees the request but no
        // effect object.
        return nullptr;
    }
    std::vector<SpawnedEffect> spawned;
};

// Each call makes new clocks, so two clients built in one test do not share time.
inline Oradun::Engine::EngineContext::Options VirtualTime() {
    Oradun::Engine::EngineContext::Options o;
    o.time = std::make_shared<Oradun::Engine::ManualTimeSource>();
    o.wall = std::make_shared<Oradun::Engine::ManualWallClock>();
    o.seed = 1;
    return o;
}

struct LevelFixture {
    MMO::Client::Vantor::ClientContext client{VirtualTime()};
    MMO::Client::Vantor::ClientContext::Scope scope{client};
    Oradun::Engine::EngineContext& ctx = client.Engine();
    Oradun::Engine::LogCapture log{ctx.Log()};
    Oradun::Engine::Scene& scene = ctx.Module<Oradun::Engine::Scene>();
    RcGameTest::RecordingListener listener;
    RecordingPool pool;
    // Runs during member initialisation, so ctx, listener and pool must stay declared above it.
    // Destruction goes in reverse: the game dies while the listener and pool it points to still
    // exist.
    std::unique_ptr<MMO::Client::Vantor::NetGame> game = [this] {
        auto g = std::make_unique<MMO::Client::Vantor::NetGame>(
            ctx, &listener, MMO::Client::Vantor::GameConnectionSettings{});
        g->PoolObjectsFactory = &pool;
        return g;
    }();

    Oradun::Engine::SceneObject& Node(const std::string& name,
                                      Oradun::Engine::SceneObject* parent = nullptr) {
        return scene.CreateObject(name, parent ? &parent->GetTransform() : nullptr);
    }
    template <class T>
    T& Add(const std::string& name, Oradun::Engine::SceneObject* parent = nullptr) {
        return Node(name, parent).AddComponent<T>();
    }
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> Template(const std::string& json) {
        return std::make_shared<const Oradun::Engine::ObjectTemplate>(
            Oradun::Engine::ObjectTemplate::Parse(json, scene.Types()));
    }
    // A quarter second is exact in binary, so 21 frames make 5.25 s without rounding.
    void Frame(float dt = 0.25f) { ctx.Loop().Step(dt); }

    // An avatar of the given team in the connection's cache; own ones are
    // the local avatar.
    template <class T = MMO::Client::Vantor::ForeignItem>
    std::shared_ptr<T> Avatar(int32_t id, int32_t team);
};

template <class T>
std::shared_ptr<T> LevelFixture::Avatar(int32_t id, int32_t team) {
    using MMO::Client::Vantor::Item;
    std::shared_ptr<T> a;
    // MyItem takes a shorter constructor and must also be set as the connection's avatar; other
    // types are only cached.
    if constexpr (std::is_same_v<T, MMO::Client::Vantor::MyItem>) {
        a = std::make_shared<T>(id, Item::EItemType::Avatar, *game);
        game->SetAvatar(a);
    } else {
        a = std::make_shared<T>(id, Item::EItemType::Avatar, Item::EAiType::None, *game, id, std::nullopt);
    }
    MMO::Common::PropertyTable props;
    props.Add("team", int32_t{team});
    // The team is set before AddItem, so whatever adding triggers already finds it.
    a->OnSetPropertiesFromSv(std::move(props), 1);
    game->AddItem(a);
    return a;
}

// The wrapper's public operations (the classes keep their overrides protected).
inline MMO::Client::Vantor::World::Objects::SceneObjectWrapper& W(
    MMO::Client::Vantor::World::Objects::SceneObjectWrapper& o) {
    return o;
}

}  // namespace RcLevelTest
