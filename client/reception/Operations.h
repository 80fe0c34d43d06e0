#pragma once
// The reception operations that have a completion step on the account cache.
// Each class: a static SendRequest, a nested Handler, and the registered
// instance itself (ClientOperation, adding nothing).
#include <memory>
#include <string>

#include "client/reception/ClientOperation.h"
#include "model/operations/catalog/BoxOperations.h"
#include "model/operations/catalog/ChatOperations.h"
#include "model/operations/catalog/ClanOperations.h"
#include "model/operations/catalog/ClientPlatform.h"
#include "model/operations/catalog/LoginOperations.h"
#include "model/operations/catalog/PlayerOperations.h"
#include "model/operations/catalog/RewardOperations.h"
#include "model/operations/catalog/ShopOperations.h"

namespace MMO::Client::Vantor::Operations {

namespace Shared = MMO::Common::Operations;
using MMO::Common::EOpRet;

class Login : public ClientOperation<Shared::Login> {
public:
    class Handler : public RcHandler<Shared::Login> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    // platform: the byte the request carries (kClientPlatformId on a desktop).
    static std::shared_ptr<Handler> SendRequest(Rc& rc, const std::string& accessGuid,
                                                const std::string& config, uint8_t platform,
                                                const std::string& countryCode, const std::string& city,
                                                const std::string& deviceInfo, Callback callback);
};

class Cl2Rc_GetClanInfo : public ClientOperation<Shared::Cl2Rc_GetClanInfo> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_GetClanInfo> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t clanId, Callback callback);
};

class Cl2Sv_BuyGolds : public ClientOperation<Shared::Cl2Sv_BuyGolds> {
public:
    class Handler : public RcHandler<Shared::Cl2Sv_BuyGolds> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    // iCount: the coin pack's soft-coin count, sent only with bBuyGolds.
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t iCount, bool bBuyGolds, Callback callback);
};

class Cl2Rc_GetBoxesState : public ClientOperation<Shared::Cl2Rc_GetBoxesState> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_GetBoxesState> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, Callback callback);
};

class Cl2Rc_TryStartOpenBox : public ClientOperation<Shared::Cl2Rc_TryStartOpenBox> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_TryStartOpenBox> {
    public:
        using RcHandler::RcHandler;
        // Reloads the box slots from the server.
        void OnFauled(MMO::Common::ReturnCode code) override;

    protected:
        EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t slotIndex, Callback callback);
};

class Cl2Rc_TryEndOpenBox : public ClientOperation<Shared::Cl2Rc_TryEndOpenBox> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_TryEndOpenBox> {
    public:
        using RcHandler::RcHandler;
        // Reloads the box slots from the server.
        void OnFauled(MMO::Common::ReturnCode code) override;

    protected:
        EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t slotIndex, bool useMoney, Callback callback);
};

class Cl2Rc_GetTopInfo : public ClientOperation<Shared::Cl2Rc_GetTopInfo> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_GetTopInfo> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, Callback callback);
};

class Cl2Rc_TryChangeEquipSlot : public ClientOperation<Shared::Cl2Rc_TryChangeEquipSlot> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_TryChangeEquipSlot> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    // slotType: 0 to 6 (EAccountSlotType).
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t slotType, int32_t itemInstanceId,
                                                Callback callback);
};

class Cl2Rc_ChangeCustomItem : public ClientOperation<Shared::Cl2Rc_ChangeCustomItem> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_ChangeCustomItem> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override { return EOpRet::SUCCESS; }
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t hatId, Callback callback);
};

// No cache field: the handler ignores the cache it is given.
class Cl2Rc_ChatBan : public ClientOperation<Shared::Cl2Rc_ChatBan> {
public:
    class Handler : public MMO::Common::ClBaseOperationHandler<Shared::Cl2Rc_ChatBan::Request,
                                                               Shared::Cl2Rc_ChatBan::Response> {
    public:
        explicit Handler(Rc*) {}

    protected:
        EOpRet OnStart() override { return EOpRet::SUCCESS; }
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t iChannel, const std::string& strName,
                                                const std::string& strMessage, int32_t iHours, int32_t iAccId,
                                                Callback callback);
};

class Cl2Rc_GetBundles : public ClientOperation<Shared::Cl2Rc_GetBundles> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_GetBundles> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t id, Callback callback);
};

}  // namespace MMO::Client::Vantor::Operations
