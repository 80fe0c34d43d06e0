#pragma once
// A place bots patrol to; the patrol state finds it by id and reads it.
#include <string>

#include "client/game/world/SceneObjectWrapper.h"
#include "model/world/SynchPropertyAttribute.h"

namespace MMO::Client::Vantor::World::Objects {

class NpcTarget : public SceneObjectWrapper {
public:
    std::string type;
    float priority = 0.0f;
    float radius = 0.0f;  // [Units: wu]
    std::string successTriger;

    SYNCH_PROPERTIES_OF(NpcTarget, SceneObjectWrapper, type, priority, radius, successTriger)
    RC_SCENE_OBJECT(NpcTarget)
};

}  // namespace MMO::Client::Vantor::World::Objects
