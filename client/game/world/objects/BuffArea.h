#pragma once
// An area where the server puts an interactor on a team's robots.
#include <cstdint>

#include "client/game/world/SceneObjectWrapper.h"
#include "model/world/SynchPropertyAttribute.h"

namespace MMO::Server::World::Objects {

class BuffArea : public MMO::Client::Vantor::World::Objects::SceneObjectWrapper {
public:
    using SceneObjectWrapper = MMO::Client::Vantor::World::Objects::SceneObjectWrapper;

    int32_t teamId = 0;
    float radius = 0.0f;    // [Units: wu]
    float cooldown = 0.0f;  // [Units: s]
    int32_t interactorId = 0;
    float power = 0.0f;

    SYNCH_PROPERTIES_OF(BuffArea, SceneObjectWrapper, teamId, radius, cooldown, interactorId, power)
    RC_SCENE_OBJECT(BuffArea)
};

}  // namespace MMO::Server::World::Objects
