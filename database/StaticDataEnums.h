/*
 * Gives the content tables' numeric codes as scoped enums, so a code converts to or from its
 * 32-bit integer only by an explicit cast. Every enumerator has its number written out, so
 * reordering lines changes no code, while editing a number changes what existing values mean.
 */
#pragma once
// Codes of the content tables: ids of the name tables, slot types, hit zones.
#include <cstdint>

namespace MMO::DbProxy::StaticData {

// Both names equal 1, so they compare equal and cannot be separate cases of one switch.
enum class EConst : int32_t { DEFAULT_WEAPON_ID = 1, DEFAULT_VEHICLE_ID = 1 };

enum class EBulletType : int32_t { SIMPLE = 1, MINE = 2, RAY = 3 };

enum class EBulletTrajectory : int32_t {
    LINE = 0,
    HOMING_MISSILES = 1,
    NUKE_MISSLE = 2,
    MORTA = 3,
    GRENATE = 4,
    MLRS = 5
};

enum class EDamageType : int32_t { KINETIC = 1, THERMAL = 2, EXPLOSION = 3, ENERGY = 4, DIRECT = 5 };

enum class EWeaponType : int32_t { SIMPLE = 1, VULCAN = 2, GUIDED = 3, PASSIVE = 4 };

// 7 is a gap no slot uses, so COUNT is 9.
enum class EWeaponSlotType : int32_t {
    AUTO = 0,
    PISTOL = 1,
    MELEE = 2,
    GRENADE = 3,
    ARMOR_HEAD = 4,
    ARMOR_BODY = 5,
    MODULE = 6,
    _RESERVED = 7,
    UP_MIDLE = 8,
    COUNT = 9,
};

enum class EWeaponUpgradeType : int32_t { ADD_INTERACTOR_POWER = 1, ADD_INTERACTOR_LIFE_TIME = 2 };

enum class EInteractorTypes : int32_t {
    APPLY_DAMAGE = 1,
    SHIELD = 2,
    SPEED = 3,
    ADD_HP = 4,
    REVIVE_OBJ = 5,
    DAMAGE_MULT = 6,
    MASS_HEAL = 7,
    BURNING = 8,
    ROOT = 9,
    JUMP = 10,
    MODULE_REPAIR = 11,
    MULT_RELOAD_TIME = 12,
    ADD_MAX_HP = 13,
    ADD_BODY_ARMOR = 14,
    ADD_HEAD_ARMOR = 15,
    AIR_DROP = 16,
    PLACE_TURRET = 17,
};

enum class ECustomeItemTypeId : int32_t { HAT = 1, WEAPON_SKIN = 2 };

// Counts from 0, so a zeroed grade reads as COMMON; EDamageType and EWeaponType start at 1 and
// give zero no name.
enum class EItemGrade : int32_t { COMMON = 0, RARE = 1, EPIC = 2 };

enum class EClanBoosterType : int32_t { MULT_MAX_HP = 1, MULT_SPEED = 2, MULT_DAMAGE = 3 };

enum class EClanRequestType : int32_t { JOIN_TO_CLAN = 1 };

enum class EAccountEvents : int32_t { FB_LIKE = 1, TW_LIKE = 2, REWARDED_VIDEO = 3, DAILY_BOX_OPEN = 4 };

// The seven robot slots of an account, one storage column each.
enum class EAccountSlotType : int32_t {
    VEHICLE_SLOT_1 = 0,
    VEHICLE_SLOT_2 = 1,
    VEHICLE_SLOT_3 = 2,
    VEHICLE_SLOT_4 = 3,
    VEHICLE_SLOT_5 = 4,
    VEHICLE_SLOT_6 = 5,
    VEHICLE_SLOT_7 = 6,
    // One past the last slot: slot n has code n - 1, so VEHICLE_SLOT_7 is 6.
    VEHICLE_SLOTS_COUNT = 7,
};

// Hit zones of a robot.
enum class EChunks : int32_t {
    TOWER = 1,
    BODY = 2,
    WEAPON_LEFT = 3,
    WEAPON_RIGHT = 4,
    // Differs from EWeaponSlotType::UP_MIDLE, which is 8; casting this 5 to that enum gives
    // ARMOR_BODY.
    WEAPON_UP_MIDLE = 5,
    WEAPON_MODULE = 6,
    LEGS = 7,
    SHIELD = 8,
};

}  // namespace MMO::DbProxy::StaticData
