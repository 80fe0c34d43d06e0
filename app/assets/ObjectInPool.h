#pragma once
// The component on every pooled scene object. Taken objects are active and
// counted by their pool; released ones are inactive. Each acquisition has a
// generation, so a delayed release scheduled by one user never releases the
// object after a later user took it.
#include <cstdint>

#include "app/helpers/WPtr.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectHandle.h"

namespace Oradun::Engine {
class ComponentRegistry;
class Transform;
}  // namespace Oradun::Engine

namespace Battle {

class ObjectsPool;

class ObjectInPool : public Oradun::Engine::Component {
public:
    // After every other component's late work. [Order]
    static constexpr int kExecutionOrder = 10000;
    ObjectInPool() : Component(kExecutionOrder, Oradun::Engine::kPassLateUpdate) {}

    // The template field table ("ObjectInPool": m_fAvtoDeleteTime).
    static void Register(Oradun::Engine::ComponentRegistry& types);

    // Seconds; 0 or less: no auto-release.
    float m_fAvtoDeleteTime = 0.0f;
    bool m_bUsed = false;
    Oradun::Engine::ObjectHandle m_transformParent;
    Utils::WPtr<ObjectsPool> m_parentPool;
    float m_fCreationTime = 0.0f;
    bool m_bParentPosOnly = true;
    Oradun::Engine::Event<bool> onAwake{"ObjectInPool.onAwake"};

    bool Used() const { return m_bUsed; }
    void SetUsed(bool used);
    const Utils::WPtr<ObjectsPool>& Pool() const { return m_parentPool; }
    void SetPool(Utils::WPtr<ObjectsPool> pool) { m_parentPool = std::move(pool); }
    void SetTransformParent(Oradun::Engine::Transform* parent, bool bPosOnly);
    // Over 0.01 s: released after the delay, if still the same acquisition.
    void SetNoUse(float fTimeDelay);
    uint64_t Acquisition() const { return m_acquisition; }

    virtual void OnAwakeFromPool();
    virtual void OnLateUpdate() {}

    void LateUpdate() override;

private:
    uint64_t m_acquisition = 0;
};

}  // namespace Battle
