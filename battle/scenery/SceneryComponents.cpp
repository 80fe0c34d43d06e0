/*
 * Gathers the registration of the scenery and particle components in one call, so that a registry
 * learns their names and fields together.
 */
#include "battle/scenery/SceneryComponents.h"

#include "battle/scenery/DestructibleEnv.h"
#include "battle/scenery/EnamyRadarHideZone.h"
#include "battle/scenery/FinalPos.h"
#include "battle/scenery/LightingArea.h"
#include "battle/scenery/ParticleBehaviours.h"
#include "battle/scenery/SceneryBehaviours.h"

namespace Battle::Scenery {

// A new component must be added here as well. PlaySoundScript is absent because it is a state
// machine behaviour built with a context, not a Component.
void RegisterSceneryComponents(Oradun::Engine::ComponentRegistry& types) {
    FinalPos::Register(types);
    EnamyRadarHideZone::Register(types);
    DestructibleEnv::Register(types);
    LightingArea::Register(types);
    EnamyRadarView::Register(types);
    SpawnCell::Register(types);
    EnterToWorldListener::Register(types);
    Utils::Particles::AlignToDir::Register(types);
    Utils::Particles::PlaySoundOnParticleDeath::Register(types);
    Utils::Particles::Snapshot::Register(types);
}

}  // namespace Battle::Scenery
