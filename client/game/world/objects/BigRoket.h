#pragma once
// The big rocket: switched on by the server it flies for 10 seconds on an
// arc from where it stands to its target object; switched off it explodes
// where it is and goes back to its start, ready for the next launch.
#include <memory>

#include "client/game/world/SceneObjectWrapper.h"
#include "client/game/world/objects/WrapperRef.h"
#include "engine/core/Vector3.h"
#include "engine/scene/ObjectTemplate.h"
#include "model/world/SynchPropertyAttribute.h"

namespace MMO::Client::Vantor::World::Objects {

class BigRoket : public SceneObjectWrapper {
public:
    // [Units: s] the flight from the start to the target.
    static constexpr float kFlightSeconds = 10.0f;
    // The arc's peak factor: the height is start y times (1 + 5 t (1 - t)).
    static constexpr float kArc = 5.0f;
    // [Units: s] until the explosion's instance is destroyed.
    static constexpr float kExplosionSeconds = 10.0f;

    WrapperRef targetObject;

    SYNCH_PROPERTIES_OF(BigRoket, SceneObjectWrapper, targetObject)
    RC_SCENE_OBJECT(BigRoket)

    // Set in the level.
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> explosionEffect;

    // Where the rocket is at flight time t seconds for a start and a target.
    static Oradun::Engine::Vector3 FlightPosition(const Oradun::Engine::Vector3& start,
                                                  const Oradun::Engine::Vector3& target, float t);

protected:
    void OnStart() override;
    void OnEnabledChanged() override;
    void Update() override;

private:
    Oradun::Engine::Vector3 m_vStartPosition;
    float m_fLaunchTime = 0.0f;  // [Units: s] engine time
    bool m_haveStart = false;
    bool m_missingTargetReported = false;
};

}  // namespace MMO::Client::Vantor::World::Objects
