#pragma once
// The base of every level object whose state the game server owns: an
// engine component on the object's node, addressed by the server through
// its id and its synchronised fields. A level object class declares its
// fields and one line more:
//
//   class Destroyable : public SceneObjectWrapper {
//   public:
//       int32_t hp = 100;
//       bool isDead = false;
//       SYNCH_PROPERTIES_OF(Destroyable, SceneObjectWrapper, hp, isDead)
//       RC_SCENE_OBJECT(Destroyable)
//   };
//
// RC_SCENE_OBJECT gives the class its type name and its field table; only
// the listed fields can be read or written by name (docs/GAME.md).
#include <cstdint>
#include <string>

#include "client/game/world/SynchFieldTable.h"
#include "engine/scene/Component.h"
#include "model/world/EGameRules.h"
#include "model/world/ISceneObject.h"
#include "model/world/PropertyValue.h"

namespace MMO::Client::Vantor {
class MyItem;
class NetGame;
}  // namespace MMO::Client::Vantor

namespace MMO::Client::Vantor::World {
class Scene;
}

namespace MMO::Client::Vantor::World::Objects {

class UniqueId;

class SceneObjectWrapper : public Oradun::Engine::Component, public MMO::Common::World::ISceneObject {
public:
    using EGameRules = MMO::Common::World::EGameRules;
    using PropertyValue = MMO::Common::PropertyValue;
    using PropertyTable = MMO::Common::PropertyTable;
    using Vec3 = MMO::Common::Vec3;

    // The property that switches the object on and off (a bool).
    static constexpr const char* Prop_Enabled = "$enabled";

    // The object's id; -1 until read from its UniqueId.
    mutable int32_t m_id = -1;
    // True while an update of the first seconds of the level is applied:
    // the initial state, shown without effects.
    bool InReplication = false;
    // Marked static in the level: not Updatable.
    bool m_static = false;

    explicit SceneObjectWrapper(int executionOrder = 0, uint8_t passes = Oradun::Engine::kPassAll)
        : Oradun::Engine::Component(executionOrder, passes) {}

    // ---- ISceneObject (not replaced by level object classes) ----
    std::string Type() const final { return SceneObjectTypeName(); }
    int32_t Id() const final;
    Vec3 Pos() const final;
    Vec3 RotEuler() const final;  // [Units: deg]
    MMO::Common::World::ISceneObject* Parent() const final;
    bool Updatable() const final { return !m_static; }
    bool Enabled() const final;
    // Activates or deactivates the node when that changes its state, then
    // OnEnabledChanged; the same state again does nothing.
    void Enabled(bool value) final;
    void Init(const PropertyTable& properties) override { (void)properties; }
    void OnUpdate() override {}
    bool IsHaveProperty(const std::string& strName) const final;
    // "$enabled" sets Enabled (a bool, else PropertyTypeError); a synchronised
    // field takes a value of its own kind (else PropertyTypeError), then
    // OnPropertyChangedWhithValue and OnPropertyChanged run; any other name
    // gives false and changes nothing.
    bool SetProperty(const std::string& strName, const PropertyValue& val) final;
    // The synchronised field's value; absent for another name.
    PropertyValue GetProperty(const std::string& strName) const final;
    MMO::Common::World::SceneObjectSerializeWrapper ToSerialize() const final;
    // Not on the client: throws std::logic_error.
    void FromSerialize(const MMO::Common::World::SceneObjectSerializeWrapper& wrapper) final;

    // ---- the wrapper's own operations ----
    // The mode the object belongs to: its UniqueId's rulesId (UNDEFINED
    // without one).
    virtual EGameRules RulesType() const;
    virtual void OnObjEnable() {}
    virtual void OnObjDisable() {}
    virtual void OnStart() {}
    virtual void OnSpawnLocalPlayer(MyItem& avatar) { (void)avatar; }
    virtual void HandleEvent(int32_t iEventId, const PropertyTable& param) { (void)iEventId, (void)param; }
    virtual void OnPropertyChangedWhithValue(const std::string& strName, const PropertyValue& val) {
        (void)strName, (void)val;
    }
    virtual void OnPropertyChanged(const std::string& strName) { (void)strName; }
    virtual void OnEnabledChanged() {}
    // The object is destroyed (after it left the registry).
    virtual void OnObjDestroy() {}

    // Authoring: replaces the node's UniqueId components by a new one with
    // a fresh id and takes that id.
    void RebuildId();

    // The class's synchronised fields and short name (RC_SCENE_OBJECT).
    virtual const FieldTable& SynchFields() const;
    virtual const char* SceneObjectTypeName() const { return "SceneObjectWrapper"; }

    // The battle's connection: the one of the level's Scene, else that of
    // the client the level belongs to; null when there is none.
    NetGame* Game() const;

    // The registry holding this object (set by Scene::AddObject); a
    // destroyed object leaves it.
    World::Scene* m_registry = nullptr;

protected:
    // Level object classes use OnStart, OnObjEnable, OnObjDisable and
    // OnObjDestroy.
    void Start() final;
    void OnEnable() final { OnObjEnable(); }
    void OnDisable() final { OnObjDisable(); }
    void OnDestroy() final;

private:
    UniqueId* FindUniqueId() const;
};

}  // namespace MMO::Client::Vantor::World::Objects

// Inside a level object class, after its SYNCH_PROPERTIES list: its short
// type name and its field table.
#define RC_SCENE_OBJECT(Self)                                                               \
    const char* SceneObjectTypeName() const override {                                      \
        return #Self;                                                                       \
    }                                                                                       \
    const ::MMO::Client::Vantor::World::Objects::FieldTable& SynchFields() const override { \
        return ::MMO::Client::Vantor::World::Objects::FieldTable::Of<Self>();               \
    }
