/*
 * Keeps scene objects in slots checked by generation and drives their components from hooks on the
 * frame loop. Creation, activation and attachment lead to RefreshComponent, which wakes a
 * component and queues it for Start; RunStarts drains that queue ahead of the fixed and update
 * walks. Destruction has two steps: Destroy and Discard mark things dead while raw pointers to
 * them stay usable, then FreeDestroyed purges those pointers from the lists before it releases
 * memory. Template trees use the same slots but stay inert between CreateBuilding and Commit.
 */
#include "engine/scene/Scene.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <typeinfo>

#include "base/ScopeExit.h"
#include "engine/core/EngineContext.h"
#include "model/serializer/TypeName.h"

namespace Oradun::Engine {

namespace {

std::string TypeName(const Component& c) {
    return Oradun::ReadableTypeName(typeid(c));
}

// Dereferences the pointer, so a list must be filtered with it before the components are freed.
bool IsDead(const Component* c) {
    return c->Destroyed();
}

// Unlink tests strictly above this and strictly above half the list: with 100 entries the 65th
// hole triggers compaction, with 200 entries the 101st does.
constexpr size_t kMinHolesToCompact = 64;

}  // namespace

template <uint8_t Pass>
void Scene::Walk(Component* const* items, size_t& i, size_t n) {
    // i belongs to the caller, so when a callback throws, RunPass still knows which component it
    // was and where to resume.
    for (; i < n; ++i) {
        Component* c = items[i];
        // Read afresh for each item, so a component disabled or destroyed by an earlier callback
        // of this walk is passed over, and none is updated before its Start.
        if (!c->m_live || !c->m_started) continue;
        if constexpr (Pass == kPassUpdate)
            c->Update();
        else if constexpr (Pass == kPassLateUpdate)
            c->LateUpdate();
        else
            c->FixedUpdate();
    }
}

Scene::Scene(EngineContext& ctx) : m_ctx(ctx), m_owner(ctx) {
    FrameLoop& loop = ctx.Loop();
    m_hooks.push_back(loop.AddPhaseHook(
        EFramePhase::FixedUpdate,
        [this] {
            RunStarts();
            RunPass(m_fixed, "FixedUpdate");
        },
        kHookOrder));
    m_hooks.push_back(loop.AddPhaseHook(
        EFramePhase::Update,
        [this] {
            RunStarts();
            RunPass(m_update, "Update");
        },
        kHookOrder));
    // No RunStarts here: a component enabled during Update is skipped by the late walk until a
    // later fixed or update phase has started it.
    m_hooks.push_back(loop.AddPhaseHook(
        EFramePhase::LateUpdate, [this] { RunPass(m_late, "LateUpdate"); }, kHookOrder));
    m_hooks.push_back(loop.AddPhaseHook(
        EFramePhase::EndOfFrame, [this] { FreeDestroyed(); }, kFreeHookOrder));
}

Scene::~Scene() {
    m_hooks.clear();
    // Last first, so each root's hole is at the end; callbacks may add roots.
    for (;;) {
        // m_rootHoles counts the nulls still in the list, so it drops with each one popped.
        while (!m_roots.empty() && !m_roots.back()) {
            m_roots.pop_back();
            --m_rootHoles;
        }
        if (m_roots.empty()) break;
        Destroy(m_roots.back()->Object());
    }
    // Uncommitted template trees are not in m_roots, so the loop above cannot reach them. Discard
    // marks a whole subtree, and the flag test then skips its other slots.
    for (auto& slot : m_slots)
        if (slot.object && !slot.object->m_destroyed) Discard(*slot.object);
    FreeDestroyed();
}

Scene& Scene::Current() {
    return EngineContext::Current().Module<Scene>();
}

// --- objects ------------------------------------------------------------------

SceneObject& Scene::NewObject(std::string name, Transform* parent, bool building) {
    uint32_t index;
    // Takes the slot freed last; the table grows only when none is free.
    if (!m_freeSlots.empty()) {
        index = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    // Taken after emplace_back, which may move the slots and invalidate an earlier reference.
    Slot& slot = m_slots[index];
    slot.object = std::make_unique<SceneObject>(*this, ObjectHandle{index, slot.generation}, std::move(name));
    SceneObject& object = *slot.object;
    object.m_building = building;
    ++m_slotsUsed;
    if (!building) ++m_liveCount;
    // A template's root stays unlinked until Commit.
    if (!building || parent) LinkLast(object.m_transform, parent);
    // The object has no components yet, so this only derives m_activeInHierarchy from the parent;
    // components attached later read it.
    if (!building) Refresh(object);
    return object;
}

SceneObject& Scene::CreateObject(std::string name, Transform* parent) {
    // A parent still being built is refused as well: its Commit raises m_liveCount for the whole
    // subtree and would count this object twice.
    if (parent &&
        (parent->Object().m_destroyed || parent->Object().m_building || &parent->Object().m_scene != this)) {
        m_ctx.Log().LogErrorFormat(
            "CreateObject \"{}\": the parent is destroyed or not of this scene; made a root", name);
        parent = nullptr;
    }
    return NewObject(std::move(name), parent, false);
}

SceneObject& Scene::CreateBuilding(std::string name, Transform* parent) {
    return NewObject(std::move(name), parent, true);
}

SceneObject* Scene::Find(ObjectHandle handle) const {
    if (handle.Empty() || handle.index >= m_slots.size()) return nullptr;
    const Slot& slot = m_slots[handle.index];
    // A destroyed object stays in its slot until it is freed; the generation raised by MarkSlot is
    // what makes its handles fail here.
    if (slot.generation != handle.generation || !slot.object || slot.object->m_building) return nullptr;
    return slot.object.get();
}

SceneObject* Scene::FindByName(std::string_view name) const {
    CompactRoots();
    // Pushed in reverse so that pops come out in list order. With roots A and B and a child C of
    // A, the visit order is A, C, B.
    std::vector<Transform*> stack(m_roots.rbegin(), m_roots.rend());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        SceneObject& o = t->Object();
        // Skips the whole branch, since nothing below an inactive object is active in hierarchy.
        if (!o.m_activeInHierarchy) continue;
        if (o.m_name == name) return &o;
        const auto& children = t->Children();
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

void Scene::Unlink(Transform& t) {
    // Holes are closed once they are half the list, so they cost O(1) each.
    if (Transform* parent = t.m_parent) {
        auto& siblings = parent->m_children;
        // Clears the entry only if it really is this transform; an unlinked one could otherwise
        // blank another's place.
        if (t.m_siblingIndex < siblings.size() && siblings[t.m_siblingIndex] == &t) {
            // A null keeps the siblings' indexes valid, where an erase would shift all those
            // behind it.
            siblings[t.m_siblingIndex] = nullptr;
            if (++parent->m_childHoles > kMinHolesToCompact && parent->m_childHoles * 2 > siblings.size())
                parent->CompactChildren();
        }
        t.m_parent = nullptr;
    } else if (t.m_siblingIndex < m_roots.size() && m_roots[t.m_siblingIndex] == &t) {
        m_roots[t.m_siblingIndex] = nullptr;
        if (++m_rootHoles > kMinHolesToCompact && m_rootHoles * 2 > m_roots.size()) CompactRoots();
    }
    // Otherwise not linked (a template's root before its commit).
}

// Does not unlink first, so t must not be in a list already. The index counts holes too, because
// it is a position in the vector.
void Scene::LinkLast(Transform& t, Transform* parent) {
    t.m_parent = parent;
    auto& siblings = parent ? parent->m_children : m_roots;
    t.m_siblingIndex = siblings.size();
    siblings.push_back(&t);
}

void Scene::CompactRoots() const {
    Transform::CloseHoles(m_roots, m_rootHoles);
}

void Scene::RenumberRoots() const {
    Transform::Renumber(m_roots);
}

// --- activation -----------------------------------------------------------------

void Scene::Refresh(SceneObject& object) {
    const Transform* parent = object.m_transform.m_parent;
    const bool active = object.m_activeSelf && !object.m_destroyed && !object.m_building &&
                        (!parent || parent->Object().m_activeInHierarchy);
    // Also ends the recursion: children depend on this value, so if it is unchanged theirs is too.
    // Deactivating an object under an inactive parent therefore raises no callback.
    if (active == object.m_activeInHierarchy) return;
    object.m_activeInHierarchy = active;
    // By index: a callback may add components (they refresh themselves).
    for (size_t i = 0; i < object.m_components.size(); ++i) RefreshComponent(*object.m_components[i]);
    // A callback may reparent or destroy children: walk a copy.
    const std::vector<Transform*> children = object.m_transform.Children();
    // A child moved away or destroyed by an earlier callback no longer has this parent and is left
    // alone.
    for (Transform* child : children)
        if (child->m_parent == &object.m_transform) Refresh(child->Object());
}

void Scene::RefreshComponent(Component& c) {
    if (c.m_destroyed) return;
    SceneObject& object = *c.m_object;
    // m_enabled is not asked, so a disabled component still gets Awake. The flag is set before the
    // call, so a nested refresh or a throw cannot lead to a second Awake.
    if (object.m_activeInHierarchy && !c.m_awoken) {
        c.m_awoken = true;
        Call(c, &Component::Awake, "Awake");
    }
    // Worked out after Awake, which may have disabled or destroyed the component or deactivated
    // its object.
    const bool live = !c.m_destroyed && c.m_awoken && c.m_enabled && object.m_activeInHierarchy;
    if (live == c.m_live) return;
    // Stored before the callback so that nested calls see the new state. If OnEnable disables the
    // component, the nested refresh runs OnDisable, and the m_live test below then keeps it out of
    // the start queue.
    c.m_live = live;
    if (live) {
        Call(c, &Component::OnEnable, "OnEnable");
        if (c.m_live && !c.m_started && !c.m_startQueued) {
            c.m_startQueued = true;
            m_startQueue.push_back(&c);
        }
    } else {
        Call(c, &Component::OnDisable, "OnDisable");
    }
}

void Scene::AttachComponent(SceneObject& object, std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->m_object = &object;
    c->m_id = m_nextComponentId++;
    object.m_components.push_back(std::move(component));
    if (object.m_destroyed) {
        // Nothing of a dead object runs again; it goes with its object.
        c->m_destroyed = true;
        return;
    }
    // Components of a building object are listed too; Walk skips them because they are not live
    // until Commit refreshes the tree.
    if (c->m_passes & kPassUpdate) Insert(m_update, c);
    if (c->m_passes & kPassLateUpdate) Insert(m_late, c);
    if (c->m_passes & kPassFixedUpdate) Insert(m_fixed, c);
    if (!object.m_building) RefreshComponent(*c);
}

// --- passes -----------------------------------------------------------------------

void Scene::Insert(PassList& list, Component* c) {
    // RunPass holds a raw pointer into items and a fixed count, so an insert during the walk could
    // move or shift what it reads.
    if (list.walking) {
        list.added.push_back(c);
        return;
    }
    // upper_bound places equal orders in insertion order: adding order 0 to 0, 0, 10 puts it at
    // index 2.
    auto at = std::upper_bound(list.items.begin(), list.items.end(), c->m_order,
                               [](int order, const Component* x) { return order < x->m_order; });
    list.items.insert(at, c);
}

void Scene::Merge(PassList& list) {
    // walking must already be false here, or Insert would send every component straight back to
    // added.
    std::vector<Component*> added;
    added.swap(list.added);
    for (Component* c : added)
        if (!c->m_destroyed) Insert(list, c);
}

// Contains whatever the hook throws, so the caller's loop carries on with the next component.
// Callers set their state flags beforehand, so a failed hook is not retried.
void Scene::Call(Component& c, void (Component::*hook)(), const char* where) {
    try {
        (c.*hook)();
    } catch (...) {
        m_ctx.Log().LogException(std::current_exception(), fmt::format("{} of {}", where, TypeName(c)));
    }
}

void Scene::RunStarts() {
    if (m_startQueue.empty()) return;
    std::vector<Component*> batch;
    // Swapped out so that components queued by a Start wait for the next RunStarts instead of
    // growing the batch being iterated.
    batch.swap(m_startQueue);
    for (Component* c : batch) {
        // Cleared even if the component is skipped: one disabled before its Start can then be
        // queued again when it is enabled.
        c->m_startQueued = false;
        if (c->m_started || !c->m_live) continue;
        c->m_started = true;
        Call(*c, &Component::Start, "Start");
    }
}

void Scene::RunPass(PassList& list, const char* where) {
    list.walking = true;
    // Runs on every way out, so an exception leaving this function cannot leave the list marked as
    // walking, which would block FreeDestroyed.
    ScopeExit end([&] {
        list.walking = false;
        Merge(list);
    });
    // The items present now; additions wait in `added`, removals are flags.
    const size_t n = list.items.size();
    // Stays valid for the whole walk: Insert defers additions and FreeDestroyed returns early
    // while walking is set.
    Component* const* items = list.items.data();
    // One try around the walk (not one per call): a throw is logged and the
    // walk resumes after the component that threw.
    size_t i = 0;
    while (i < n) {
        try {
            if (list.pass == kPassUpdate)
                Walk<kPassUpdate>(items, i, n);
            else if (list.pass == kPassLateUpdate)
                Walk<kPassLateUpdate>(items, i, n);
            else
                Walk<kPassFixedUpdate>(items, i, n);
        } catch (...) {
            m_ctx.Log().LogException(std::current_exception(),
                                     fmt::format("{} of {}", where, TypeName(*items[i])));
            // Without this step the same component would be called again and again. If index 5 of
            // 10 throws, the walk resumes at 6.
            ++i;
        }
    }
}

// --- destruction ------------------------------------------------------------------

void Scene::Collect(SceneObject& object, std::vector<SceneObject*>& out) {
    // A parent is listed before its children; the callback order in Destroy rests on this.
    out.push_back(&object);
    for (Transform* child : object.m_transform.Children()) Collect(child->Object(), out);
}

void Scene::MarkSlot(SceneObject& object) {
    object.m_destroyed = true;
    Slot& slot = m_slots[object.m_handle.index];
    // Raised at marking, not at freeing, so handles go stale at once: {3, 1} stops matching when
    // slot 3 reaches 2. A wrap to 0 is turned into 1.
    if (++slot.generation == 0) slot.generation = 1;
    if (!object.m_building) --m_liveCount;
    m_destroyed.push_back(&object);
}

void Scene::Destroy(SceneObject& object) {
    if (object.m_destroyed || &object.m_scene != this) return;
    std::vector<SceneObject*> subtree;
    Collect(object, subtree);
    // The whole subtree is marked before any callback runs, so callbacks find none of it by
    // handle, and a nested Destroy on a member returns at once.
    for (SceneObject* o : subtree) MarkSlot(*o);
    // Only the top is unlinked; the objects below keep their links to each other.
    Unlink(object.m_transform);
    m_update.dirty = m_late.dirty = m_fixed.dirty = true;
    // Parents before children, every OnDisable before any OnDestroy.
    for (SceneObject* o : subtree) {
        o->m_activeInHierarchy = false;
        // By index, since a callback may attach a component and grow the vector; AttachComponent
        // marks such a late one destroyed, so it gets no callbacks.
        for (size_t i = 0; i < o->m_components.size(); ++i) {
            Component& c = *o->m_components[i];
            if (!c.m_live) continue;
            c.m_live = false;
            Call(c, &Component::OnDisable, "OnDisable");
        }
    }
    for (SceneObject* o : subtree)
        for (size_t i = 0; i < o->m_components.size(); ++i) {
            Component& c = *o->m_components[i];
            if (c.m_destroyed) continue;
            c.m_destroyed = true;
            if (c.m_awoken) Call(c, &Component::OnDestroy, "OnDestroy");
        }
    // Comes last so that routines started under the token by OnDisable or OnDestroy are stopped
    // too.
    for (SceneObject* o : subtree)
        if (o->m_owner) o->m_owner->StopAll();
}

void Scene::Destroy(ObjectHandle object, float delaySeconds) {
    // Written as a negation because NaN compares false with everything and so takes the immediate
    // path.
    if (!(delaySeconds > 0.0f)) {
        if (SceneObject* o = Find(object)) Destroy(*o);
        return;
    }
    // Captures the handle, not a pointer, so the object is looked up again when the timer fires.
    m_ctx.Timers().Invoke(m_owner, "Destroy", delaySeconds, [this, object] {
        if (SceneObject* o = Find(object)) Destroy(*o);
    });
}

void Scene::Destroy(Component& c) {
    if (c.m_destroyed) return;
    if (c.m_live) {
        c.m_live = false;
        Call(c, &Component::OnDisable, "OnDisable");
    }
    // Going on would list the component twice in m_deadComponents and run OnDestroy a second time.
    if (c.m_destroyed) return;  // its OnDisable destroyed it (or its object)
    c.m_destroyed = true;
    m_update.dirty = m_late.dirty = m_fixed.dirty = true;
    m_deadComponents.push_back(&c);
    if (c.m_awoken) Call(c, &Component::OnDestroy, "OnDestroy");
}

void Scene::Discard(SceneObject& root) {
    if (root.m_destroyed) return;
    std::vector<SceneObject*> subtree;
    Collect(root, subtree);
    for (SceneObject* o : subtree) {
        MarkSlot(*o);
        // No callbacks are owed, as these components never woke; the flag lets FreeDestroyed drop
        // them from the pass lists.
        for (auto& c : o->m_components) c->m_destroyed = true;
    }
    Unlink(root.m_transform);
    m_update.dirty = m_late.dirty = m_fixed.dirty = true;
}

void Scene::MarkPruned(uint8_t pass) {
    // Only sets a flag, so it can be called from inside a walk.
    for (PassList* list : {&m_update, &m_late, &m_fixed})
        if (list->pass == pass) list->dirty = true;
}

void Scene::FreeDestroyed() {
    // Never under a pass that still reads its items.
    if (Walking()) return;
    for (PassList* list : {&m_update, &m_late, &m_fixed}) {
        if (!list->dirty) continue;
        const uint8_t pass = list->pass;
        // Judged per list: a component that left the late pass stays in the update list.
        auto gone = [pass](const Component* c) { return c->m_destroyed || (c->m_unusedPasses & pass); };
        std::erase_if(list->items, gone);
        std::erase_if(list->added, gone);
        list->dirty = false;
    }
    // Tested after the pruning above, which can be due when nothing was destroyed.
    if (m_destroyed.empty() && m_deadComponents.empty()) return;
    std::erase_if(m_startQueue, IsDead);
    std::vector<Component*> deadComponents;
    // Swapped out so that anything marked by a destructor lands in a fresh list and waits for the
    // next call.
    deadComponents.swap(m_deadComponents);
    for (Component* c : deadComponents) {
        SceneObject& o = *c->m_object;
        if (o.m_destroyed) continue;  // freed with its object below
        std::erase_if(o.m_components, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    std::vector<SceneObject*> objects;
    objects.swap(m_destroyed);
    for (SceneObject* o : objects) {
        // Copied first, because the reset below frees the object that holds the handle. The slot
        // is offered for reuse only after that destructor has finished.
        const uint32_t index = o->m_handle.index;
        m_slots[index].object.reset();
        m_freeSlots.push_back(index);
        --m_slotsUsed;
    }
}

void Scene::DontDestroyOnLoad(SceneObject& object) {
    if (object.m_destroyed) return;
    // LoadIndex reads the flag on roots only, so it would have no effect on a nested object.
    if (object.m_transform.m_parent) object.m_transform.SetParent(nullptr, true);
    object.m_keepOnLoad = true;
}

// --- templates ----------------------------------------------------------------------

void Scene::Commit(SceneObject& root, Transform* parent, const std::optional<Vector3>& position,
                   const std::optional<Quaternion>& rotation) {
    std::vector<SceneObject*> subtree;
    Collect(root, subtree);
    // Cleared for the whole tree before Refresh, which treats an object still building as
    // inactive.
    for (SceneObject* o : subtree) {
        o->m_building = false;
        ++m_liveCount;
    }
    // Linked and placed before Refresh, so Awake and OnEnable already see the final parent and
    // pose.
    LinkLast(root.m_transform, parent);
    if (position) root.m_transform.SetPosition(*position);
    if (rotation) root.m_transform.SetRotation(*rotation);
    Refresh(root);
}

SceneObject* Scene::SingleInstance(const std::string& key) const {
    // Find returns null for a stale handle, so a destroyed holder counts as none.
    for (const auto& [k, handle] : m_singles)
        if (k == key) return Find(handle);
    return nullptr;
}

void Scene::ClaimSingleInstance(const std::string& key, SceneObject& object) {
    for (auto& [k, handle] : m_singles)
        if (k == key) {
            // A dead holder's entry is taken over, which keeps one entry per key.
            if (!Find(handle)) handle = object.Handle();
            return;
        }
    m_singles.emplace_back(key, object.Handle());
}

// --- scenes ---------------------------------------------------------------------------

int Scene::AddScene(std::string name, std::function<void(Scene&)> build) {
    m_scenes.push_back({std::move(name), std::move(build)});
    return static_cast<int>(m_scenes.size()) - 1;
}

const std::string& Scene::ActiveSceneName() const {
    // Static so that a reference can be returned before any load. A loaded scene's name lives in
    // m_scenes, so that reference holds only until the next AddScene.
    static const std::string none;
    return m_activeIndex >= 0 ? m_scenes[static_cast<size_t>(m_activeIndex)].name : none;
}

bool Scene::LoadScene(int buildIndex) {
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= m_scenes.size()) {
        m_ctx.Log().LogErrorFormat("Scene with build index {} is not in the build list", buildIndex);
        return false;
    }
    return LoadIndex(buildIndex);
}

bool Scene::LoadScene(std::string_view name) {
    // With duplicate names the scene added first is the one loaded.
    for (size_t i = 0; i < m_scenes.size(); ++i)
        if (m_scenes[i].name == name) return LoadIndex(static_cast<int>(i));
    m_ctx.Log().LogErrorFormat("Scene '{}' is not in the build list", name);
    return false;
}

bool Scene::LoadIndex(int buildIndex) {
    CompactRoots();
    // A copy without holes, because Destroy and its callbacks change m_roots during the loop.
    // Roots already destroyed by an earlier callback are skipped by their flag.
    const std::vector<Transform*> roots = m_roots;
    for (Transform* root : roots)
        if (!root->Object().m_destroyed && !root->Object().m_keepOnLoad) Destroy(root->Object());
    // A copy: the build may add scenes.
    const SceneDef def = m_scenes[static_cast<size_t>(buildIndex)];
    // Set before the build, so code run by it already sees the new scene as active.
    m_activeIndex = buildIndex;
    if (def.build) {
        try {
            def.build(*this);
        } catch (...) {
            // A build that throws still counts as loaded: what it made stays, sceneLoaded is
            // raised and true is returned.
            m_ctx.Log().LogException(std::current_exception(), fmt::format("building scene {}", def.name));
        }
    }
    sceneLoaded.Invoke(def.name, buildIndex);
    return true;
}

}  // namespace Oradun::Engine
