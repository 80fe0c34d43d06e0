#pragma once
// Enumerations that operation records carry at namespace level. Those held
// in a byte field travel as that byte; the record keeps the byte and these
// name its values. EAccountType, EChatMessageType, EWeaponState and EItemType
// are the event catalogue's (model/events), which the records share.
#include <cstdint>

#include "base/EnumList.h"

namespace MMO::Common::Operations {

// Outcome of a login. eADMIN is refused by the client like eFAULED.
#define RC_ELOGINTYPE_LIST(X)  \
    X(eFAULED, -1)             \
    X(ePROTOCOL_ERROR, -2)     \
    X(eINVALID_DB_VERSION, -3) \
    X(eNORMAL, 0)              \
    X(eADMIN, 777)
RC_ENUM(ELoginType, int32_t, RC_ELOGINTYPE_LIST)

// Platforms of Login.Request.m_platformId (a byte): ANDROID on Android, IOS
// on any other platform (the build's value: kClientPlatformId, ClientPlatform.h).
#define RC_PLATFORM_LIST(X) X(ANDROID, 1) X(IOS, 2)
RC_ENUM(Platform, int32_t, RC_PLATFORM_LIST)

// Games service of Cl2Rc_TrySaveLoadAcc.Request.m_type (a byte).
#define RC_EACCSYNCHTYPE_LIST(X) X(NONE, 0) X(GOOGLE_PLAY, 1)
RC_ENUM(EAccSynchType, int32_t, RC_EACCSYNCHTYPE_LIST)

// Cl2Rc_TryExecAccountEvent.Request.m_eventId.
#define RC_EACCOUNTEVENTS_LIST(X) X(FB_LIKE, 1) X(TW_LIKE, 2) X(REWARDED_VIDEO, 3) X(DAILY_BOX_OPEN, 4)
RC_ENUM(EAccountEvents, int32_t, RC_EACCOUNTEVENTS_LIST)

// Cl2Rc_ChatState.Request.m_state.
#define RC_ECHATSATET_LIST(X) X(ENTER, 0) X(LEAVE, 1)
RC_ENUM(EChatSatet, uint8_t, RC_ECHATSATET_LIST)

// Cl2Rc_GroupAction.Request.m_action.
#define RC_EGROUPACTION_LIST(X) X(eEXIT, 0) X(eREADY, 1) X(eNOT_READY, 2) X(eSTART_LOBBY, 3)
RC_ENUM(EGroupAction, uint8_t, RC_EGROUPACTION_LIST)

// A game's state in Sv2Rc_BalansingStateChange.Request.m_newState (a byte).
#define RC_EBALANSINGSTATE_LIST(X) X(eOPEN, 0) X(eCLOSE, 1) X(eINVALID_WORLD, 2)
RC_ENUM(EBalansingState, int32_t, RC_EBALANSINGSTATE_LIST)

}  // namespace MMO::Common::Operations
