#pragma once
// One node of the scene tree: a name, a layer, a tag, its own active flag,
// a transform (parent and ordered children) and the components it carries.
// Made and destroyed only through its Scene; reached from outside through
// its ObjectHandle.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/OwnerToken.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectHandle.h"
#include "engine/scene/Transform.h"

namespace Oradun::Engine {

class Scene;

class SceneObject {
public:
    // Layers 0..31 (a 32-bit mask selects them). [Limit: 0..31]
    static constexpr int kMaxLayer = 31;

    SceneObject(Scene& scene, ObjectHandle handle, std::string name);
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    Scene& GetScene() const { return m_scene; }
    ObjectHandle Handle() const { return m_handle; }
    Transform& GetTransform() { return m_transform; }
    const Transform& GetTransform() const { return m_transform; }

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    int Layer() const { return m_layer; }
    // A layer outside 0..31 is refused (logged, layer kept).
    void SetLayer(int layer);
    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }

    bool ActiveSelf() const { return m_activeSelf; }
    // Active itself and every ancestor active, and not destroyed.
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    // Raises Awake / OnEnable / OnDisable on the components whose state
    // changes, parents before children.
    void SetActive(bool active);
    bool Destroyed() const { return m_destroyed; }
    // Kept when another scene is loaded (a root object; see Scene).
    bool KeepOnLoad() const { return m_keepOnLoad; }

    // Routines and timed calls of this object (and its components) run
    // under this token and stop when the object is destroyed.
    OwnerToken& Owner();

    // Adds a component made from args; it wakes at once when the object is
    // active in hierarchy and first runs Start in the next update pass.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto made = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *made;
        Attach(std::move(made));
        return ref;
    }
    // Takes ownership of a component made elsewhere (the template registry).
    Component& Attach(std::unique_ptr<Component> component);

    // Lookups skip destroyed components.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : m_components)
            if (!c->m_destroyed)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : m_components)
            if (!c->m_destroyed)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Self first, then the children depth first in order; inactive objects
    // only with includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !m_activeInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : m_transform.Children())
            if (T* t = child->Object().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // Self first, then each ancestor up to the root.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const SceneObject* o = this; o; o = o->ParentObject()) {
            if (!includeInactive && !o->m_activeInHierarchy) continue;
            if (T* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

private:
    friend class Component;
    friend class Scene;
    friend class Transform;
    const SceneObject* ParentObject() const {
        return m_transform.Parent() ? &m_transform.Parent()->Object() : nullptr;
    }

    Scene& m_scene;
    ObjectHandle m_handle;
    Transform m_transform{*this};
    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;
    bool m_destroyed = false;
    bool m_keepOnLoad = false;
    // Made by a template and not yet committed: no callbacks, no lookups.
    bool m_building = false;
    std::vector<std::unique_ptr<Component>> m_components;
    std::optional<OwnerToken> m_owner;
};

}  // namespace Oradun::Engine
