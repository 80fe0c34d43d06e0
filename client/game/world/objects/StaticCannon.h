#pragma once
// A fixed gun of the level that the server fires.
#include <cstdint>

#include "client/game/world/SceneObjectWrapper.h"
#include "model/world/SynchPropertyAttribute.h"

namespace MMO::Client::Vantor::World::Objects {

class StaticCannon : public SceneObjectWrapper {
public:
    int32_t teamId = 0;
    float radius = 0.0f;  // [Units: wu]
    int32_t weaponId = 0;
    int32_t vehicleId = 0;
    float bulletSpawnOffsetX = 0.0f;  // [Units: wu]
    float bulletSpawnOffsetY = 0.0f;  // [Units: wu]

    SYNCH_PROPERTIES_OF(StaticCannon, SceneObjectWrapper, teamId, radius, weaponId, vehicleId,
                        bulletSpawnOffsetX, bulletSpawnOffsetY)
    RC_SCENE_OBJECT(StaticCannon)
};

}  // namespace MMO::Client::Vantor::World::Objects
