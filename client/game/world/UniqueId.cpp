/*
 * Takes ids from the level export's counter and finds the mode by walking up the node's ancestors.
 */
#include "client/game/world/UniqueId.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "model/world/ISceneRules.h"
#include "model/world/SceneExport.h"

namespace MMO::Client::Vantor::World::Objects {

int32_t UniqueId::s_oldId() {
    return MMO::Common::World::SceneExport::LastId();
}

void UniqueId::RebuildId() {
    id = MMO::Common::World::SceneExport::NextId();
    // Reset first, so an object no longer below a rules object does not keep its former mode.
    rulesId = MMO::Common::World::EGameRules::UNDEFINED;
    for (Oradun::Engine::Transform* t = GetTransform().Parent(); t; t = t->Parent()) {
        if (auto* rules = t->Object().GetComponent<MMO::Common::World::ISceneRules>()) {
            rulesId = rules->GameRules();
            return;
        }
    }
}

}  // namespace MMO::Client::Vantor::World::Objects
