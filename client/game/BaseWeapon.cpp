/*
 * Keeps a weapon's bullet counts, cooldown and reload timing, using database records with the
 * slot's upgrades applied. TryAttack checks these locally and starts the cooldown at once, but
 * leaves the bullet counts to the server's response or to ChangeState. Times are compared on the
 * game clock of the owner's NetGame.
 */
#include "client/game/BaseWeapon.h"

#include "client/game/GameOperations.h"
#include "client/game/Item.h"
#include "client/game/NetGame.h"
#include "database/StaticDb.h"
#include "database/rules/WeaponUpgradesInfo.h"

namespace MMO::Client::Vantor::Weapon {

using MMO::DbProxy::StaticData::WeaponUpgradesInfo;

namespace {
template <class T>
T ValueOr(const Zoz2Od::VariantRef<T>& v, T fallback) {
    return v && !v->IsNull() ? v->Value() : fallback;
}
}  // namespace

BaseWeapon::BaseWeapon(std::shared_ptr<MMO::Common::Inventory::ItemEquipmentSlotInfo> item, Item& owner)
    : m_owner(owner), m_itemInfo(std::move(item)) {
    if (!m_itemInfo) throw std::invalid_argument("BaseWeapon needs its slot's equipment");
    auto& db = MMO::DbProxy::StaticDb::Instance();
    m_record = db.weapon->At(m_itemInfo->m_weaponId);
    if (m_itemInfo->m_upgrades) m_upgrades = *m_itemInfo->m_upgrades;
    const auto params = m_itemInfo->m_params.value_or(MMO::Common::Inventory::ItemEquipmentWeaponParams{});
    // A loaded count of -1 stands for a full magazine, taken from the weapon record; any other
    // value, 0 included, is used as given together with the stored bullets.
    if (params.m_armoredBullets == -1) {
        m_fStartReloadTime = 0.0f;
        m_iCurrBulletsCount = MaxBulletsCount();
    } else {
        m_iCurrBulletsCount = params.m_armoredBullets;
        m_storageBulletsCount = params.m_storageBullets;
    }
    m_recordBullet = db.bullet->At(ValueOr(m_record->bullet_id, 0));
    WeaponUpgradesInfo::ApplyUpgrades(db, m_itemInfo->m_weaponId, m_upgrades.m_upgradeLevel, m_record,
                                      m_recordBullet);
}

float BaseWeapon::Now() const {
    return m_owner.Game().GameTime();
}
int32_t BaseWeapon::MaxBulletsCount() const {
    return ValueOr(m_record->bullets_count, 0);
}
float BaseWeapon::Cooldown() const {
    return ValueOr(m_record->cooldown, 0.0f);
}
float BaseWeapon::ReloadTime() const {
    // The owner's multiplier is read on each call, so changing it also affects a reload under way:
    // 2 s with a multiplier of 0.5 gives 1 s.
    return ValueOr(m_record->reload_time, 0.0f) * m_owner.WeaponReloadMult;
}
int32_t BaseWeapon::Id() const {
    return ValueOr(m_record->id, 0);
}
int32_t BaseWeapon::BulletId() const {
    return ValueOr(m_record->bullet_id, 0);
}
int32_t BaseWeapon::BulletsPerAttack() const {
    return ValueOr(m_record->bullets_per_attack, 0);
}

float BaseWeapon::CooldownProgress() const {
    // Not clamped: after an attack at 10.0 with a cooldown of 0.5, it is 0.5 at 10.25 and 2 at
    // 11.0.
    return (Now() - m_fOldAttackTime) / Cooldown();
}
float BaseWeapon::ReloadProgress() const {
    return (Now() - m_fStartReloadTime) / ReloadTime();
}

bool BaseWeapon::IsCanAttack() const {
    // A maximum of 0 turns the bullet check off; otherwise a full attack's worth is needed, so 2
    // bullets left with 3 per attack refuses.
    if (MaxBulletsCount() > 0 && m_iCurrBulletsCount < BulletsPerAttack()) return false;
    return Now() - m_fOldAttackTime >= Cooldown();
}

bool BaseWeapon::TryAttack(const MMO::Common::Vec3& origin, const MMO::Common::Vec3& vTo, int32_t slotId,
                           bool sendAttackToServer, const std::optional<std::vector<HitInfo>>& hits,
                           int32_t spendingBullets) {
    const float now = Now();
    // The reload stops blocking by elapsed time alone, even if m_state is still RELOAD.
    if (m_state == EWeaponState::RELOAD && now - m_fStartReloadTime < ReloadTime()) return false;
    if (now - m_fOldAttackTime < Cooldown()) return false;
    if (MaxBulletsCount() > 0 && m_iCurrBulletsCount < BulletsPerAttack()) return false;
    if (sendAttackToServer) {
        // The response may arrive after the weapon is gone; the callback holds only a weak handle
        // and then drops it.
        std::weak_ptr<BaseWeapon*> alive = m_alive;
        Operations::TryAttack::SendRequest(
            m_owner.Game(), slotId, origin, vTo, hits, spendingBullets,
            [alive](const std::shared_ptr<MMO::Common::IOperationHandler>& handler,
                    MMO::Common::EOpRet result) {
                if (auto self = alive.lock()) (*self)->TryAttack_Response(handler, result);
            });
    }
    // Starts the cooldown without waiting for the response, so an attack the server refuses still
    // uses it up.
    m_fOldAttackTime = now;
    return true;
}

void BaseWeapon::TryAttack_Response(const std::shared_ptr<MMO::Common::IOperationHandler>& handler,
                                    MMO::Common::EOpRet result) {
    (void)result;
    auto typed = std::dynamic_pointer_cast<Operations::TryAttack::Handler>(handler);
    // The outcome is read from the typed response; on failure both counts stay as they were and no
    // event is raised.
    if (!typed || !typed->Response()->m_bSuccess) return;
    m_iCurrBulletsCount = typed->Response()->m_bulletsCount;
    m_storageBulletsCount = typed->Response()->m_storateBulletsCount;
    onAttackSuccess.Invoke();
}

void BaseWeapon::ChangeState(EWeaponState state, int32_t bullets, int32_t bulletsInStorage) {
    const EWeaponState old = m_state;
    m_state = state;
    if (state == EWeaponState::RELOAD) m_fStartReloadTime = Now();
    m_iCurrBulletsCount = bullets;
    m_storageBulletsCount = bulletsInStorage;
    // Raised after all fields are updated: listeners get the previous state as the argument and
    // read the new one from the weapon.
    onChangeState.Invoke(old);
}

}  // namespace MMO::Client::Vantor::Weapon
