#pragma once
// Short display texts of a weapon's parameters for the hangar: a name, the
// value at an upgrade level, and what an upgrade row adds. Texts only; the
// rows are not changed. Numbers go through NumberFormat, so the decimal
// separator follows the current locale.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "database/Data.h"

namespace MMO::Common {

enum class EWeaponParamType : int32_t {
    POWER = 0,
    FIRE_RATE = 1,
    RELOAD_TIME = 2,
    RANGE = 3,
    CAPACITY = 4,
    DAMAGE_TYPE = 5,
    DURATION = 6,
    _COUNT = 7,
};

class WeaponRoleParams {
public:
    using weapon = DbProxy::StaticData::weapon;
    using bullet = DbProxy::StaticData::bullet;
    using weapon_upgrade = DbProxy::StaticData::weapon_upgrade;
    using Data = DbProxy::StaticData::Data;

    // One parameter kind. upgradeRec may be absent in the value text (it adds
    // nothing); the upgrade text of an absent row is empty.
    class BaseParamInfo {
    public:
        explicit BaseParamInfo(std::string name) : m_name(std::move(name)) {}
        virtual ~BaseParamInfo() = default;
        virtual std::string CalcValueString(const weapon& weaponRec, const bullet& bulletRec,
                                            const weapon_upgrade* upgradeRec) const;
        virtual std::string GetUpgradeAddString(const weapon& weaponRec, const bullet& bulletRec,
                                                const weapon_upgrade* upgradeRec) const;

        std::string m_name;
    };

    class BaseParamInfo_Power : public BaseParamInfo {
    public:
        using BaseParamInfo::BaseParamInfo;
        std::string CalcValueString(const weapon& w, const bullet& b, const weapon_upgrade* u) const override;
        std::string GetUpgradeAddString(const weapon& w, const bullet& b,
                                        const weapon_upgrade* u) const override;
    };
    class BaseParamInfo_FireRate : public BaseParamInfo {
    public:
        using BaseParamInfo::BaseParamInfo;
        std::string CalcValueString(const weapon& w, const bullet& b, const weapon_upgrade* u) const override;
    };
    class BaseParamInfo_ReloadTime : public BaseParamInfo {
    public:
        using BaseParamInfo::BaseParamInfo;
        std::string CalcValueString(const weapon& w, const bullet& b, const weapon_upgrade* u) const override;
    };
    class BaseParamInfo_Range : public BaseParamInfo {
    public:
        using BaseParamInfo::BaseParamInfo;
        std::string CalcValueString(const weapon& w, const bullet& b, const weapon_upgrade* u) const override;
    };
    class BaseParamInfo_Capacity : public BaseParamInfo {
    public:
        using BaseParamInfo::BaseParamInfo;
        std::string CalcValueString(const weapon& w, const bullet& b, const weapon_upgrade* u) const override;
    };
    class BaseParamInfo_DamageType : public BaseParamInfo {
    public:
        // db: the container whose damage_type names are shown; null for the
        // live one.
        BaseParamInfo_DamageType(std::string name, const Data* db)
            : BaseParamInfo(std::move(name)), m_db(db) {}
        std::string CalcValueString(const weapon& w, const bullet& b, const weapon_upgrade* u) const override;

    private:
        const Data* m_db;
    };
    class BaseParamInfo_Duration : public BaseParamInfo {
    public:
        using BaseParamInfo::BaseParamInfo;
        std::string CalcValueString(const weapon& w, const bullet& b, const weapon_upgrade* u) const override;
        std::string GetUpgradeAddString(const weapon& w, const bullet& b,
                                        const weapon_upgrade* u) const override;
    };

    // The seven kinds over the live container.
    WeaponRoleParams();
    // The seven kinds over a given container (upgrade rows, damage type names).
    explicit WeaponRoleParams(const Data& db);

    // Display name of a kind. A type outside 0..6 throws std::out_of_range.
    const std::string& GetParamName(EWeaponParamType type) const;
    // Value text at an upgrade level (the level's weapon_upgrade row: a zero
    // row for 0, none above the maximum).
    std::string GetValueString(EWeaponParamType type, const weapon& weaponRec, const bullet& bulletRec,
                               int32_t upgradeLevel) const;
    // What an upgrade row brings; empty for every kind but POWER and DURATION.
    std::string GetUpgradeAddString(EWeaponParamType type, const weapon& weaponRec, const bullet& bulletRec,
                                    const weapon_upgrade& upgradeRec) const;

    std::array<std::unique_ptr<BaseParamInfo>, 7> m_params;

private:
    explicit WeaponRoleParams(const Data* db);
    const BaseParamInfo& Entry(EWeaponParamType type) const;
    const Data* m_db;
};

}  // namespace MMO::Common
