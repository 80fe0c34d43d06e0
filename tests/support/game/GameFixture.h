#pragma once
// One client context on virtual time with its game singleton, a catalogue
// whose avatar, projectile and ground-weapon templates carry the stand-in
// view (or none), and battles over a fake peer that the test feeds with
// status changes and pushed events.
#include <memory>
#include <string>
#include <vector>

#include "app/assets/Factory.h"
#include "app/game/Game.h"
#include "client/game/Item.h"
#include "client/game/NetGame.h"
#include "database/StaticDb.h"
#include "engine/assets/AssetStore.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "model/events/BattleEvents.h"
#include "model/events/ItemEvents.h"
#include "tests/support/engine/TestContext.h"
#include "tests/support/game/GameTestSupport.h"
#include "tests/support/game/ItemViews.h"

namespace RcGameAppTest {

namespace Ev = MMO::Common::Events;
using MMO::Client::Vantor::Item;
using MMO::Common::Events::EItemType;

inline int32_t FirstBulletId() {
    return static_cast<int32_t>(MMO::DbProxy::StaticDb::Instance().bullet->EntryAt(0).first);
}
inline int32_t FirstWeaponId() {
    return static_cast<int32_t>(MMO::DbProxy::StaticDb::Instance().weapon->EntryAt(0).first);
}

struct GameWorld {
    // withViews false: the avatar templates carry no item view.
    explicit GameWorld(bool withViews = true) {
        RcTest::RegisterGameViews(scene.Types());
        const std::string view = withViews ? R"([{"type": "StandInItemView"}])" : "[]";
        Template(R"({"name": "Own", "components": )" + view + "}");
        Template(
            R"({"name": "Foreign", "components": [{"type": "StandInItemView", "fields": {"m_destroyDelay": 2}}]})");
        Template(R"({"name": "Bot", "components": )" + view + "}");
        Template(R"({"name": "Shot", "components": [{"type": "ObjectInPool"},
                   {"type": "StandInItemView", "fields": {"m_destroyDelay": 0.5}}]})");
        Template(R"({"name": "Ground", "components": [{"type": "StandInItemView"}]})");
        std::string bullets;
        for (int32_t i = 0; i <= FirstBulletId(); ++i)
            bullets += std::string(i ? "," : "") + (i == FirstBulletId() ? "\"Shot\"" : "\"\"");
        factory.Load(R"({"m_arObjects": [{"m_strName": "Player_Module", "m_prefab": "Own"},
                                         {"m_strName": "ForeignPlayer", "m_prefab": "Foreign"},
                                         {"m_strName": "AiForeignPlayer", "m_prefab": "Bot"}],
                        "m_weaponInLevelView": "Ground", "m_bullets": [)" +
                     bullets + "]}");
        game.SetPeerFactory([this](MMO::Network::IClietNetworkListener* l) {
            auto p = std::make_shared<RcGameTest::FakePeer>(l);
            p->canStart = canStart;
            peers.push_back(p);
            return p;
        });
        game.OnConnectingResult.AddListener([this](bool ok) { results.push_back(ok); }).Detach();
    }
    void Template(const std::string& json) {
        auto tmpl = std::make_shared<const Oradun::Engine::ObjectTemplate>(
            Oradun::Engine::ObjectTemplate::Parse(json, scene.Types()));
        store.AddTemplate(tmpl->Name(), tmpl);
    }
    // A battle whose transport connected.
    void Connect() {
        MMO::Client::Vantor::GameConnectionSettings settings("127.0.0.1");
        game.Init(settings);
        net().OnStatusChanged(MMO::Network::StatusCode::Connect);
    }
    MMO::Client::Vantor::NetGame& net() { return *game.GetNetGame(); }
    RcGameTest::FakePeer& peer() { return *peers.back(); }
    template <class E>
    void Push(const E& record) {
        auto body = record.To();
        MMO::Network::Packets::EventData e(static_cast<uint8_t>(record.Type()),
                                           std::make_shared<const std::vector<uint8_t>>(std::move(body)), 0);
        net().OnEvent(e);
    }
    // The own avatar, id 10.
    void OwnAvatar(MMO::Common::Vec3 at = {1, 0, 2}) {
        Push(Ev::Sv2Cl_CreateOwnerActor(10, at, 90.0f, nullptr));
    }
    // An avatar seen from the outside; owner: the avatar whose item it is.
    void Avatar(int32_t id, Ev::EAiType ai = Ev::EAiType::None, int32_t owner = 0) {
        Ev::ItemReplicationSnapshot snap;
        snap.m_aiType = static_cast<uint8_t>(ai);
        Push(Ev::ItemSubscribed(id, 0, {3, 0, 4}, 180.0f, 1, owner, snap, nullptr));
    }
    // The first full property set of an avatar.
    void FullSet(int32_t id, int32_t revision = 1) {
        MMO::Common::ItemCustomProperties props;
        props.SetInt("team", 1);
        Push(Ev::ItemProperties(0, id, revision, props));
    }
    std::shared_ptr<Item> Find(EItemType type, int32_t id) { return net().TryGetItem(type, id); }
    // The item's scene object; null when it has none or it is gone.
    Oradun::Engine::SceneObject* ObjectOf(const Item& item) {
        const Core::ItemUserData* link = game.UserDataOf(item);
        return link ? scene.Find(link->m_vantorObject) : nullptr;
    }
    RcTest::StandInItemView* ViewOf(const Item& item) {
        auto* obj = ObjectOf(item);
        return obj ? obj->GetComponent<RcTest::StandInItemView>() : nullptr;
    }
    // Steps of 1/8 s are exact in binary.
    void RunFor(double seconds) { t.ctx.Loop().RunFor(seconds, 0.125f); }

    RcTest::TestContext t;
    Oradun::Engine::Scene& scene = t.ctx.Module<Oradun::Engine::Scene>();
    Oradun::Engine::AssetStore& store = t.ctx.Module<Oradun::Engine::AssetStore>();
    Battle::Factory& factory = t.ctx.Module<Battle::Factory>();
    Core::Game& game = Core::Game::Of(t.ctx);
    bool canStart = true;
    std::vector<std::shared_ptr<RcGameTest::FakePeer>> peers;
    std::vector<bool> results;  // OnConnectingResult, in order
};

}  // namespace RcGameAppTest
