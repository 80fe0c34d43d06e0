#pragma once
// One replicated item of the battle world: what the server said about it
// (type, id, position, state, a property table with its revision) and the
// events that announce changes. Views subscribe; they never write it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "model/events/EquipmentRecords.h"
#include "model/events/EventEnums.h"
#include "model/events/ItemEvents.h"
#include "model/world/PropertyValue.h"
#include "model/world/Vec3.h"

namespace MMO::Common::Events {
class Sv2Cl_AiChangeState;
}

namespace MMO::Client::Vantor {

class NetGame;

class Item {
public:
    using EItemType = MMO::Common::Events::EItemType;
    using EAiType = MMO::Common::Events::EAiType;
    using EItemStates = MMO::Common::Events::EItemStates;
    using Vec3 = MMO::Common::Vec3;
    using PropertyTable = MMO::Common::PropertyTable;
    using PropertyValue = MMO::Common::PropertyValue;

    // Property key whose change sets WeaponReloadMult ([Units: 1/1000]).
    static constexpr const char* kAttackCooldownKey = "attack_cd";

    Item(int32_t id, EItemType type, NetGame& game, EAiType aiType);
    virtual ~Item() = default;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    int32_t Id() const { return m_id; }
    EItemType Type() const { return m_type; }
    EAiType AiType() const { return m_aiType; }
    NetGame& Game() const { return m_game; }
    // The game singleton's link to the item's scene object.
    std::shared_ptr<void> UserData;
    const PropertyTable& Property() const { return m_properties; }

    Oradun::Engine::Event<Item&, const MMO::Common::Events::ItemMoved&> Moved;
    Oradun::Engine::Event<Item&> Teleported;
    Oradun::Engine::Event<Item&, const Vec3&> LookingTo;
    Oradun::Engine::Event<EItemStates, EItemStates> StateChanged;  // new, old
    Oradun::Engine::Event<Item&> SetProperty;                      // a full set arrived
    Oradun::Engine::Event<Item&, bool> VisibilityChanged;
    Oradun::Engine::Event<Item&, const std::string&, const PropertyValue&> PropertyChanged;
    Oradun::Engine::Event<Item&, int32_t, int32_t> AddInteractor;       // interactor id, instance id
    Oradun::Engine::Event<Item&, int32_t> RemoveInteractor;             // instance id
    Oradun::Engine::Event<Item&, int32_t, int32_t> Message2Interactor;  // instance id, message
    Oradun::Engine::Event<Item&> OnDestroy;
    Oradun::Engine::Event<const std::string&> OnShowEmoji;
    Oradun::Engine::Event<const MMO::Common::Events::ItemSynchPos&> onItemSynchPos;
    Oradun::Engine::Event<> onJump;
    Oradun::Engine::Event<> onChangedVehicleStorage;

    bool IsDestroyed = false;
    Vec3 Position;
    float Rotation = 0.0f;  // [Units: deg] heading about the vertical axis
    Vec3 PreviousPosition;
    float PreviousRotation = 0.0f;
    int32_t PropertyRevision = -1;  // of the last full set
    std::string Text;
    float WeaponReloadMult = 1.0f;
    EItemStates State = EItemStates::Idle;

    virtual bool IsMine() const = 0;
    virtual void IsMine(bool value) = 0;
    virtual int32_t Team() const;
    virtual void ChangeWeaponInSlot(const MMO::Common::Events::ItemChangeWeaponInSlot& record) {
        (void)record;
    }
    virtual void ChangeWeaponState(const MMO::Common::Events::ItemWeaponChangeState& record) { (void)record; }
    virtual void OnAiChangeState(const MMO::Common::Events::Sv2Cl_AiChangeState& record) { (void)record; }
    virtual void OnChangedVehicleStorage(
        const std::shared_ptr<MMO::Common::Events::ItemVehicleStorageInitData>& equip);
    virtual bool RequestMove(float dt, const Vec3& position, float roll, uint8_t flags);
    virtual bool RequestLookToPoint(const Vec3& point);
    virtual bool RequestJump();
    virtual void OnChangeState(EItemStates newState, EItemStates oldState);
    virtual void SetText(const std::string& text) { Text = text; }

    void Teleport(const Vec3& position, float rotation);
    // A step without a position changes nothing and raises nothing: there is
    // no place to step to.
    void Move(const MMO::Common::Events::ItemMoved& record);
    void LookTo(const Vec3& point);
    // The full set: replaces the table (own items only with a newer revision).
    void OnSetPropertiesFromSv(PropertyTable table, int32_t revision);
    // The change merge, key by key in the table's order.
    void OnChangePropertiesFromSv(const PropertyTable& table, int32_t revision);
    void Destroy() { OnDestroy.Invoke(*this); }

    std::string Name() const;
    int32_t Xp() const;
    bool IsAiUser() const;
    bool IsServerAiUser() const;

    // The integer under key; absent when missing or of another kind.
    std::optional<int32_t> IntProperty(const std::string& key) const;
    static std::optional<int32_t> AsInt(const PropertyValue& value);

private:
    NetGame& m_game;
    int32_t m_id;
    EItemType m_type;
    EAiType m_aiType;
    PropertyTable m_properties;
};

}  // namespace MMO::Client::Vantor
