#pragma once
// Registers the scenery components for templates: "FinalPos"
// (m_useTeams, m_startTeamLoosersIndex), "EnamyRadarHideZone" and
// "DestructibleEnv" (m_eMoveMode, m_fSpeed, m_fMoveDist, m_deathEffect, m_bRest),
// "LightingArea" (m_fRadius, m_color as rgb, m_fChangeTime), "EnamyRadarView",
// "SpawnCell", "EnterToWorldListener", and the particle behaviours "AlignToDir"
// (m_addYrotation), "PlaySoundOnParticleDeath" and "Snapshot" (m_lifeTime).
#include "engine/scene/ComponentRegistry.h"

namespace Battle::Scenery {

void RegisterSceneryComponents(Oradun::Engine::ComponentRegistry& types);

}  // namespace Battle::Scenery
