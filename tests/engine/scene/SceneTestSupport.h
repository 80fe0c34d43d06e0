#pragma once
// A component that writes each lifecycle call as "name.Hook" into a shared
// journal, with optional actions run inside a hook.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"

namespace RcTest {

using Journal = std::vector<std::string>;

class Recorder : public Oradun::Engine::Component {
public:
    // By default in the update and late passes: fixed steps have a test of
    // their own.
    Recorder(Journal& journal, std::string name, int order = 0,
             uint8_t passes = Oradun::Engine::kPassUpdate | Oradun::Engine::kPassLateUpdate)
        : Component(order, passes), m_journal(journal), m_name(std::move(name)) {}

    std::function<void()> onAwake, onEnable, onStart, onUpdate, onLate, onFixed, onDisable, onDestroy;
    int updates = 0;

protected:
    void Awake() override { Note("Awake", onAwake); }
    void OnEnable() override { Note("OnEnable", onEnable); }
    void Start() override { Note("Start", onStart); }
    void Update() override {
        ++updates;
        Note("Update", onUpdate);
    }
    void LateUpdate() override { Note("LateUpdate", onLate); }
    void FixedUpdate() override { Note("FixedUpdate", onFixed); }
    void OnDisable() override { Note("OnDisable", onDisable); }
    void OnDestroy() override { Note("OnDestroy", onDestroy); }

private:
    void Note(const char* hook, const std::function<void()>& action) {
        m_journal.push_back(m_name + "." + hook);
        if (action) action();
    }
    Journal& m_journal;
    std::string m_name;
};

}  // namespace RcTest
