/*
 * Gives the payload types for looking players up, keeping a friends list and forming groups, all
 * exchanged between a client and the reception server. Each class ties one EType code to the Cl2Rc
 * route through its CatalogOperation base and nests a Request and a Response. Friendships and
 * groups are both made in two steps: an invitation names the invited player, and a second
 * operation names the player who invited.
 */
#pragma once
// Friends and groups (parties that queue for battle together).
#include <cstdint>
#include <string>

#include "model/operations/catalog/CatalogOperation.h"
#include "model/operations/catalog/OperationEnums.h"

namespace MMO::Common::Operations {

class Cl2Rc_FindFriend : public CatalogOperation<EType::Cl2Rc_FindFriend, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        NString m_name;
        VORB_RECORD(Request, m_name)
    };
    struct Response : OperationRecord<Response> {
        // The map itself is optional, so test that it is present before reading names.
        std::optional<OrderedMap<int32_t, std::string>> m_arNames;  // account id to name; empty: none
        VORB_RECORD(Response, m_arNames)
    };
};

class Cl2Rc_GetUserInfo : public CatalogOperation<EType::Cl2Rc_GetUserInfo, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_accId = 0;
        VORB_RECORD(Request, m_accId)
    };
    struct Response : OperationRecord<Response> {
        // The account id comes back with the data, so an answer can be matched to a player without
        // its request.
        int32_t m_id = 0;
        NString m_name;
        int32_t m_xp = 0;
        bool m_online = false;
        int32_t m_onlineDateH = 0;  // [Units: h] last time online
        VORB_RECORD(Response, m_id, m_name, m_xp, m_online, m_onlineDateH)
    };
};

class Cl2Rc_TryAddFriend : public CatalogOperation<EType::Cl2Rc_TryAddFriend, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_id = 0;  // the invited player's account id
        VORB_RECORD(Request, m_id)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

// If player 12 invites player 34 with m_id 34, player 34 confirms with m_id 12.
class Cl2Rc_AddFriendSuccess
    : public CatalogOperation<EType::Cl2Rc_AddFriendSuccess, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_id = 0;  // the requester's account id
        VORB_RECORD(Request, m_id)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cl2Rc_DeleteFriend : public CatalogOperation<EType::Cl2Rc_DeleteFriend, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_friendId = 0;
        VORB_RECORD(Request, m_friendId)
    };
    // Unlike the invitation answers, this one reports an outcome; m_success starts false, so a
    // default record does not read as a deletion.
    struct Response : OperationRecord<Response> {
        bool m_success = false;
        int32_t m_friendId = 0;
        VORB_RECORD(Response, m_success, m_friendId)
    };
};

class Cl2Rc_TryAddToGroup : public CatalogOperation<EType::Cl2Rc_TryAddToGroup, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_id = 0;  // the invited player's account id
        VORB_RECORD(Request, m_id)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cl2Rc_AddToGroupSuccess
    : public CatalogOperation<EType::Cl2Rc_AddToGroupSuccess, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_id = 0;  // the inviter's account id
        VORB_RECORD(Request, m_id)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cl2Rc_GroupAction : public CatalogOperation<EType::Cl2Rc_GroupAction, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        // A plain byte can hold numbers that EGroupAction does not name, so check the range before
        // converting.
        uint8_t m_action = 0;  // EGroupAction value
        VORB_RECORD(Request, m_action)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

}  // namespace MMO::Common::Operations
