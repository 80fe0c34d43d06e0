#pragma once
// The scene of one running client: every scene object, the per-frame
// component passes plugged into the frame loop, destruction, and the
// loading of scenes by build index or name. One per engine context
// (EngineContext::Module<Scene>(), Scene::Current()).
//
// Loop rules: each pass (fixed, update, late) walks the components present
// when it began; one added during a pass first runs in the next pass, one
// disabled or destroyed during it is skipped. Start runs at the beginning
// of the fixed and update passes. Destroy marks an object (and its subtree)
// at once: handles read destroyed, lookups and passes skip it, OnDisable and
// OnDestroy run; its memory is freed in the EndOfFrame phase.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/OwnerToken.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/ObjectHandle.h"
#include "engine/scene/SceneObject.h"

namespace Oradun::Engine {

class EngineContext;

class Scene {
public:
    // The order of the scene's frame-loop hooks within their phases.
    static constexpr int kHookOrder = 0;
    // Frees run after every other end-of-frame hook.
    static constexpr int kFreeHookOrder = 1'000'000;

    explicit Scene(EngineContext& ctx);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // Destroys every object (OnDisable, OnDestroy) and frees it.
    ~Scene();

    // The scene of the current engine context (made on first use).
    static Scene& Current();
    EngineContext& Context() const { return m_ctx; }
    // Component types that templates may name.
    ComponentRegistry& Types() { return m_types; }

    // A new active object, a root or under parent (local pose identity).
    SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
    // Null for an empty, stale or destroyed handle.
    SceneObject* Find(ObjectHandle handle) const;
    bool IsAlive(ObjectHandle handle) const { return Find(handle) != nullptr; }
    // The first live object, active in hierarchy, of that name (roots first,
    // then depth first), or null.
    SceneObject* FindByName(std::string_view name) const;
    // Root objects in order (destroyed ones are gone at once).
    const std::vector<Transform*>& Roots() const {
        CompactRoots();
        return m_roots;
    }
    // Objects not destroyed (those being built by a template excluded).
    size_t LiveObjectCount() const { return m_liveCount; }
    // Objects held in memory, destroyed ones awaiting their free included.
    size_t HeldObjectCount() const { return m_slotsUsed; }
    // Components listed in one pass (kPassUpdate, ...), for diagnostics.
    size_t PassCount(uint8_t pass) const {
        const PassList& l = pass == kPassUpdate ? m_update : pass == kPassLateUpdate ? m_late : m_fixed;
        return l.items.size() + l.added.size();
    }

    // Destroys the object and its subtree now (see the loop rules).
    void Destroy(SceneObject& object);
    // After delaySeconds of game time (<= 0 or NaN: now); a handle that is
    // stale by then is ignored.
    void Destroy(ObjectHandle object, float delaySeconds);
    // One component: OnDisable, OnDestroy, freed at the end of the frame.
    void Destroy(Component& component);
    // Keeps object across scene loads; a child is first moved to the root
    // (its world pose kept).
    void DontDestroyOnLoad(SceneObject& object);

    // Scenes in build order; the index of the one added is returned.
    int AddScene(std::string name, std::function<void(Scene&)> build);
    // Destroys every root object not kept, then builds the scene. An unknown
    // index or name is refused (false, logged) and changes nothing.
    bool LoadScene(int buildIndex);
    bool LoadScene(std::string_view name);
    // -1 / empty before the first load.
    int ActiveSceneIndex() const { return m_activeIndex; }
    const std::string& ActiveSceneName() const;
    // Raised after a scene was built: its name and build index.
    Event<const std::string&, int> sceneLoaded{"scene loaded listener"};

    // The single-instance registry of templates: the live holder of key, or
    // null; Claim makes object the holder when none is live.
    SceneObject* SingleInstance(const std::string& key) const;
    void ClaimSingleInstance(const std::string& key, SceneObject& object);

    // Template instantiation: an object made by CreateBuilding (a root when
    // parent is null, else under another object being built) takes no part
    // in callbacks or lookups until Commit links the tree under parent,
    // places it (world position and rotation, when given) and wakes it;
    // Discard marks an uncommitted tree destroyed without any callback.
    SceneObject& CreateBuilding(std::string name, Transform* parent);
    void Commit(SceneObject& root, Transform* parent, const std::optional<Vector3>& position,
                const std::optional<Quaternion>& rotation);
    void Discard(SceneObject& root);

    // Frees the objects destroyed so far (the EndOfFrame hook does this
    // each frame).
    void FreeDestroyed();

private:
    friend class SceneObject;
    friend class Transform;
    friend class Component;

    struct Slot {
        std::unique_ptr<SceneObject> object;
        uint32_t generation = 1;
    };
    // One pass's components, sorted by execution order; a list being walked
    // takes additions into `added` and merges them when the walk ends.
    struct PassList {
        explicit PassList(uint8_t p) : pass(p) {}
        uint8_t pass;
        std::vector<Component*> items;
        std::vector<Component*> added;
        bool walking = false;
        bool dirty = false;
    };

    SceneObject& NewObject(std::string name, Transform* parent, bool building);
    void AttachComponent(SceneObject& object, std::unique_ptr<Component> component);
    void Refresh(SceneObject& object);
    void RefreshComponent(Component& c);
    void Insert(PassList& list, Component* c);
    void Merge(PassList& list);
    void RunStarts();
    void RunPass(PassList& list, const char* where);
    template <uint8_t Pass>
    static void Walk(Component* const* items, size_t& i, size_t n);
    void Call(Component& c, void (Component::*hook)(), const char* where);
    void Collect(SceneObject& object, std::vector<SceneObject*>& out);
    void MarkSlot(SceneObject& object);
    void Unlink(Transform& t);
    void LinkLast(Transform& t, Transform* parent);
    // A root leaves a hole in m_roots (so destroying many roots is linear);
    // readers of the list close them first.
    void CompactRoots() const;
    void RenumberRoots() const;
    bool LoadIndex(int buildIndex);
    // A component left a pass (its hook is not overridden): compact at the
    // end of the frame.
    void MarkPruned(uint8_t pass);
    bool Walking() const { return m_update.walking || m_late.walking || m_fixed.walking; }

    EngineContext& m_ctx;
    ComponentRegistry m_types;
    OwnerToken m_owner;
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_freeSlots;
    mutable std::vector<Transform*> m_roots;  // null: a hole
    mutable size_t m_rootHoles = 0;
    std::vector<SceneObject*> m_destroyed;
    std::vector<Component*> m_deadComponents;
    PassList m_update{kPassUpdate}, m_late{kPassLateUpdate}, m_fixed{kPassFixedUpdate};
    std::vector<Component*> m_startQueue;
    size_t m_liveCount = 0;
    size_t m_slotsUsed = 0;
    uint64_t m_nextComponentId = 1;

    struct SceneDef {
        std::string name;
        std::function<void(Scene&)> build;
    };
    std::vector<SceneDef> m_scenes;
    int m_activeIndex = -1;
    std::vector<std::pair<std::string, ObjectHandle>> m_singles;

    std::vector<Subscription> m_hooks;
};

}  // namespace Oradun::Engine
