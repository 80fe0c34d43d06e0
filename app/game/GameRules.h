#pragma once
// The battle-mode view of the running battle: the battle level carries one
// component derived from it. When it starts it becomes its client's
// Game::Rules, and it stops being it when destroyed. The game singleton
// hands it the battle's reports; the local player's view announces itself
// and its team changes. Only the base: the battle screens build the modes
// on it.
#include <cstdint>
#include <vector>

#include "app/helpers/Event.h"
#include "client/game/IGameListener.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectHandle.h"
#include "model/world/PropertyValue.h"

namespace MMO::Common::Events {
class Sv2Cl_DamageInfo;
class PlayerGameResult;
}  // namespace MMO::Common::Events

namespace MMO::Client::Vantor {
class Item;
namespace Items {
class ItemView;
}
}  // namespace MMO::Client::Vantor

namespace Oradun::Physics {
struct RaycastHit;
}

class GameRules : public Oradun::Engine::Component {
public:
    using ItemView = MMO::Client::Vantor::Items::ItemView;
    using PlayerInfo = MMO::Client::Vantor::World::Rules::PlayerInfo;

    explicit GameRules(int executionOrder = 0, uint8_t passes = Oradun::Engine::kPassAll)
        : Component(executionOrder, passes) {}

    // In slot order.
    virtual bool HaveEnamyTeam() const { return false; }
    // An avatar's view whose avatar became alive with a loaded visual.
    virtual void OnRespawnItemView(ItemView& view) { (void)view; }
    // A hit of the local player's ray, for the HUD's reticle.
    virtual void OnLocalHit(int32_t chankId, const Oradun::Physics::RaycastHit& hit,
                            const Oradun::Engine::Vector3& vRayDir) {
        (void)chankId, (void)hit, (void)vRayDir;
    }
    virtual void Init() {}
    virtual void OnUpdate() {}
    virtual void OnGameEnd(int32_t winnerTeam, const std::vector<PlayerInfo>& players) {
        (void)winnerTeam, (void)players;
    }
    // The local player's view bound its item: it becomes LocalPlayer.
    virtual void OnCreatePlayer(ItemView& player);
    virtual void OnGameRulerEvent(int32_t eventId, const MMO::Common::PropertyTable& parameters) {
        (void)eventId, (void)parameters;
    }
    virtual void OnPlayerGameResult(const MMO::Common::Events::PlayerGameResult& data) { (void)data; }
    // The local player's "team" changed: raises onChangeLocalPlayerTeam.
    virtual void OnCangePlayerTeam(ItemView& player, int32_t team);
    // Every damage report with its caster (none: unknown caster).
    virtual void OnPlayerDamageInfo(MMO::Client::Vantor::Item* caster,
                                    const MMO::Common::Events::Sv2Cl_DamageInfo& data) {
        (void)caster, (void)data;
    }

    // The local player's view; null until it registers, and once its object
    // is destroyed.
    ItemView* LocalPlayer() const;
    void SetLocalPlayer(ItemView* player);

    Utils::Event<> onChangeLocalPlayerTeam{"GameRules.onChangeLocalPlayerTeam"};

protected:
    // A mode that overrides them calls these first.
    void Start() override;
    void OnDestroy() override;

private:
    ItemView* m_localPlayer = nullptr;
    Oradun::Engine::ObjectHandle m_localPlayerObject;
};
