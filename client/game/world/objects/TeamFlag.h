#pragma once
// A team's flag in capture the flag: its state and where it is. The flag
// views listen for the carrier and the state.
#include <cstdint>
#include <memory>

#include "client/game/world/SceneObjectWrapper.h"
#include "engine/core/Event.h"
#include "engine/scene/ObjectHandle.h"
#include "model/world/SynchPropertyAttribute.h"

namespace MMO::Client::Vantor {
class Item;
}

namespace MMO::Client::Vantor::World::Objects {

class TeamFlag : public SceneObjectWrapper {
public:
    int32_t teamId = 0;
    float radius = 0.0f;  // [Units: wu]
    int32_t state = 0;    // SceneObjectTypes::TeamFlag::EFlagState

    SYNCH_PROPERTIES_OF(TeamFlag, SceneObjectWrapper, teamId, radius, state)
    RC_SCENE_OBJECT(TeamFlag)

    // Set in the level.
    Oradun::Engine::ObjectHandle m_view;
    Oradun::Engine::ObjectHandle m_uiAnchore;

    // The avatar carrying the flag; null when it lies free.
    Oradun::Engine::Event<const std::shared_ptr<Item>&> onAttachToItem{"flag carrier listener"};
    Oradun::Engine::Event<> onChangeState{"flag state listener"};

protected:
    void HandleEvent(int32_t iEventId, const MMO::Common::PropertyTable& param) override;
    void OnPropertyChanged(const std::string& strName) override;
};

}  // namespace MMO::Client::Vantor::World::Objects
