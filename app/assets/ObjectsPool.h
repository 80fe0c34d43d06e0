#pragma once
// Recycled instances of ObjectInPool templates, one list per template name:
// a linear scan for a free instance, one more instance per miss, never
// shrinking; release deactivates instead of destroying.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/scene/ObjectHandle.h"
#include "engine/scene/ObjectTemplate.h"

namespace Oradun::Engine {
class AssetStore;
class Scene;
class Transform;
}  // namespace Oradun::Engine

namespace Battle {

class ObjectInPool;

class ObjectsPool : public std::enable_shared_from_this<ObjectsPool> {
public:
    using TemplatePtr = std::shared_ptr<const Oradun::Engine::ObjectTemplate>;

    ObjectsPool(Oradun::Engine::Scene& scene, Oradun::Engine::AssetStore& store,
                Oradun::Engine::Transform* parentForAll = nullptr);

    ObjectInPool* Instantiate(const TemplatePtr& tmpl, const Oradun::Engine::Vector3& vPos,
                              const Oradun::Engine::Quaternion& qRol, bool setTransforms);
    ObjectInPool* Instantiate(const TemplatePtr& tmpl);
    ObjectInPool* Instantiate(const TemplatePtr& tmpl, const Oradun::Engine::Transform& where);
    ObjectInPool* Instantiate(std::string_view strPrefabName, const Oradun::Engine::Transform& where);
    ObjectInPool* Instantiate(std::string_view strPrefabName, const Oradun::Engine::Vector3& vPos,
                              const Oradun::Engine::Quaternion& qRol);
    void ReservePool(const TemplatePtr& tmpl, int count);
    TemplatePtr FindPrefab(std::string_view strPrefabName);
    void Cleanup();

    Oradun::Engine::Transform* ParentObj() const { return m_parentForAll; }
    int ObjectsUsed() const { return m_iObjectsUsed; }
    // Live instances of a template name, in creation order.
    std::vector<ObjectInPool*> Pool(std::string_view name) const;
    // Every instance made, by template name in creation order; null for one
    // that was destroyed (with its scene, by a caller).
    void ForEachInstance(const std::function<void(const std::string& name, ObjectInPool*)>& fn) const;
    void OnUsed() { ++m_iObjectsUsed; }
    void OnNotUsed() { --m_iObjectsUsed; }

private:
    ObjectInPool* Create(const Oradun::Engine::ObjectTemplate& tmpl);
    ObjectInPool* Resolve(Oradun::Engine::ObjectHandle h) const;

    Oradun::Engine::Scene& m_scene;
    Oradun::Engine::AssetStore& m_store;
    Oradun::Engine::Transform* m_parentForAll;
    std::map<std::string, TemplatePtr, std::less<>> m_arPrefabs;
    std::map<std::string, std::vector<Oradun::Engine::ObjectHandle>, std::less<>> m_arPool;
    int m_iObjectsUsed = 0;
};

}  // namespace Battle
