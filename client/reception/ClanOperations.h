#pragma once
// The clan operations. Only the top list and a kick of the own account
// change the cache here; Cl2Rc_GetClanInfo, which the login asks as well,
// lives in Operations.h. The rest is left to the pushed clan events and to
// the screens, which ask for the clan record again after a change.
#include <memory>
#include <optional>
#include <string>

#include "client/reception/ClientOperation.h"
#include "database/StaticDataEnums.h"
#include "model/operations/catalog/ClanOperations.h"

namespace MMO::Client::Vantor::Operations {

namespace Shared = MMO::Common::Operations;
using MMO::Common::EOpRet;

class Cl2Rc_TryCreateClan : public ClientOperation<Shared::Cl2Rc_TryCreateClan> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_TryCreateClan>;
    // regionId: region row id, 0 when none matches.
    static std::shared_ptr<Handler> SendRequest(Rc& rc, const std::string& name, const std::string& shortName,
                                                bool isPublic, int32_t regionId, Callback callback);
    // What the create dialog shows for an answer's m_retCode; none for a
    // created clan and for codes it has no text for.
    static std::optional<std::string> ResultText(uint8_t retCode);
};

class Cl2Rc_GetTopClans : public ClientOperation<Shared::Cl2Rc_GetTopClans> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_GetTopClans> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, Callback callback);
};

// With the account's own id: leaving the clan.
class Cl2Rc_KickFromClan : public ClientOperation<Shared::Cl2Rc_KickFromClan> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_KickFromClan> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t playerId, int32_t clanId, Callback callback);
};

class Cl2Rc_InviteToClan : public ClientOperation<Shared::Cl2Rc_InviteToClan> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_InviteToClan>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t userId, Callback callback);
};

// Each sender uses Rc::Instance() and fills exactly one sub-record of the request.
class Cl2Rc_ClanChangeSettings : public ClientOperation<Shared::Cl2Rc_ClanChangeSettings> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_ClanChangeSettings>;
    static std::shared_ptr<Handler> SendRequest_Officer(int32_t accId, bool isOfficer, Callback callback);
    static std::shared_ptr<Handler> SendRequest_PublicState(bool isPublicClan, int32_t regionId,
                                                            Callback callback);
    static std::shared_ptr<Handler> SendRequest_BuyLevelUp(Callback callback);
};

// Uses Rc::Instance(). success: accept the join request id.
class Cl2Rc_ActionClanRequest : public ClientOperation<Shared::Cl2Rc_ActionClanRequest> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_ActionClanRequest>;
    static std::shared_ptr<Handler> SendRequest(int32_t id, bool success, Callback callback);
};

// Uses Rc::Instance().
class Cl2Rc_CreateClanRequest : public ClientOperation<Shared::Cl2Rc_CreateClanRequest> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_CreateClanRequest>;
    static std::shared_ptr<Handler> SendRequest(int32_t clanId, DbProxy::StaticData::EClanRequestType type,
                                                Callback callback);
};

class Cl2Rc_TryBuyFromClanShop : public ClientOperation<Shared::Cl2Rc_TryBuyFromClanShop> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_TryBuyFromClanShop>;
    // Uses Rc::Instance().
    static std::shared_ptr<Handler> SendRequest_Booster(int32_t boosterId, Callback callback);
};

// Uses Rc::Instance(). regionId: region row id, -1 any.
class Cl2Rc_FindClan : public ClientOperation<Shared::Cl2Rc_FindClan> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_FindClan>;
    static std::shared_ptr<Handler> SendRequest(int32_t regionId, bool openOnly, Callback callback);
};

}  // namespace MMO::Client::Vantor::Operations
