#pragma once
// What the weapon views need of the controller side, as interfaces the
// controller's components implement: the energy shield's absorber
// (HitAbsorb) takes the shield view as its listener, and the homing
// launcher's view reads the targeting module's lock. The views find these
// components on their objects (the bubble's collider, the controller below
// the mount).
#include "engine/core/Vector3.h"

namespace LevelObjects {

// Hit notifications of an energy-shield collider (HitAbsorb::IHitAbsorbListener).
class IHitAbsorbListener {
public:
    virtual ~IHitAbsorbListener() = default;
    virtual void OnHitRay(const Oradun::Engine::Vector3& pos, const Oradun::Engine::Vector3& norm) = 0;
    virtual void OnHitExplosion(const Oradun::Engine::Vector3& pos, const Oradun::Engine::Vector3& norm) = 0;
};

// The absorber component on a shield's collider.
class IHitAbsorber {
public:
    virtual ~IHitAbsorber() = default;
    // Null clears the listener.
    virtual void Init(IHitAbsorbListener* listener) = 0;
};

// The lock of a targeting module, as the launcher views read it.
class ITargetingProgress {
public:
    virtual ~ITargetingProgress() = default;
    // The module is searching for a target (state FIND).
    virtual bool IsFinding() const = 0;
    // [Limit: 0..1] the lock's progress.
    virtual float GetProgress() const = 0;
};

}  // namespace LevelObjects
