#pragma once
// Drives many short-lived objects from one engine callback per list: the
// objects carry their own ring links, so adding, removing and stepping
// allocate nothing and cost O(1), and an object may add or remove itself
// and others while its list is being stepped. Three lists: per frame, late
// (after all per-frame work) and per fixed step. The queue only links its
// elements; whoever adds one removes it again.
//
// Stepping visits each element at most once per pass: elements added during
// a pass are stepped in it (last), one removed before its turn is not, and
// one that removes and re-adds (or moves) itself during its own step is not
// stepped a second time.
#include "app/helpers/QueueList.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Component.h"

namespace Utils {

// The queue component: survives scene loads; a second one destroys its own
// object. The static operations work on the current client's instance (one
// per engine context) and log an error when none exists.
class UpdateQueue : public Oradun::Engine::Component {
public:
    UpdateQueue() = default;
    ~UpdateQueue() override;

    // The current client's queue, or null.
    static UpdateQueue* Instance();
    static int RequireCount();
    // Makes a scene object "UpdateQueue" with the queue when none exists and
    // nothing required one yet; counts the requirement.
    static void Require();
    // Counts a requirement down; never destroys the queue.
    static void Release();

    static void AddToUpdateQueue(IUpdatable* updatable);
    static void InsertToUpdateQueue(IUpdatable* updatable, IUpdatable* beforeUpdatable);
    static void RemoveFromUpdateQueue(IUpdatable* updatable);
    static void ClearUpdateQueue();
    static bool IsUpdating(const IUpdatable* updatable) { return updatable && updatable->prev; }

    static void AddToLateUpdateQueue(ILateUpdatable* updatable);
    static void InsertToLateUpdateQueue(ILateUpdatable* updatable, ILateUpdatable* beforeUpdatable);
    static void RemoveFromLateUpdateQueue(ILateUpdatable* updatable);
    static void ClearLateUpdateQueue();
    static bool IsLateUpdating(const ILateUpdatable* updatable) { return updatable && updatable->prev; }

    static void AddToFixedUpdateQueue(IFixedUpdatable* updatable);
    static void InsertToFixedUpdateQueue(IFixedUpdatable* updatable, IFixedUpdatable* beforeUpdatable);
    static void RemoveFromFixedUpdateQueue(IFixedUpdatable* updatable);
    static void ClearFixedUpdateQueue();
    static bool IsFixedUpdating(const IFixedUpdatable* updatable) { return updatable && updatable->prev; }

    // The same operations on a given list.
    static void AddToUpdateQueue(IUpdateQueue& queue, IUpdatable* u) { queue.Add(u); }
    static void InsertToUpdateQueue(IUpdateQueue& queue, IUpdatable* u, IUpdatable* before) {
        queue.Insert(u, before);
    }
    static void RemoveFromUpdateQueue(IUpdateQueue& queue, IUpdatable* u) { queue.Remove(u); }
    static void ClearUpdateQueue(IUpdateQueue& queue) { queue.Clear(); }
    static void StepUpdateQueue(IUpdateQueue& queue);
    static void StepLateUpdateQueue(ILateUpdateQueue& queue);
    static void StepFixedUpdateQueue(IFixedUpdateQueue& queue);

    IUpdateQueue& UpdateList() { return m_update; }
    ILateUpdateQueue& LateUpdateList() { return m_late; }
    IFixedUpdateQueue& FixedUpdateList() { return m_fixed; }

protected:
    void Awake() override;
    void Update() override { StepUpdateQueue(m_update); }
    void LateUpdate() override { StepLateUpdateQueue(m_late); }
    void FixedUpdate() override { StepFixedUpdateQueue(m_fixed); }
    void OnDestroy() override;

private:
    void Unregister();

    IUpdateQueue m_update;
    ILateUpdateQueue m_late;
    IFixedUpdateQueue m_fixed;
    // Set once attached and awake; a queue never attached has no context.
    Oradun::Engine::EngineContext* m_ctx = nullptr;
};

}  // namespace Utils
