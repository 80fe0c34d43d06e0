#pragma once
// The reception operations of matchmaking, custom rooms, the chunked data
// download and the developer command. Only the server list changes the
// account cache; the match itself arrives as the join event.
#include <cstdint>
#include <memory>
#include <string>

#include "base/OrderedMap.h"
#include "client/reception/ClientOperation.h"
#include "model/operations/catalog/DownloadOperations.h"
#include "model/operations/catalog/LoginOperations.h"
#include "model/operations/catalog/MatchOperations.h"
#include "model/world/EGameRules.h"

namespace MMO::Client::Vantor::Operations {

namespace Shared = MMO::Common::Operations;
using MMO::Common::EOpRet;

// isCancel: leave the queue of that mode instead of joining it.
class GameRequest : public ClientOperation<Shared::GameRequest> {
public:
    using Handler = RcHandler<Shared::GameRequest>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, MMO::Common::World::EGameRules rules, bool isCancel,
                                                Callback callback);
};

// The answer replaces the cache's game-server list, every ping -1.
class Cl2Rc_GetGameServersList : public ClientOperation<Shared::Cl2Rc_GetGameServersList> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_GetGameServersList> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, Callback callback);
};

// serverName2Ping: [Units: ms] per server name.
class Cl2Rc_UpdateGameServersInfo : public ClientOperation<Shared::Cl2Rc_UpdateGameServersInfo> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_UpdateGameServersInfo>;
    static std::shared_ptr<Handler> SendRequest(
        Rc& rc, const Oradun::Vorb::OrderedMap<std::string, int32_t>& serverName2Ping, Callback callback);
};

// passw: "" for a public room; the minimum players, rules and reserved text
// stay defaults.
class Cl2Rc_CreateCustomGame : public ClientOperation<Shared::Cl2Rc_CreateCustomGame> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_CreateCustomGame>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t maxPl, const std::string& region,
                                                const std::string& passw, const std::string& map,
                                                Callback callback);
};

class Cl2Rc_GetOpenGameRooms : public ClientOperation<Shared::Cl2Rc_GetOpenGameRooms> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_GetOpenGameRooms>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, Callback callback);
};

class Cl2Rc_JoinToCustomGame : public ClientOperation<Shared::Cl2Rc_JoinToCustomGame> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_JoinToCustomGame>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, const std::string& guid, const std::string& passw,
                                                Callback callback);
};

// Registered and sendable; nothing in the client sends it.
class Cl2Rc_DeveloperHack : public ClientOperation<Shared::Cl2Rc_DeveloperHack> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_DeveloperHack>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, const std::string& param, Callback callback);
};

// One chunk; DataDownload drives the whole download.
class Cl2Rc_DownloadData : public ClientOperation<Shared::Cl2Rc_DownloadData> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_DownloadData>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, uint8_t dataType, int32_t position,
                                                Callback callback);
};

}  // namespace MMO::Client::Vantor::Operations
