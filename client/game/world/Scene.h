#pragma once
// The registry of a battle level's objects: a component on the level's
// root. At its start it registers every level object under its id, removes
// the rules objects of the other modes with everything below them, and
// becomes the active scene of the battle's connection; then it applies the
// server's replications and events to the objects by id, keeps the
// interactors created on avatars, tells every object when the local player
// spawns and writes the level export.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/OrderedMap.h"
#include "engine/scene/Component.h"
#include "model/world/IScene.h"
#include "model/world/PropertyValue.h"

namespace MMO::Common::Events {
class SceneObjectReplication;
class SceneObjectEvent;
class CreateInteractor;
class DestroyInteractor;
class Sv2Cl_InteractorSynch;
}  // namespace MMO::Common::Events

namespace MMO::Client::Vantor {
class Item;
class MyItem;
class NetGame;
}  // namespace MMO::Client::Vantor

namespace MMO::Client::Vantor::World {

namespace Objects {
class SceneObjectWrapper;
}
namespace Rules {
class SceneRules;
}

class Scene : public Oradun::Engine::Component, public MMO::Common::World::IScene {
public:
    using EGameRules = MMO::Common::World::EGameRules;

    // [Units: s] of engine game time after the start in which updates are
    // the objects' initial state.
    static constexpr double kReplicationWindow = 5.0;
    // Interactor entries kept at most; entries whose avatar is gone make
    // room first.
    static constexpr std::size_t kMaxInteractors = 4096;

    Scene() : Oradun::Engine::Component(0, Oradun::Engine::kPassNone) {}

    // Set in the level: the rules object of each mode at the index of its
    // EGameRules value; an entry may be empty. Pruned entries become empty.
    std::vector<Rules::SceneRules*> m_rules;
    // The registered level objects by id, in registration order.
    Oradun::Vorb::OrderedMap<int32_t, Objects::SceneObjectWrapper*> m_arObjects;
    // Interactor instance id to the avatar it was created on.
    std::map<int32_t, std::weak_ptr<Item>> m_arInteractor2Item;
    // [Units: s] engine game time of the start.
    double m_fSceneStartTime = 0.0;

    // The connection the scene serves: the one given, else that of the
    // client the level belongs to (not whichever client is current); null
    // when there is none.
    void SetGame(NetGame* game) { m_game = game; }
    // The connection game is ending: a level named to it forgets it (its
    // objects then reach the client's current connection, if any).
    void ForgetGame(const NetGame& game) {
        if (m_game == &game) m_game = nullptr;
    }
    NetGame* Game() const;

    // ---- IScene ----
    // The loaded level's name (the engine scene's, else the root node's).
    std::string Name() const override;
    // The client keeps no array of objects: empty.
    std::vector<MMO::Common::World::ISceneObject*> Objects() const override { return {}; }
    MMO::Common::World::ISceneRules* Rules() const override;
    // Not on the client: throw std::logic_error.
    bool Load(const std::string& strFileName, EGameRules rules) override;
    void FromSerialize(const MMO::Common::World::SceneSerializeWrapper& wrapper, EGameRules rules) override;
    void Update() override {}
    // The level export; none (and "Cant find rules object!" logged) without
    // rules slots. Renumbers every object of the level.
    std::optional<MMO::Common::World::SceneSerializeWrapper> ToSerialize() override;
    // Writes the export as XML (replacing the file); false without rules
    // slots. Write errors throw.
    bool Save(const std::string& strFileName);

    // The rules object of the connection's mode; null when the mode has no
    // slot or its slot is empty.
    Rules::SceneRules* RulesImpl() const;

    // ---- from the connection (codes 11, 12, 13, 42, 14) ----
    // An object's wrong value kind throws (Objects::PropertyTypeError): the
    // rest of that message is not applied. A malformed compound is dropped
    // whole and logged.
    void OnReplicationEvent(const MMO::Common::Events::SceneObjectReplication& data);
    void OnSceneObjectEvent(const MMO::Common::Events::SceneObjectEvent& data);
    void OnCreateInteractor(const MMO::Common::Events::CreateInteractor& data);
    void OnOnInteractorSynch(const MMO::Common::Events::Sv2Cl_InteractorSynch& data);
    void OnDestroyInteractor(const MMO::Common::Events::DestroyInteractor& data);
    // Every registered object, in registry order.
    void OnSpawnLocalPlayer(MyItem& avatar);

    // Registers obj under its id (skipped for -1; an id present is taken over).
    void AddObject(Objects::SceneObjectWrapper& obj);
    // Drops obj from the registry when it is the one under its id.
    void RemoveObject(Objects::SceneObjectWrapper& obj);
    Objects::SceneObjectWrapper* FindObject(int32_t id) const;
    void ReplicateObject(int32_t iId, const MMO::Common::PropertyTable& props);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    NetGame* m_game = nullptr;
};

}  // namespace MMO::Client::Vantor::World
