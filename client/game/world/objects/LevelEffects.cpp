/*
 * Spawns pooled effects and switches scene objects by handle, treating absent or destroyed targets
 * as a normal case to skip.
 */
#include "client/game/world/objects/LevelEffects.h"

#include "client/game/NetGame.h"
#include "engine/scene/Scene.h"

namespace MMO::Client::Vantor::World::Objects {

using namespace Oradun::Engine;

Component* SpawnPooledEffect(NetGame* net, const std::shared_ptr<const ObjectTemplate>& tmpl,
                             const Vector3& pos, const Quaternion& rot, float seconds) {
    if (!tmpl) return nullptr;
    if (!net || !net->PoolObjectsFactory) return nullptr;
    return net->PoolObjectsFactory->SpawnEffect(tmpl, pos, rot, seconds);
}

SceneObject* FindLive(Oradun::Engine::Scene& scene, ObjectHandle handle) {
    SceneObject* o = scene.Find(handle);
    // A found object can already be marked destroyed; callers get null for it, just as when
    // nothing is found.
    return o && !o->Destroyed() ? o : nullptr;
}

bool SetActiveIfLive(Oradun::Engine::Scene& scene, ObjectHandle handle, bool active) {
    SceneObject* o = FindLive(scene, handle);
    if (!o) return false;
    o->SetActive(active);
    return true;
}

}  // namespace MMO::Client::Vantor::World::Objects
