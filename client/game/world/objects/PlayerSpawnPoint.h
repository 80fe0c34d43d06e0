#pragma once
// Where the server places a team's robots.
#include <cstdint>

#include "client/game/world/SceneObjectWrapper.h"
#include "model/world/SynchPropertyAttribute.h"

namespace MMO::Client::Vantor::World::Objects {

class PlayerSpawnPoint : public SceneObjectWrapper {
public:
    int32_t teamId = 0;
    int32_t pointId = 0;

    SYNCH_PROPERTIES_OF(PlayerSpawnPoint, SceneObjectWrapper, teamId, pointId)
    RC_SCENE_OBJECT(PlayerSpawnPoint)
};

}  // namespace MMO::Client::Vantor::World::Objects
