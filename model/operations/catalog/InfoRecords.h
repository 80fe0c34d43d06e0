#pragma once
// Records that stand beside the operations and travel inside several of
// them. Each is a class: a presence byte stands before it wherever it is held.
#include <cstdint>

#include "model/operations/catalog/CatalogOperation.h"

namespace MMO::Common::Operations {

// One place of a top list, the reception server's or the stats server's.
struct PlayerPositionInfo {
    int32_t accId = 0;
    int32_t position = 0;
    NString name;
    NString clanName;
    int32_t clanId = 0;
    int32_t exp = 0;  // the experience or score the list is ordered by
    VORB_RECORD(PlayerPositionInfo, accId, position, name, clanName, clanId, exp)
};

struct FriendInfo {
    int32_t m_id = 0;  // the friend's account id
    NString m_name;
    DateTime m_lastConnectionTime;
    int32_t m_expirience = 0;
    bool m_isOnline = false;
    VORB_RECORD(FriendInfo, m_id, m_name, m_lastConnectionTime, m_expirience, m_isOnline)
};

// Sale flags per pack size and bonus; the client keeps them with the account.
struct SalesInfo {
    bool small_x15 = false;
    bool small_x20 = false;
    bool medium_x15 = false;
    bool medium_x20 = false;
    bool big_x15 = false;
    bool big_x20 = false;
    bool big2_x15 = false;
    bool big2_x20 = false;
    bool ultra_x15 = false;
    bool ultra_x20 = false;
    VORB_RECORD(SalesInfo, small_x15, small_x20, medium_x15, medium_x20, big_x15, big_x20, big2_x15, big2_x20,
                ultra_x15, ultra_x20)
};

// The account's running timed upgrade.
struct UpgradeInfo {
    int32_t m_itemId = 0;    // item instance id
    int32_t m_timeDiff = 0;  // [Units: s] already passed when the server answered
    int32_t m_level = 0;     // the level being upgraded to
    VORB_RECORD(UpgradeInfo, m_itemId, m_timeDiff, m_level)
};

// The four box slots.
struct RcBoxesState {
    // A box row id added to a slot value that is ready (finished opening).
    static constexpr int32_t kReadyOffset = 1000;

    int32_t m_boxId1 = 0;  // slot 0: box row id, plus kReadyOffset when ready
    int32_t m_boxId2 = 0;
    int32_t m_boxId3 = 0;
    int32_t m_boxId4 = 0;
    int32_t m_openingIndex = 0;      // slot 0 to 3 whose box is opening; any other value: none
    int32_t m_timeToEndOpening = 0;  // [Units: s] of that opening already passed
    VORB_RECORD(RcBoxesState, m_boxId1, m_boxId2, m_boxId3, m_boxId4, m_openingIndex, m_timeToEndOpening)
};

// One open custom game.
struct SGameRoomInfo {
    NString m_guid;
    NString m_name;
    NString m_map;     // level name
    NString m_region;  // game-server name
    int32_t m_player = 0;
    int32_t m_maxPlayer = 0;
    bool m_isPrivate = false;  // a password is needed
    VORB_RECORD(SGameRoomInfo, m_guid, m_name, m_map, m_region, m_player, m_maxPlayer, m_isPrivate)
};

struct SSpecialOfferBoxInfo {
    int32_t m_id = 0;  // box row id
    VORB_RECORD(SSpecialOfferBoxInfo, m_id)
};

struct SSpecialOfferInfo {
#define RC_SSPECIALOFFERINFO_ETYPE_LIST(X) X(SHOP, 0) X(BOX, 1) X(UNKNOWN, 2)
    RC_ENUM_DECLARE(EType, int32_t, RC_SSPECIALOFFERINFO_ETYPE_LIST)

    NString m_name;
    uint8_t m_type = 0;  // EType value
    NString m_place;
    NString m_value;
    int32_t m_sec2End = 0;  // [Units: s] until the offer ends, from receipt
    std::optional<SSpecialOfferBoxInfo> m_boxInfo;
    VORB_RECORD(SSpecialOfferInfo, m_name, m_type, m_place, m_value, m_sec2End, m_boxInfo)
};
RC_ENUM_FUNCTIONS(SSpecialOfferInfo::EType, RC_SSPECIALOFFERINFO_ETYPE_LIST)

}  // namespace MMO::Common::Operations
