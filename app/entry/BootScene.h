#pragma once
// A headless scene host: scenes are factories of behaviours, registered by
// build index and name. Loading a scene destroys every object not kept
// across loads and starts the new scene's objects; both happen at the end
// of the frame, so an object never disappears under its own running code.
// A scene that is not registered is reported and nothing changes.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/entry/SceneHost.h"
#include "engine/core/Event.h"

class BootScene : public ISceneHost {
public:
    using Factory = std::function<std::vector<std::unique_ptr<SceneBehaviour>>()>;

    // Registers itself as the client's scene host while it lives.
    explicit BootScene(Oradun::Engine::Services::ClientServices& services);
    ~BootScene() override;

    void AddScene(int buildIndex, std::string name, Factory factory);

    void LoadScene(int buildIndex) override;
    void LoadScene(std::string_view name) override;
    void Destroy(SceneBehaviour& obj, float delay) override;
    void KeepAcrossLoads(SceneBehaviour& obj) override;
    const Oradun::Engine::OwnerToken& Owner() const override { return m_owner; }

    // Pending loads and frees now (outside a frame: tests, start-up).
    void Flush();
    const std::string& CurrentScene() const { return m_current; }
    // Live objects of the given type, oldest first.
    template <class T>
    std::vector<T*> Find() const {
        std::vector<T*> out;
        for (const auto& o : m_objects)
            if (auto* t = dynamic_cast<T*>(o.object.get()); t && !o.dying) out.push_back(t);
        return out;
    }
    size_t ObjectCount() const;
    int LoadCount() const { return m_loads; }

private:
    struct Scene {
        int index;
        std::string name;
        Factory factory;
    };
    struct Object {
        std::unique_ptr<SceneBehaviour> object;
        bool kept = false;
        bool dying = false;
    };
    Object* FindObject(const SceneBehaviour& obj);
    void Load(const Scene& scene);

    Oradun::Engine::Services::ClientServices& m_services;
    Oradun::Engine::OwnerToken m_owner;
    std::vector<Scene> m_scenes;
    std::vector<Object> m_objects;
    std::optional<std::string> m_pending;
    std::string m_current;
    int m_loads = 0;
    Oradun::Engine::Subscription m_endOfFrame;
};
