#pragma once
// The little of a scene that the boot objects need: behaviours that start,
// are destroyed after a delay, may be kept across scene loads, and a scene
// load by build index or name. The engine's scene module implements this
// once it lands; BootScene is the headless stand-in.
#include <string>
#include <string_view>

#include "engine/core/OwnerToken.h"

namespace Oradun::Engine::Services {
class ClientServices;
}

class SceneBehaviour {
public:
    explicit SceneBehaviour(Oradun::Engine::EngineContext& ctx, std::string name)
        : m_owner(ctx), m_name(std::move(name)) {}
    virtual ~SceneBehaviour() = default;
    SceneBehaviour(const SceneBehaviour&) = delete;
    SceneBehaviour& operator=(const SceneBehaviour&) = delete;

    // Once, after the scene holding the object was loaded.
    virtual void Start() {}

    // Routines and timed calls of the object end with it.
    const Oradun::Engine::OwnerToken& Owner() const { return m_owner; }
    const std::string& Name() const { return m_name; }
    bool Active() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

private:
    Oradun::Engine::OwnerToken m_owner;
    std::string m_name;
    bool m_active = true;
};

class ISceneHost {
public:
    static constexpr int kBootSceneIndex = 0;
    virtual ~ISceneHost() = default;
    // Loads take effect at the end of the frame, as the engine's do.
    virtual void LoadScene(int buildIndex) = 0;
    virtual void LoadScene(std::string_view name) = 0;
    // Destroys obj after delay game seconds (0: at the end of this frame).
    virtual void Destroy(SceneBehaviour& obj, float delay) = 0;
    virtual void KeepAcrossLoads(SceneBehaviour& obj) = 0;
    // Owns calls that must outlive any one scene object.
    virtual const Oradun::Engine::OwnerToken& Owner() const = 0;
};

// The running client's scene host, set by whoever made it.
class SceneLink {
public:
    explicit SceneLink(Oradun::Engine::Services::ClientServices&) {}
    static SceneLink& Instance();
    ISceneHost* host = nullptr;
};
