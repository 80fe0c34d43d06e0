#pragma once
// The client's model of one weapon in one inventory slot: its records with
// the item's upgrades applied, its bullet counts, the state the server
// reports and the gate that decides whether an attack may be tried now. The
// server stays the authority over counts and states.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "database/ContentRows.h"
#include "engine/core/Event.h"
#include "model/events/EventEnums.h"
#include "model/inventory/ItemEquipmentSlotInfo.h"
#include "model/operations/EOpRet.h"
#include "model/operations/catalog/GameServerOperations.h"
#include "model/world/Vec3.h"

namespace MMO::Common {
class IOperationHandler;
}

namespace MMO::Client::Vantor {
class Item;
}

namespace MMO::Client::Vantor::Weapon {

class BaseWeapon {
public:
    using EWeaponState = MMO::Common::Events::EWeaponState;
    using HitInfo = MMO::Common::Operations::TryAttack::HitInfo;

    // Reads the weapon and bullet rows of the live database (a missing id
    // throws the table's missing-key error) and applies the item's upgrade
    // level to copies; the shared rows stay untouched. owner outlives this.
    BaseWeapon(std::shared_ptr<MMO::Common::Inventory::ItemEquipmentSlotInfo> item, Item& owner);
    virtual ~BaseWeapon() = default;

    Oradun::Engine::Event<> onAttackSuccess;
    Oradun::Engine::Event<EWeaponState> onChangeState;  // the previous state

    // Clip size; 0 or less: the clip is not limited.
    int32_t MaxBulletsCount() const;
    int32_t CurrBulletsCount() const { return m_iCurrBulletsCount; }
    int32_t StorageBulletsCount() const { return m_storageBulletsCount; }
    float Cooldown() const;    // [Units: s] between attacks
    float ReloadTime() const;  // [Units: s] the record's, times the owner's WeaponReloadMult
    int32_t Id() const;
    int32_t BulletId() const;
    const std::shared_ptr<const MMO::DbProxy::StaticData::weapon>& Record() const { return m_record; }
    const std::shared_ptr<const MMO::DbProxy::StaticData::bullet>& RecordBullet() const {
        return m_recordBullet;
    }
    const std::shared_ptr<MMO::Common::Inventory::ItemEquipmentSlotInfo>& ItemInfo() const {
        return m_itemInfo;
    }
    const MMO::Common::Inventory::ItemEquipmentSlotUpgrades& Upgrades() const { return m_upgrades; }
    Item& Owner() const { return m_owner; }
    EWeaponState State() const { return m_state; }

    // Not clamped: both pass 1 once the time has run out.
    float CooldownProgress() const;
    float ReloadProgress() const;
    // The clip holds enough and the cooldown has run out; the state is not read.
    bool IsCanAttack() const;

    // The client's gate, then (when sendAttackToServer) the TryAttack request
    // through the owner's connection; starts the cooldown.
    virtual bool TryAttack(const MMO::Common::Vec3& origin, const MMO::Common::Vec3& vTo, int32_t slotId,
                           bool sendAttackToServer, const std::optional<std::vector<HitInfo>>& hits,
                           int32_t spendingBullets);
    // The server's weapon-state event.
    void ChangeState(EWeaponState state, int32_t bullets, int32_t bulletsInStorage);
    void TryAttack_Response(const std::shared_ptr<MMO::Common::IOperationHandler>& handler,
                            MMO::Common::EOpRet result);

private:
    float Now() const;
    int32_t BulletsPerAttack() const;

    std::shared_ptr<const MMO::DbProxy::StaticData::weapon> m_record;
    std::shared_ptr<const MMO::DbProxy::StaticData::bullet> m_recordBullet;
    float m_fOldAttackTime = -100.0f;  // so that no first attack waits for a cooldown
    float m_fStartReloadTime = 0.0f;
    int32_t m_iCurrBulletsCount = 0;
    int32_t m_storageBulletsCount = 0;
    EWeaponState m_state = EWeaponState::IDLE;
    Item& m_owner;
    MMO::Common::Inventory::ItemEquipmentSlotUpgrades m_upgrades;
    std::shared_ptr<MMO::Common::Inventory::ItemEquipmentSlotInfo> m_itemInfo;
    // Ends the attack callbacks with the weapon.
    std::shared_ptr<BaseWeapon*> m_alive = std::make_shared<BaseWeapon*>(this);
};

}  // namespace MMO::Client::Vantor::Weapon
