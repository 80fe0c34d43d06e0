#pragma once
// The client's scene door over the engine's scene module: "Start" after a
// lost reception connection loads the scene registered under that name.
#include "client/ISceneLoader.h"

namespace Oradun::Engine {
class EngineContext;
}

namespace MMO::Client::Vantor {

class EngineSceneLoader final : public ISceneLoader {
public:
    explicit EngineSceneLoader(Oradun::Engine::EngineContext& engine) : m_engine(engine) {}
    // An unknown name is refused and logged by the scene module; the scene
    // stays as it is.
    void LoadScene(const std::string& name) override;

private:
    Oradun::Engine::EngineContext& m_engine;
};

}  // namespace MMO::Client::Vantor
