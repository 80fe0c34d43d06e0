#pragma once
// Effects that level objects spawn through the battle connection's effects
// pool, and small scene helpers they share.
#include <memory>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/scene/ObjectHandle.h"

namespace Oradun::Engine {
class Component;
class ObjectTemplate;
class Scene;
class SceneObject;
}  // namespace Oradun::Engine

namespace MMO::Client::Vantor {
class NetGame;
}

namespace MMO::Client::Vantor::World::Objects {

// Spawns tmpl from the connection's effects pool at pos and rot, reusable
// after seconds. Nothing without a template, a connection or a pool (a
// level shown without a battle plays no effects).
Oradun::Engine::Component* SpawnPooledEffect(
    NetGame* net, const std::shared_ptr<const Oradun::Engine::ObjectTemplate>& tmpl,
    const Oradun::Engine::Vector3& pos, const Oradun::Engine::Quaternion& rot, float seconds);

// The live object of handle, or null.
Oradun::Engine::SceneObject* FindLive(Oradun::Engine::Scene& scene, Oradun::Engine::ObjectHandle handle);
// Activates or deactivates the object of handle when it lives; false when not.
bool SetActiveIfLive(Oradun::Engine::Scene& scene, Oradun::Engine::ObjectHandle handle, bool active);

}  // namespace MMO::Client::Vantor::World::Objects
