/*
 * Hands out scene objects that carry an ObjectInPool component and reuses them: a request resolves
 * a template, scans that template's list for an instance not in use and builds another when there
 * is none. Two maps hold the state, templates cached under the requested name and instance handles
 * listed under the template's own name. The other Instantiate overloads end in the four-argument
 * one, which marks the instance used. The pool must be owned by a shared_ptr before an instance is
 * made, because Create calls shared_from_this.
 */
#include "app/assets/ObjectsPool.h"

#include "app/assets/ObjectInPool.h"
#include "base/QuotePrefix.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

using namespace Oradun::Engine;

namespace Battle {

ObjectsPool::ObjectsPool(Scene& scene, AssetStore& store, Transform* parentForAll)
    : m_scene(scene), m_store(store), m_parentForAll(parentForAll) {}

// The lists hold handles, so an instance destroyed elsewhere resolves to null instead of leaving a
// dangling pointer.
ObjectInPool* ObjectsPool::Resolve(ObjectHandle h) const {
    SceneObject* obj = m_scene.Find(h);
    return obj ? obj->GetComponent<ObjectInPool>() : nullptr;
}

ObjectInPool* ObjectsPool::Create(const ObjectTemplate& tmpl) {
    InstantiateParams params;
    params.parent = m_parentForAll;
    SceneObject* obj = Oradun::Engine::Instantiate(m_scene, tmpl, params);
    ObjectInPool* pooled = obj ? obj->GetComponent<ObjectInPool>() : nullptr;
    if (!pooled) {
        if (obj) m_scene.Destroy(*obj);
        m_scene.Context().Log().LogError("Instantiate: prefab without ObjectInPool - " + tmpl.Name());
        return nullptr;
    }
    pooled->SetPool(Utils::WPtr<ObjectsPool>(shared_from_this()));
    // Written directly: the new instance starts free, and this does not change the used count.
    pooled->m_bUsed = false;
    obj->SetActive(false);
    m_arPool[tmpl.Name()].push_back(obj->Handle());
    return pooled;
}

ObjectInPool* ObjectsPool::Instantiate(const TemplatePtr& tmpl, const Vector3& vPos, const Quaternion& qRol,
                                       bool setTransforms) {
    if (!tmpl) {
        m_scene.Context().Log().LogError("Instantiate: prefab = null");
        return nullptr;
    }
    if (!m_arPool.contains(tmpl->Name())) Create(*tmpl);
    ObjectInPool* found = nullptr;
    if (auto it = m_arPool.find(tmpl->Name()); it != m_arPool.end()) {
        for (ObjectHandle h : it->second) {
            ObjectInPool* p = Resolve(h);
            // Handles of destroyed instances stay in the list and are passed over here.
            if (p && !p->Used()) {
                found = p;
                break;
            }
        }
    }
    // Create appends to the list just scanned, so it runs after the loop; inside it, the growing
    // vector would invalidate the iteration.
    if (!found) found = Create(*tmpl);
    if (!found) return nullptr;
    // The pose goes in before SetUsed, so whatever that call triggers already sees the new
    // position.
    if (setTransforms) found->Object().GetTransform().SetPositionAndRotation(vPos, qRol);
    found->SetUsed(true);
    return found;
}

// No pose is applied, so a recycled instance keeps the one it last had.
ObjectInPool* ObjectsPool::Instantiate(const TemplatePtr& tmpl) {
    return Instantiate(tmpl, Vector3(), Quaternion::Identity(), false);
}

ObjectInPool* ObjectsPool::Instantiate(const TemplatePtr& tmpl, const Transform& where) {
    return Instantiate(tmpl, where.Position(), where.Rotation(), true);
}

ObjectInPool* ObjectsPool::Instantiate(std::string_view strPrefabName, const Transform& where) {
    return Instantiate(strPrefabName, where.Position(), where.Rotation());
}

ObjectInPool* ObjectsPool::Instantiate(std::string_view strPrefabName, const Vector3& vPos,
                                       const Quaternion& qRol) {
    TemplatePtr tmpl = FindPrefab(strPrefabName);
    if (!tmpl) {
        m_scene.Context().Log().LogError("Cant find prefab:" + Oradun::QuotePrefix(strPrefabName));
        return nullptr;
    }
    return Instantiate(tmpl, vPos, qRol, true);
}

// Adds count instances on top of those already listed: with 2 present and a count of 3 the list
// holds 5. Zero or a negative count adds none.
void ObjectsPool::ReservePool(const TemplatePtr& tmpl, int count) {
    if (!tmpl) return;
    for (int i = 0; i < count; ++i) Create(*tmpl);
}

ObjectsPool::TemplatePtr ObjectsPool::FindPrefab(std::string_view strPrefabName) {
    if (auto it = m_arPrefabs.find(strPrefabName); it != m_arPrefabs.end()) return it->second;
    TemplatePtr tmpl = m_store.LoadTemplate(strPrefabName);
    bool pooled = false;
    if (tmpl)
        for (const auto& c : tmpl->Root().components)
            if (c.type && c.type->name == "ObjectInPool") pooled = true;
    // A failed lookup is not cached, so the next request for the same name asks the store again.
    if (!pooled) {
        m_scene.Context().Log().Log("Cant find prefab '" + Oradun::QuotePrefix(strPrefabName) + "'");
        return nullptr;
    }
    m_arPrefabs.emplace(std::string(strPrefabName), tmpl);
    return tmpl;
}

// The pool can be filled again afterwards, but instance pointers handed out earlier must no longer
// be used.
void ObjectsPool::Cleanup() {
    for (auto& [name, list] : m_arPool)
        for (ObjectHandle h : list)
            if (SceneObject* obj = m_scene.Find(h)) m_scene.Destroy(*obj);
    m_arPool.clear();
    m_arPrefabs.clear();
    m_iObjectsUsed = 0;
}

std::vector<ObjectInPool*> ObjectsPool::Pool(std::string_view name) const {
    std::vector<ObjectInPool*> out;
    if (auto it = m_arPool.find(name); it != m_arPool.end())
        for (ObjectHandle h : it->second)
            if (ObjectInPool* p = Resolve(h)) out.push_back(p);
    return out;
}

// fn must not add instances or call Cleanup, since both change the containers being walked.
void ObjectsPool::ForEachInstance(
    const std::function<void(const std::string& name, ObjectInPool*)>& fn) const {
    for (const auto& [name, handles] : m_arPool)
        for (ObjectHandle h : handles) fn(name, Resolve(h));
}

}  // namespace Battle
