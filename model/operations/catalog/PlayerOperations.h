/*
 * Declares three operations that a client exchanges with the reception server. Each class fixes
 * its code and route through the CatalogOperation base and nests the Request and Response records
 * as plain data. A record names its fields a second time in VORB_RECORD, so a field added to a
 * struct has to be added there too; a direction that carries nothing uses the empty-record macro
 * instead.
 */
#pragma once
// Player cards, the reception server's top list and server questions.
#include <cstdint>

#include "model/inventory/StorageInitData.h"
#include "model/operations/catalog/CatalogOperation.h"
#include "model/operations/catalog/InfoRecords.h"

namespace MMO::Common::Operations {

class Cl2Rc_GetAccountInfo : public CatalogOperation<EType::Cl2Rc_GetAccountInfo, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        int32_t m_accId = 0;
        VORB_RECORD(Request, m_accId)
    };
    struct Response : OperationRecord<Response> {
        NString m_name;
        NString m_clanName;
        int32_t m_clanId = 0;
        int32_t m_exp = 0;
        bool m_online = false;
        // Absent in a default response, so test it before use.
        std::optional<Inventory::StorageInitData> m_equip;  // that player's items and robot slots
        VORB_RECORD(Response, m_name, m_clanName, m_clanId, m_exp, m_online, m_equip)
    };
};

class Cl2Rc_GetTopInfo : public CatalogOperation<EType::Cl2Rc_GetTopInfo, EOperationRoute::Cl2Rc> {
public:
    using PlayerPositionInfo = Operations::PlayerPositionInfo;

    RC_EMPTY_OPERATION_RECORD(Request)
    struct Response : OperationRecord<Response> {
        bool m_success = false;
        // Absent and present but empty are different states here, and a default response has it
        // absent.
        std::optional<std::vector<PlayerPositionInfo>> m_players;
        int32_t m_myPos = 0;
        int32_t m_myXp = 0;
        VORB_RECORD(Response, m_success, m_players, m_myPos, m_myXp)
    };
};

// The answer to a question the server pushed.
class Cl2Rc_ServerQuestionResult
    : public CatalogOperation<EType::Cl2Rc_ServerQuestionResult, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        NString m_guid;         // the question's id
        bool m_result = false;  // OK
        VORB_RECORD(Request, m_guid, m_result)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

}  // namespace MMO::Common::Operations
