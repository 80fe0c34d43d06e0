#pragma once
// Operations a client exchanges with the game server of its battle.
// Positions are world coordinates in level units; item types are EItemType
// values held in a byte.
#include <cstdint>
#include <string>

#include "model/operations/catalog/CatalogOperation.h"
#include "model/world/Vec3.h"

namespace MMO::Common::Operations {

class EnterToWorld : public CatalogOperation<EType::EnterToWorld, EOperationRoute::Cl2Sv> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_iAccountId = 0;
        NString m_strToken;  // the login's connection token
        VORB_RECORD(Request, m_iAccountId, m_strToken)
    };
    struct Response : OperationRecord<Response> {
        NString m_worldName;
        VORB_RECORD(Response, m_worldName)
    };
};

// Neither sent nor registered by the client.
class ExitWorld : public CatalogOperation<EType::ExitWorld, EOperationRoute::Cl2Sv, true, false> {
public:
    RC_EMPTY_OPERATION_RECORD(Request)
    RC_EMPTY_OPERATION_RECORD(Response)
};

// Sequenced: a late, older position is dropped rather than resent.
class Move : public CatalogOperation<EType::Move, EOperationRoute::Cl2Sv, false> {
public:
    struct Request : OperationRecord<Request> {
        std::optional<Vec3> m_pos;
        float m_roll = 0.0f;  // [Units: deg] heading about the vertical axis
        float m_dt = 0.0f;    // [Units: s] since the previous Move
        uint8_t m_flags = 0;  // 1 while sprinting
        VORB_RECORD(Request, m_pos, m_roll, m_dt, m_flags)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

// Sequenced like Move.
class LookToPoint : public CatalogOperation<EType::LookToPoint, EOperationRoute::Cl2Sv, false> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_itemId = 0;
        uint8_t m_itemType = 0;
        float m_fTargetPosX = 0.0f;
        float m_fTargetPosY = 0.0f;
        float m_fTargetPosZ = 0.0f;
        VORB_RECORD(Request, m_itemId, m_itemType, m_fTargetPosX, m_fTargetPosY, m_fTargetPosZ)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class TryAttack : public CatalogOperation<EType::TryAttack, EOperationRoute::Cl2Sv> {
public:
    struct HitInfo {
        int32_t m_itemId = 0;
        uint8_t m_chunkId = 0;  // EChunks value: the part hit
        VORB_RECORD(HitInfo, m_itemId, m_chunkId)
    };

    struct Request : OperationRecord<Request> {
        float m_fSpawnPosX = 0.0f;  // muzzle position
        float m_fSpawnPosY = 0.0f;
        float m_fSpawnPosZ = 0.0f;
        // Projectiles: the firing direction. Rays: where the last ray ended.
        float m_fSpawnDirX = 0.0f;
        float m_fSpawnDirY = 0.0f;
        float m_fSpawnDirZ = 0.0f;
        int32_t m_slotId = 0;  // the weapon's inventory slot id
        uint8_t m_spendingBullets = 0;
        std::optional<std::vector<HitInfo>> m_hits;  // absent when nothing was hit
        VORB_RECORD(Request, m_fSpawnPosX, m_fSpawnPosY, m_fSpawnPosZ, m_fSpawnDirX, m_fSpawnDirY,
                    m_fSpawnDirZ, m_slotId, m_spendingBullets, m_hits)
    };
    struct Response : OperationRecord<Response> {
        bool m_bSuccess = false;
        int16_t m_bulletsCount = 0;         // in the magazine now
        int16_t m_storateBulletsCount = 0;  // in reserve now
        VORB_RECORD(Response, m_bSuccess, m_bulletsCount, m_storateBulletsCount)
    };
};

class CreateExplosion : public CatalogOperation<EType::CreateExplosion, EOperationRoute::Cl2Sv> {
public:
    // Declared beside the operation; no record uses it.
    struct HitInfo {
        int32_t m_itemId = 0;
        uint8_t m_chunkId = 0;
        VORB_RECORD(HitInfo, m_itemId, m_chunkId)
    };

    struct Request : OperationRecord<Request> {
        int32_t m_itemId = 0;        // the owner's robot
        int32_t m_bulletItemId = 0;  // the projectile
        int32_t m_targetItemId = 0;  // the enemy robot caught by the blast; -1 none
        int32_t m_weaponDbId = 0;    // weapon row id
        float m_fPosX = 0.0f;
        float m_fPosY = 0.0f;
        float m_fPosZ = 0.0f;
        VORB_RECORD(Request, m_itemId, m_bulletItemId, m_targetItemId, m_weaponDbId, m_fPosX, m_fPosY,
                    m_fPosZ)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

// The properties arrive in the ItemProperties event.
class GetProperties : public CatalogOperation<EType::GetProperties, EOperationRoute::Cl2Sv> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_itemId = 0;
        uint8_t m_itemType = 0;
        int32_t m_revision = 0;  // the property revision held
        VORB_RECORD(Request, m_itemId, m_itemType, m_revision)
    };
    struct Response : OperationRecord<Response> {
        bool m_bSuccess = false;
        VORB_RECORD(Response, m_bSuccess)
    };
};

class TryPickUp : public CatalogOperation<EType::TryPickUp, EOperationRoute::Cl2Sv> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_itemId = 0;
        uint8_t m_itemType = 0;
        int32_t m_weaponItemId = 0;   // the dropped weapon
        uint16_t m_weaponSlotId = 0;  // EWeaponSlotType of the slot to fill
        VORB_RECORD(Request, m_itemId, m_itemType, m_weaponItemId, m_weaponSlotId)
    };
    struct Response : OperationRecord<Response> {
        bool m_bSuccess = false;
        VORB_RECORD(Response, m_bSuccess)
    };
};

// An anti-cheat report: registered, never sent; no fields.
class Cl2Sv_CheatsDetected : public CatalogOperation<EType::Cl2Sv_CheatsDetected, EOperationRoute::Cl2Sv> {
public:
    RC_EMPTY_OPERATION_RECORD(Request)
    RC_EMPTY_OPERATION_RECORD(Response)
};

// What a bot steered by this client needs or does.
class Cl2Sv_AiRequest : public CatalogOperation<EType::Cl2Sv_AiRequest, EOperationRoute::Cl2Sv> {
public:
#define RC_AIREQUEST_EAIREQTYPE_LIST(X) \
    X(eNEED_NEXT_NAV_POINT, 0)          \
    X(eLOOK_AT, 1)                      \
    X(eNEW_TARGET, 2)                   \
    X(eATTACK_TARGET_BEGIN, 3)          \
    X(eATTACK_TARGET_END, 4)            \
    X(eSET_PATH, 5)
    RC_ENUM_DECLARE(EAiReqType, uint8_t, RC_AIREQUEST_EAIREQTYPE_LIST)

    struct Request : OperationRecord<Request> {
        int32_t m_itemId = 0;     // the bot
        uint8_t m_type = 0;       // EAiReqType value
        int32_t m_messageId = 0;  // the latest AI instruction for the bot, echoed
        std::optional<Vec3> m_target;
        int32_t m_targetItemId = 0;               // eNEW_TARGET: the new target, -1 lost; else -1
        std::optional<Vec3> m_clPos;              // the bot's position on this client
        std::optional<std::vector<Vec3>> m_path;  // eSET_PATH only
        VORB_RECORD(Request, m_itemId, m_type, m_messageId, m_target, m_targetItemId, m_clPos, m_path)
    };
    struct Response : OperationRecord<Response> {
        std::optional<Vec3> m_pos;
        VORB_RECORD(Response, m_pos)
    };
};
RC_ENUM_FUNCTIONS(Cl2Sv_AiRequest::EAiReqType, RC_AIREQUEST_EAIREQTYPE_LIST)

class Cl2Sv_EquipWeapon : public CatalogOperation<EType::Cl2Sv_EquipWeapon, EOperationRoute::Cl2Sv> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_weaponId = 0;
        int32_t m_slotId = 0;
        VORB_RECORD(Request, m_weaponId, m_slotId)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cl2Sv_ChangeWeaponState
    : public CatalogOperation<EType::Cl2Sv_ChangeWeaponState, EOperationRoute::Cl2Sv> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_slotId = 0;
        uint8_t m_state = 0;  // EWeaponState value
        VORB_RECORD(Request, m_slotId, m_state)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cl2Sv_TryChangeVehicle
    : public CatalogOperation<EType::Cl2Sv_TryChangeVehicle, EOperationRoute::Cl2Sv> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_vehicleId = 0;
        VORB_RECORD(Request, m_vehicleId)
    };
    struct Response : OperationRecord<Response> {
        bool m_success = false;
        VORB_RECORD(Response, m_success)
    };
};

class Cl2Sv_TrySpawn : public CatalogOperation<EType::Cl2Sv_TrySpawn, EOperationRoute::Cl2Sv> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_vehicleSlotId = 0;  // EAccountSlotType, 0 to 6
        VORB_RECORD(Request, m_vehicleSlotId)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cl2Sv_SendEmojiMessage
    : public CatalogOperation<EType::Cl2Sv_SendEmojiMessage, EOperationRoute::Cl2Sv> {
public:
    struct Request : OperationRecord<Request> {
        NString m_emoji;  // the emoji's name
        VORB_RECORD(Request, m_emoji)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cl2Sv_Jump : public CatalogOperation<EType::Cl2Sv_Jump, EOperationRoute::Cl2Sv> {
public:
    RC_EMPTY_OPERATION_RECORD(Request)
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cl2Sv_ChangeActiveWeapon
    : public CatalogOperation<EType::Cl2Sv_ChangeActiveWeapon, EOperationRoute::Cl2Sv> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_slotId = 0;
        VORB_RECORD(Request, m_slotId)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cl2Sv_SendGameRulesEvent
    : public CatalogOperation<EType::Cl2Sv_SendGameRulesEvent, EOperationRoute::Cl2Sv> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_eventId = 0;
        std::optional<OrderedMap<std::string, std::string>> m_params;
        VORB_RECORD(Request, m_eventId, m_params)
    };
    struct Response : OperationRecord<Response> {
        bool m_success = false;
        VORB_RECORD(Response, m_success)
    };
};

class Cl2Sv_DropWeapon : public CatalogOperation<EType::Cl2Sv_DropWeapon, EOperationRoute::Cl2Sv> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_weaponId = 0;  // weapon row id
        int32_t m_slotId = 0;    // EWeaponSlotType
        VORB_RECORD(Request, m_weaponId, m_slotId)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cl2Sv_TrySelectSpawnPoint
    : public CatalogOperation<EType::Cl2Sv_TrySelectSpawnPoint, EOperationRoute::Cl2Sv> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_spawnId = 0;  // the spawn point's id on the map
        VORB_RECORD(Request, m_spawnId)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

}  // namespace MMO::Common::Operations
