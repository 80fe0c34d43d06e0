#include "roboclient/shell/BattleComponents.h"

#include "battle/player/Player.h"
#include "battle/scenery/SceneryComponents.h"
#include "battle/views/RegisterViews.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/ComponentRegistry.h"

void RegisterBattleComponents(Oradun::Engine::ComponentRegistry& types) {
    Oradun::Engine::RegisterAnimationComponents(types);
    Oradun::Physics::RegisterPhysicsComponents(types);
    Oradun::Engine::RegisterEffectsComponents(types);
    LevelObjects::RegisterItemViews(types);
    LevelObjects::Player::Register(types);
    Battle::Scenery::RegisterSceneryComponents(types);
}
