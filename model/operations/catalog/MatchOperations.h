/*
 * Carries the exchanges between a client and the reception server that lead up to a battle. One
 * path reports round-trip times to the game servers and queues for a game mode; the other creates
 * a custom game, or picks one from the room list and joins it by guid. Server names tie the steps
 * together: those handed out with the server list key the ping report and fill the region of a
 * custom game.
 */
#pragma once
// Matchmaking and custom games. The match itself is announced by an event.
#include <cstdint>
#include <string>

#include "model/operations/catalog/CatalogOperation.h"
#include "model/operations/catalog/InfoRecords.h"
#include "model/world/EGameRules.h"

namespace MMO::Common::Operations {

class Cl2Rc_GetGameServersList
    : public CatalogOperation<EType::Cl2Rc_GetGameServersList, EOperationRoute::Cl2Rc> {
public:
    RC_EMPTY_OPERATION_RECORD(Request)
    struct Response : OperationRecord<Response> {
        // Game-server name to the address its ping is measured on.
        std::optional<OrderedMap<std::string, std::string>> m_servers;
        VORB_RECORD(Response, m_servers)
    };
};

// A server measured at 45 ms goes out as its name mapped to 45. The value 9999 is a marker and not
// a time, so keep it out of averages.
class Cl2Rc_UpdateGameServersInfo
    : public CatalogOperation<EType::Cl2Rc_UpdateGameServersInfo, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        // Game-server name to round-trip time [Units: ms]; 9999: no answer.
        std::optional<OrderedMap<std::string, int32_t>> m_serversInfo;
        VORB_RECORD(Request, m_serversInfo)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

// Joins (or with m_cancelRequest leaves) the queue of a game mode.
class GameRequest : public CatalogOperation<EType::GameRequest, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        World::EGameRules m_gameRules = World::EGameRules::TEAM_DEATHMATCH;
        // Starts false, so a default record joins the team deathmatch queue; m_gameRules is part
        // of the request in both cases.
        bool m_cancelRequest = false;
        VORB_RECORD(Request, m_gameRules, m_cancelRequest)
    };
    RC_EMPTY_OPERATION_RECORD(Response)
};

class Cl2Rc_CreateCustomGame
    : public CatalogOperation<EType::Cl2Rc_CreateCustomGame, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        // Both player counts start at 0, so the sender has to fill them in.
        int32_t m_maxPlayers = 0;
        int32_t m_minPlayersToStart = 0;
        NString m_region;  // game-server name
        NString m_map;     // level name
        World::EGameRules m_rules = World::EGameRules::TEAM_DEATHMATCH;
        NString m_password;  // "" for a public game
        NString m_reservedParams;
        VORB_RECORD(Request, m_maxPlayers, m_minPlayersToStart, m_region, m_map, m_rules, m_password,
                    m_reservedParams)
    };
    struct Response : OperationRecord<Response> {
        bool m_success = false;
        NString m_gameGuid;
        VORB_RECORD(Response, m_success, m_gameGuid)
    };
};

class Cl2Rc_GetOpenGameRooms
    : public CatalogOperation<EType::Cl2Rc_GetOpenGameRooms, EOperationRoute::Cl2Rc> {
public:
    RC_EMPTY_OPERATION_RECORD(Request)
    struct Response : OperationRecord<Response> {
        // Absent and empty are different states here; test for presence before walking the rooms.
        std::optional<std::vector<SGameRoomInfo>> m_rooms;
        VORB_RECORD(Response, m_rooms)
    };
};

class Cl2Rc_JoinToCustomGame
    : public CatalogOperation<EType::Cl2Rc_JoinToCustomGame, EOperationRoute::Cl2Rc> {
public:
    struct Request : OperationRecord<Request> {
        NString m_guid;  // SGameRoomInfo.m_guid
        // Needed when the room's SGameRoomInfo.m_isPrivate is set.
        NString m_password;
        VORB_RECORD(Request, m_guid, m_password)
    };
    struct Response : OperationRecord<Response> {
        bool m_success = false;
        VORB_RECORD(Response, m_success)
    };
};

}  // namespace MMO::Common::Operations
