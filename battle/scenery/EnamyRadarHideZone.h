#pragma once
// A zone that hides the robots inside it from the enemy radar: its box
// collider becomes a trigger at start; a collider entering with an item
// view on its object tells the view HideFromRadar(true), leaving (false).
// What hiding does is the view's (IRadarHideable); a view that does not
// implement it is left alone.
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace Battle::Scenery {

class IRadarHideable {
public:
    virtual ~IRadarHideable() = default;
    virtual void HideFromRadar(bool bHide) = 0;
};

class EnamyRadarHideZone : public Oradun::Engine::Component, public Oradun::Physics::IPhysicsEvents {
public:
    EnamyRadarHideZone() : Component(0, Oradun::Engine::kPassNone) {}

    void Start() override;
    void OnTriggerEnter(Oradun::Physics::Collider* other) override { Tell(other, true); }
    void OnTriggerExit(Oradun::Physics::Collider* other) override { Tell(other, false); }

    static void Register(Oradun::Engine::ComponentRegistry& types);

private:
    static void Tell(Oradun::Physics::Collider* other, bool hide);
};

}  // namespace Battle::Scenery
