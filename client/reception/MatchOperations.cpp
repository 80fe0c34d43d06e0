/*
 * Builds and sends the requests for matchmaking, game servers, custom rooms, data chunks and the
 * developer command. Each SendRequest creates a handler bound to the given Rc, fills the request
 * it holds where there is something to fill, and passes handler and callback to Send, whose result
 * goes back to the caller. The request has to be complete before Send takes the handler. The
 * server list is the one operation with an OnStart here, run on its answer.
 */
#include "client/reception/MatchOperations.h"

#include "client/reception/Rc.h"

namespace MMO::Client::Vantor::Operations {

// Joining and leaving the queue share this request; isCancel alone tells them apart, so a cancel
// has to name the rules of the queue to leave.
std::shared_ptr<GameRequest::Handler> GameRequest::SendRequest(Rc& rc, MMO::Common::World::EGameRules rules,
                                                               bool isCancel, Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_gameRules = rules;
    h->Request()->m_cancelRequest = isCancel;
    // h is given up here: the handler returned is the one Send hands back, and h must not be used
    // after this line.
    return Send<Shared::GameRequest>(rc, std::move(h), std::move(callback));
}

std::shared_ptr<Cl2Rc_GetGameServersList::Handler> Cl2Rc_GetGameServersList::SendRequest(Rc& rc,
                                                                                         Callback callback) {
    return Send<Shared::Cl2Rc_GetGameServersList>(rc, std::make_shared<Handler>(&rc), std::move(callback));
}

// Rebuilds the list of Rc::Instance() from scratch, so servers missing from the answer disappear
// and an answer without a list leaves it empty. Pings held from an earlier list are lost and have
// to be measured again.
EOpRet Cl2Rc_GetGameServersList::Handler::OnStart() {
    auto& servers = Rc::Instance().m_gameServers;
    servers.clear();
    if (m_response->m_servers)
        for (const auto& [name, connectionString] : *m_response->m_servers)
            servers.push_back(GameServerInfo{name, connectionString, -1});
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_UpdateGameServersInfo::Handler> Cl2Rc_UpdateGameServersInfo::SendRequest(
    Rc& rc, const Oradun::Vorb::OrderedMap<std::string, int32_t>& serverName2Ping, Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_serversInfo = serverName2Ping;
    return Send<Shared::Cl2Rc_UpdateGameServersInfo>(rc, std::move(h), std::move(callback));
}

std::shared_ptr<Cl2Rc_CreateCustomGame::Handler> Cl2Rc_CreateCustomGame::SendRequest(
    Rc& rc, int32_t maxPl, const std::string& region, const std::string& passw, const std::string& map,
    Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    auto& r = *h->Request();
    r.m_maxPlayers = maxPl;
    r.m_region = region;
    r.m_map = map;
    r.m_password = passw;
    return Send<Shared::Cl2Rc_CreateCustomGame>(rc, std::move(h), std::move(callback));
}

std::shared_ptr<Cl2Rc_GetOpenGameRooms::Handler> Cl2Rc_GetOpenGameRooms::SendRequest(Rc& rc,
                                                                                     Callback callback) {
    return Send<Shared::Cl2Rc_GetOpenGameRooms>(rc, std::make_shared<Handler>(&rc), std::move(callback));
}

std::shared_ptr<Cl2Rc_JoinToCustomGame::Handler> Cl2Rc_JoinToCustomGame::SendRequest(Rc& rc,
                                                                                     const std::string& guid,
                                                                                     const std::string& passw,
                                                                                     Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_guid = guid;
    h->Request()->m_password = passw;
    return Send<Shared::Cl2Rc_JoinToCustomGame>(rc, std::move(h), std::move(callback));
}

std::shared_ptr<Cl2Rc_DeveloperHack::Handler> Cl2Rc_DeveloperHack::SendRequest(Rc& rc,
                                                                               const std::string& param,
                                                                               Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_params = param;
    return Send<Shared::Cl2Rc_DeveloperHack>(rc, std::move(h), std::move(callback));
}

// position is a chunk number, not a byte offset: once chunks 0, 1 and 2 have arrived, the next
// request carries 3.
std::shared_ptr<Cl2Rc_DownloadData::Handler> Cl2Rc_DownloadData::SendRequest(Rc& rc, uint8_t dataType,
                                                                             int32_t position,
                                                                             Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_dataType = dataType;
    h->Request()->m_position = position;
    return Send<Shared::Cl2Rc_DownloadData>(rc, std::move(h), std::move(callback));
}

}  // namespace MMO::Client::Vantor::Operations
