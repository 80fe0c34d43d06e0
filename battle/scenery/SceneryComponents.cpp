#include "battle/scenery/SceneryComponents.h"

#include "battle/scenery/DestructibleEnv.h"
#include "battle/scenery/EnamyRadarHideZone.h"
#include "battle/scenery/FinalPos.h"
#include "battle/scenery/LightingArea.h"

namespace Battle::Scenery {

void RegisterSceneryComponents(Oradun::Engine::ComponentRegistry& types) {
    FinalPos::Register(types);
    EnamyRadarHideZone::Register(types);
    DestructibleEnv::Register(types);
    LightingArea::Register(types);
}

}  // namespace Battle::Scenery
