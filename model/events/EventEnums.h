#pragma once
// Enumerations that event records carry. Those held in a byte field travel
// as that byte; the record keeps the byte, these name its values.
#include <cstdint>

#include "base/EnumList.h"

namespace MMO::Common::Events {

#define RC_EITEMTYPE_LIST(X) X(Avatar, 0) X(Bullet, 1) X(Weapon, 2)
RC_ENUM(EItemType, uint8_t, RC_EITEMTYPE_LIST)

#define RC_EITEMSTATES_LIST(X) X(Idle, 0) X(Death, 1) X(Hide, 2)
RC_ENUM(EItemStates, int32_t, RC_EITEMSTATES_LIST)

#define RC_EAITYPE_LIST(X) X(None, 0) X(SimplePlayer, 1) X(Turret, 2)
RC_ENUM(EAiType, uint8_t, RC_EAITYPE_LIST)

#define RC_EWEAPONSTATE_LIST(X) X(IDLE, 0) X(FIRE, 1) X(RELOAD, 2)
RC_ENUM(EWeaponState, uint8_t, RC_EWEAPONSTATE_LIST)

#define RC_ECHATMESSAGETYPE_LIST(X) X(eGLOBAL, 0) X(ePRIVATE, 1)
RC_ENUM(EChatMessageType, uint8_t, RC_ECHATMESSAGETYPE_LIST)

#define RC_EACCOUNTTYPE_LIST(X) X(eNORMAL, 0) X(eADMIN, 777) X(eCHAT_MODERATOR, 999)
RC_ENUM(EAccountType, int32_t, RC_EACCOUNTTYPE_LIST)

#define RC_EGROUPSTATECOMMAND_LIST(X) \
    X(eCREATE_GROUP, 0)               \
    X(eDELETE_GROUP, 1)               \
    X(eADD_MEMBER, 2) X(eREMOVE_MEMBER, 3) X(eREADY, 4) X(eNOT_READY, 5) X(eSTART_LOBBY, 6)
RC_ENUM(EGroupStateCommand, uint8_t, RC_EGROUPSTATECOMMAND_LIST)

}  // namespace MMO::Common::Events
