#pragma once
// A data description of an object tree: per object its name, tag, layer,
// active flag, local pose, components (by registered type name, with field
// values) and children. Parsed from JSON once, checked completely, then
// instantiated any number of times:
//   {"name": "Shot", "singleInstance": false, "keepOnLoad": false,
//    "tag": "Untagged", "layer": 8, "active": true,
//    "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//    "components": [{"type": "AutoRemove", "enabled": true, "fields": {"m_time": 2.5}}],
//    "children": [{"name": "Trail"}]}
// Only "name" is required; "singleInstance" and "keepOnLoad" only on the
// root. Rotation is Euler degrees (docs/ENGINE.md). Anything else (unknown
// key, type or field, wrong value type, JSON cut short) is refused with a
// TemplateError naming the place.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/scene/ComponentRegistry.h"

namespace Oradun::Engine {

class Scene;
class SceneObject;
class Transform;

// A refused template. place: a JSON pointer ("/children/0/components/1") or
// "byte N" (1-based, where reading stopped) for text that is not JSON or
// is cut short; what(): source, place and reason.
class TemplateError : public std::runtime_error {
public:
    TemplateError(const std::string& source, std::string place, const std::string& reason)
        : std::runtime_error(source + ": " + place + ": " + reason), m_place(std::move(place)) {}
    const std::string& Place() const { return m_place; }

private:
    std::string m_place;
};

struct ComponentTemplate {
    const ComponentType* type = nullptr;
    bool enabled = true;
    std::vector<std::pair<const FieldInfo*, FieldValue>> fields;
};

struct ObjectTemplateNode {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vector3 position;
    Quaternion rotation = Quaternion::Identity();
    Vector3 scale = Vector3::One();
    std::vector<ComponentTemplate> components;
    std::vector<ObjectTemplateNode> children;
};

class ObjectTemplate {
public:
    // Deepest nesting of children. [Limit: levels]
    static constexpr int kMaxDepth = 64;
    // Most objects in one template. [Limit: objects]
    static constexpr size_t kMaxObjects = 10'000;

    // Throws TemplateError. The registry must outlive the template (its
    // entries are referenced, not copied).
    static ObjectTemplate Parse(std::string_view json, const ComponentRegistry& types,
                                std::string source = "template");

    const ObjectTemplateNode& Root() const { return m_root; }
    const std::string& Name() const { return m_root.name; }
    size_t ObjectCount() const { return m_objects; }
    // A second live instance destroys itself (is never made).
    bool SingleInstance() const { return m_singleInstance; }
    // Instances are kept across scene loads.
    bool KeepOnLoad() const { return m_keepOnLoad; }

private:
    ObjectTemplateNode m_root;
    size_t m_objects = 0;
    bool m_singleInstance = false;
    bool m_keepOnLoad = false;
};

struct InstantiateParams {
    // World position and rotation of the new root; unset: the template's
    // own pose relative to the parent.
    std::optional<Vector3> position;
    std::optional<Quaternion> rotation;
    // Null: a root object.
    Transform* parent = nullptr;
    // The instance's name; empty: the template's root name.
    std::string name;
};

// The new tree's root, awake (Awake/OnEnable run, Start in the next pass).
// Null, with nothing made, when the parent is destroyed or of another scene,
// when the template is single-instance and a live instance exists (logged),
// or when a component's constructor throws (logged; the partial tree is
// discarded without callbacks).
SceneObject* Instantiate(Scene& scene, const ObjectTemplate& tmpl, const InstantiateParams& params = {});

}  // namespace Oradun::Engine
