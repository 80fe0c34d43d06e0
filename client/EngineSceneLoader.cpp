/*
 * Passes a scene name on to the Scene module of the engine context it holds.
 */
#include "client/EngineSceneLoader.h"

#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"

namespace MMO::Client::Vantor {

void EngineSceneLoader::LoadScene(const std::string& name) {
    m_engine.Module<Oradun::Engine::Scene>().LoadScene(name);
}

}  // namespace MMO::Client::Vantor
