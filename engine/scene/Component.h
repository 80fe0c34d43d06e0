#pragma once
// The base of everything a scene object carries. A component overrides a
// few virtual hooks; the scene calls them in this lifecycle:
//   Awake        once, when the component first finds its object active
//   OnEnable     each time it becomes active and enabled
//   Start        once, in the first update (or fixed) pass after it first
//                became active and enabled, before its first Update
//   FixedUpdate  each fixed step      } while active and enabled,
//   Update       each frame           } in ascending execution order
//   LateUpdate   after the updates    } (equal orders: in the order added)
//   OnDisable    each time it stops being active and enabled
//   OnDestroy    once, when it or its object is destroyed (if it woke)
// Every hook is a dispatch point: an exception is logged and the frame goes
// on. Components are owned by their object; code that may outlive one holds
// its object's ObjectHandle and looks the component up again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/scene/ObjectHandle.h"

namespace Oradun::Engine {

class OwnerToken;
class Scene;
class SceneObject;
class Transform;

// The per-frame passes a component joins (bit mask). A component that does
// not override a per-frame hook leaves that pass after the hook's first
// call, so the default mask costs nothing lasting; passing only the passes
// needed saves even that first call.
inline constexpr uint8_t kPassNone = 0;
inline constexpr uint8_t kPassUpdate = 1;
inline constexpr uint8_t kPassLateUpdate = 2;
inline constexpr uint8_t kPassFixedUpdate = 4;
inline constexpr uint8_t kPassAll = kPassUpdate | kPassLateUpdate | kPassFixedUpdate;

class Component {
public:
    virtual ~Component() = default;
    // Components come from size-class slabs (ComponentPool.cpp), so the
    // passes walk memory that lies together instead of between objects.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& Object() const { return *m_object; }
    Transform& GetTransform() const;
    Scene& GetScene() const;
    // The object's owner token: routines and timed calls started under it
    // stop when the object is destroyed.
    OwnerToken& Owner() const;

    bool Enabled() const { return m_enabled; }
    // Raises OnEnable / OnDisable when the object is active in hierarchy.
    void SetEnabled(bool enabled);
    // Enabled, its object active in hierarchy, awake and not destroyed.
    bool IsActiveAndEnabled() const { return m_live; }
    // Marked by Destroy (or its object's); freed at the end of the frame.
    bool Destroyed() const { return m_destroyed; }

    int ExecutionOrder() const { return m_order; }
    uint8_t Passes() const { return m_passes; }
    // Unique within its scene.
    uint64_t Id() const { return m_id; }

protected:
    // executionOrder: lower runs first in every pass (the client uses 0, 11
    // and 11000). passes: which per-frame passes to join.
    explicit Component(int executionOrder = 0, uint8_t passes = kPassAll)
        : m_order(executionOrder), m_passes(passes) {}

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base forms take the component out of their pass: an override
    // must not call them.
    virtual void FixedUpdate() { LeavePass(kPassFixedUpdate); }
    virtual void Update() { LeavePass(kPassUpdate); }
    virtual void LateUpdate() { LeavePass(kPassLateUpdate); }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class Scene;
    friend class SceneObject;
    void LeavePass(uint8_t pass);

    SceneObject* m_object = nullptr;
    uint64_t m_id = 0;
    int m_order;
    uint8_t m_passes;
    // Passes whose hook this component does not override.
    uint8_t m_unusedPasses = 0;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_startQueued = false;
    bool m_destroyed = false;
    // Receives callbacks: awake, enabled, object active in hierarchy, alive.
    bool m_live = false;
};

}  // namespace Oradun::Engine
