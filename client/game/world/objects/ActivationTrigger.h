#pragma once
// A box in the level that the server watches for robots entering it and the
// objects it then acts on. Nothing reacts on the client.
#include <cstdint>
#include <vector>

#include "client/game/world/SceneObjectWrapper.h"
#include "model/world/SceneObjectTypes.h"
#include "model/world/SynchPropertyAttribute.h"
#include "model/world/Vec3.h"

namespace MMO::Client::Vantor::World::Objects {

class ActivationTrigger : public SceneObjectWrapper {
public:
    using EActivationRule = MMO::Common::World::SceneObjectTypes::ActivationTrigger::EActivationRule;

    EActivationRule activationRule = EActivationRule::ANY;
    MMO::Common::Vec3 bound;       // box size, centred on the object
    std::vector<int32_t> objects;  // ids of the level objects it acts on

    SYNCH_PROPERTIES_OF(ActivationTrigger, SceneObjectWrapper, activationRule, bound, objects)
    RC_SCENE_OBJECT(ActivationTrigger)
};

}  // namespace MMO::Client::Vantor::World::Objects
