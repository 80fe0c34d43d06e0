/*
 * Keeps a registry of the level's objects by id and applies the server's scene messages to them.
 * Start fills the registry from the object tree, prunes the objects of other game modes and only
 * then makes this the connection's active scene; OnDestroy undoes that. Replication and object
 * events find their target by id, while interactor messages go to avatars and use a separate table
 * of instances. The registry holds raw pointers, so an object must be taken out before it dies.
 * The same tree also feeds the level export.
 */
#include "client/game/world/Scene.h"

#include <stdexcept>

#include "base/QuotePrefix.h"
#include "client/game/Item.h"
#include "client/game/MyItem.h"
#include "client/game/NetGame.h"
#include "client/game/world/CompoundReplication.h"
#include "client/game/world/SceneObjectWrapper.h"
#include "client/game/world/rules/SceneRules.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "model/events/SceneEvents.h"
#include "model/world/SceneExport.h"
#include "model/world/SceneXmlWriter.h"

namespace MMO::Client::Vantor::World {

namespace W = MMO::Common::World;
using Objects::SceneObjectWrapper;
using Oradun::Engine::SceneObject;
using Oradun::Engine::Transform;

namespace {

// Each child, then that child's descendants, in child order.
template <class F>
void WalkDescendants(const Transform& t, F&& visit) {
    // The starting node itself is not visited; a caller that needs it handles it separately, as
    // ToSerialize does.
    for (Transform* child : t.Children()) {
        visit(child->Object());
        WalkDescendants(*child, visit);
    }
}

}  // namespace

NetGame* Scene::Game() const {
    // An explicitly set connection wins. Otherwise it is looked up again on each call, so callers
    // must expect null.
    return m_game ? m_game : NetGame::Of(GetScene().Context());
}

std::string Scene::Name() const {
    const std::string& loaded = GetScene().ActiveSceneName();
    return loaded.empty() ? Object().Name() : loaded;
}

W::ISceneRules* Scene::Rules() const {
    return RulesImpl();
}

Rules::SceneRules* Scene::RulesImpl() const {
    const NetGame* game = Game();
    if (!game) return nullptr;
    // The game mode's numeric value is the slot in m_rules: mode 2 reads slot 2. A value past the
    // last slot gives null, as does a slot that Start has cleared.
    const auto index = static_cast<std::size_t>(game->GameRules());
    return index < m_rules.size() ? m_rules[index] : nullptr;
}

bool Scene::Load(const std::string&, EGameRules) {
    throw std::logic_error("Scene::Load: not implemented on the client");
}

void Scene::FromSerialize(const W::SceneSerializeWrapper&, EGameRules) {
    throw std::logic_error("Scene::FromSerialize: not implemented on the client");
}

void Scene::Start() {
    // ReplicateObject measures its start-up window from this moment.
    m_fSceneStartTime = GetScene().Context().Clock().TimeDouble();
    WalkDescendants(GetTransform(), [this](SceneObject& node) {
        if (auto* w = node.GetComponent<SceneObjectWrapper>()) AddObject(*w);
    });
    NetGame* game = Game();
    if (!game) {
        GetScene().Context().Log().LogError("Scene: no game-server connection; the level stays unpruned");
        return;
    }
    for (auto& rules : m_rules) {
        if (!rules || rules->RulesType() == game->GameRules()) continue;
        // The mode's own objects hang below its rules object: they leave
        // the registry with it, so no later message reaches a destroyed one.
        SceneObject& node = rules->Object();
        // The walk below may meet the same wrapper again; RemoveObject then finds it no longer
        // registered and does nothing.
        RemoveObject(*rules);
        for (auto* w : node.GetComponents<SceneObjectWrapper>()) RemoveObject(*w);
        WalkDescendants(node.GetTransform(), [this](SceneObject& o) {
            for (auto* w : o.GetComponents<SceneObjectWrapper>()) RemoveObject(*w);
        });
        // The slot is cleared, not erased, because RulesImpl indexes by mode and erasing would
        // shift the others.
        rules = nullptr;
        GetScene().Destroy(node);
    }
    // Done last, so that messages reach the scene only once the registry is filled and pruned.
    game->SetActiveScene(this);
}

void Scene::OnDestroy() {
    // Objects may still exist after the scene is gone, and their back pointer would then dangle.
    for (auto& [id, obj] : m_arObjects) obj->m_registry = nullptr;
    m_arObjects.Clear();
    // Another scene may already have registered itself; its registration must not be wiped.
    if (NetGame* game = Game(); game && game->Scene() == this) game->SetActiveScene(nullptr);
}

void Scene::AddObject(SceneObjectWrapper& obj) {
    const int32_t id = obj.Id();
    // Id -1 cannot name an object, since OnReplicationEvent takes it as the mark of a compound
    // message.
    if (id == -1) return;
    // The last object added under an id wins. The displaced one loses its back pointer, while
    // adding the same object twice changes nothing.
    if (SceneObjectWrapper** old = m_arObjects.Find(id); old && *old != &obj) (*old)->m_registry = nullptr;
    m_arObjects.Set(id, &obj);
    obj.m_registry = this;
}

void Scene::RemoveObject(SceneObjectWrapper& obj) {
    // The pointer is compared as well as the id. If A and B both have id 7 and B was added last,
    // removing A must leave B registered.
    if (SceneObjectWrapper** held = m_arObjects.Find(obj.Id()); held && *held == &obj) {
        m_arObjects.Remove(obj.Id());
        obj.m_registry = nullptr;
    }
}

SceneObjectWrapper* Scene::FindObject(int32_t id) const {
    SceneObjectWrapper* const* obj = m_arObjects.Find(id);
    return obj ? *obj : nullptr;
}

void Scene::OnReplicationEvent(const MMO::Common::Events::SceneObjectReplication& data) {
    if (data.m_id != -1) {
        ReplicateObject(data.m_id, data.m_properties.ToHashtable());
        return;
    }
    // Everything is decoded before any object is touched. Names read in the order "12.hp",
    // "7.open", "12.armor" give two entries: object 12 with hp and armor, then object 7 with open.
    auto decoded = DecodeCompound(data.m_compaund);
    if (const std::string* error = std::get_if<std::string>(&decoded)) {
        if (NetGame* game = Game())
            game->LogPeerError("Malformed scene replication",
                               "Malformed compound scene replication: " + *error);
        return;
    }
    for (const auto& entry : std::get<std::vector<CompoundEntry>>(decoded))
        ReplicateObject(entry.id, entry.properties);
}

void Scene::ReplicateObject(int32_t iId, const MMO::Common::PropertyTable& props) {
    // An unknown id is dropped: the "Cant find object with id=" line belongs
    // to the level editor, which the client does not have.
    SceneObjectWrapper* obj = FindObject(iId);
    if (!obj) return;
    const double now = GetScene().Context().Clock().TimeDouble();
    // Values arriving less than kReplicationWindow after Start are marked, which lets SetProperty
    // tell them from later changes.
    if (now - m_fSceneStartTime < kReplicationWindow) obj->InReplication = true;
    struct Reset {
        SceneObjectWrapper* o;
        ~Reset() { o->InReplication = false; }
    } reset{obj};
    for (const auto& [key, value] : props) {
        obj->SetProperty(key, value);
        // A property may have switched the object off or destroyed it.
        if (FindObject(iId) != obj) return;
    }
}

void Scene::OnSceneObjectEvent(const MMO::Common::Events::SceneObjectEvent& data) {
    if (SceneObjectWrapper* obj = FindObject(data.m_id))
        obj->HandleEvent(data.m_eventId, data.m_params.ToHashtable());
}

void Scene::OnCreateInteractor(const MMO::Common::Events::CreateInteractor& data) {
    NetGame* game = Game();
    if (!game || !data.m_objects) return;
    for (int32_t itemId : *data.m_objects) {
        // Checked on each pass, so one instance goes to one avatar, the first in the list that is
        // cached. For {5, 9} with only 9 cached, 9 gets it; with both cached, 5 does and the next
        // pass returns. A repeated create for a known instance is ignored too.
        if (m_arInteractor2Item.count(data.m_instanceId)) return;
        auto avatar = game->TryGetItem(MMO::Common::Events::EItemType::Avatar, itemId);
        if (!avatar) continue;
        if (m_arInteractor2Item.size() >= kMaxInteractors) {
            // Destroying an interactor keeps its entry, so entries of dead avatars pile up. They
            // are swept only when the table is full, and the new interactor is refused only if
            // that frees no room.
            std::erase_if(m_arInteractor2Item, [](const auto& e) { return e.second.expired(); });
            if (m_arInteractor2Item.size() >= kMaxInteractors) {
                game->LogPeerError(
                    "Too many interactors",
                    "Interactor table full; interactor " + std::to_string(data.m_instanceId) + " ignored");
                return;
            }
        }
        // The table does not keep the avatar alive. The entry is made before the event is raised,
        // so listeners already find the instance registered.
        m_arInteractor2Item.emplace(data.m_instanceId, avatar);
        avatar->AddInteractor.Invoke(*avatar, data.m_interactorId, data.m_instanceId);
    }
}

void Scene::OnOnInteractorSynch(const MMO::Common::Events::Sv2Cl_InteractorSynch& data) {
    NetGame* game = Game();
    if (!game) return;
    auto avatar = game->TryGetItem(MMO::Common::Events::EItemType::Avatar, data.item);
    // The table only confirms that the instance is known; the receiver is the avatar named in the
    // message.
    if (!avatar || !m_arInteractor2Item.count(data.interactorInstId)) return;
    avatar->Message2Interactor.Invoke(*avatar, data.interactorInstId, data.message);
}

void Scene::OnDestroyInteractor(const MMO::Common::Events::DestroyInteractor& data) {
    auto it = m_arInteractor2Item.find(data.m_instanceId);
    if (it == m_arInteractor2Item.end()) return;
    // The entry stays: a later destroy of the same instance reaches the avatar again.
    if (auto avatar = it->second.lock()) avatar->RemoveInteractor.Invoke(*avatar, data.m_instanceId);
}

void Scene::OnSpawnLocalPlayer(MyItem& avatar) {
    // A handler may destroy objects (they leave the registry): walk a copy
    // and skip those gone.
    std::vector<std::pair<int32_t, SceneObjectWrapper*>> objects(m_arObjects.begin(), m_arObjects.end());
    // Objects registered during this walk are not in the copy and are not called.
    for (const auto& [id, obj] : objects)
        if (FindObject(id) == obj) obj->OnSpawnLocalPlayer(avatar);
}

std::optional<W::SceneSerializeWrapper> Scene::ToSerialize() {
    std::vector<SceneObjectWrapper*> collected;
    auto collect = [&collected](SceneObject& node) {
        for (auto* w : node.GetComponents<SceneObjectWrapper>()) collected.push_back(w);
    };
    std::vector<const W::ISceneObject*> rules;
    for (const auto* r : m_rules) rules.push_back(r);
    if (rules.empty()) {
        // The editor's "Cant find rules object!" line: there is no editor.
        return W::SceneExport::Build(Name(), {}, {});
    }
    // The root is collected on its own because the walk below leaves it out.
    collect(Object());
    WalkDescendants(GetTransform(), collect);
    // Must precede Build, so that the export carries the rebuilt ids.
    for (auto* w : collected) w->RebuildId();
    std::vector<const W::ISceneObject*> objects(collected.begin(), collected.end());
    return W::SceneExport::Build(Name(), rules, objects);
}

bool Scene::Save(const std::string& strFileName) {
    const auto record = ToSerialize();
    if (!record) return false;
    return W::SceneXmlWriter::Save(*record, strFileName);
}

}  // namespace MMO::Client::Vantor::World
