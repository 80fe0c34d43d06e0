#pragma once
// A bonus spot: while it holds a bonus its pickup shows. The server picks
// the bonus; the in-process test server draws one with GenRandomBonus.
#include <cstdint>

#include "client/game/world/SceneObjectWrapper.h"
#include "engine/core/Event.h"
#include "engine/scene/ObjectHandle.h"
#include "model/world/SynchPropertyAttribute.h"

namespace MMO::DbProxy::StaticData::Bonuses {
class BonusDb;
}
namespace Oradun::Engine {
class Random;
}

namespace MMO::Server::World::Objects {

class BonusGenerator : public MMO::Client::Vantor::World::Objects::SceneObjectWrapper {
public:
    using SceneObjectWrapper = MMO::Client::Vantor::World::Objects::SceneObjectWrapper;

    // The bonus type that draws nothing half of the time (EBonusType::HIGHT).
    static constexpr int32_t kHalfEmptyType = 3;

    int32_t bonusId = 0;
    bool haveBonus = false;
    float cooldown = 0.0f;  // [Units: s]
    float radius = 0.0f;    // [Units: wu]
    int32_t fixedBonusId = -1;
    int32_t bonusType = 0;  // EBonusType

    SYNCH_PROPERTIES_OF(BonusGenerator, SceneObjectWrapper, bonusId, haveBonus, cooldown, radius,
                        fixedBonusId, bonusType)
    RC_SCENE_OBJECT(BonusGenerator)

    // Set in the level.
    bool m_autoPickUp = false;
    Oradun::Engine::ObjectHandle m_view;

    Oradun::Engine::Event<int32_t> onChangeBonus{"bonus change listener"};

    // Draws bonusId from the pool of bonusType (the live pools, the
    // context's random source); changes nothing on an empty pool or an
    // empty draw. A type without a pool throws the pool table's error.
    void GenRandomBonus();
    void GenRandomBonus(const MMO::DbProxy::StaticData::Bonuses::BonusDb& pools,
                        Oradun::Engine::Random& rand);

protected:
    void OnStart() override {}
    void OnPropertyChanged(const std::string& strName) override;
};

}  // namespace MMO::Server::World::Objects
