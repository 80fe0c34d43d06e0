#pragma once
// A spot where supplies fall from the sky: each drop event plays a new drop
// view below the spot. Earlier views stay (they end by themselves).
#include <memory>

#include "client/game/world/SceneObjectWrapper.h"
#include "engine/scene/ObjectHandle.h"
#include "engine/scene/ObjectTemplate.h"
#include "model/world/SynchPropertyAttribute.h"

namespace MMO::Client::Vantor::World::Objects {

class AirDropSpawn : public SceneObjectWrapper {
public:
    // The drop view's animation: its graph enters the state of this name
    // on the trigger of the same name.
    static constexpr const char* kDropAnimation = "airdrop";

    float animationTime = 0.0f;  // [Units: s]

    SYNCH_PROPERTIES_OF(AirDropSpawn, SceneObjectWrapper, animationTime)
    RC_SCENE_OBJECT(AirDropSpawn)

    // Set in the level: the animated drop template.
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> m_dropViewPref;

    // The last drop view; empty before the first drop.
    Oradun::Engine::ObjectHandle DropView() const { return m_dropView; }

protected:
    void HandleEvent(int32_t iEventId, const MMO::Common::PropertyTable& param) override;

private:
    Oradun::Engine::ObjectHandle m_dropView;
};

}  // namespace MMO::Client::Vantor::World::Objects
