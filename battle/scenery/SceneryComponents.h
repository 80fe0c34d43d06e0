#pragma once
// Registers the scenery components for templates: "FinalPos"
// (m_useTeams, m_startTeamLoosersIndex) and "EnamyRadarHideZone".
#include "engine/scene/ComponentRegistry.h"

namespace Battle::Scenery {

void RegisterSceneryComponents(Oradun::Engine::ComponentRegistry& types);

}  // namespace Battle::Scenery
