/*
 * Declares the client's side of its exchanges with the reception: login, purchases, boxes,
 * equipment, upgrades, rewards, friends, groups and chat. Calling a class's SendRequest starts an
 * exchange and gives back its shared Handler, which later takes up the answer; an OnStart override
 * is the step that runs on completion. Each client class has the same name as the definition it
 * wraps, so inside this namespace the bare name means the client class and Shared:: means the
 * definition with the request and response. Most senders take the Rc to use, while a few go
 * through the shared instance.
 */
#pragma once
// The reception operations with a sender of their own and, where the answer
// changes the account cache, its completion step. Each class: a static
// SendRequest, its Handler (RcHandler itself where it only completes), and
// the registered instance itself
// (ClientOperation, adding nothing).
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "client/reception/ClientOperation.h"
#include "model/events/EventEnums.h"
#include "model/operations/catalog/BoxOperations.h"
#include "model/operations/catalog/ChatOperations.h"
#include "model/operations/catalog/ChatText.h"
#include "model/operations/catalog/ClanOperations.h"
#include "model/operations/catalog/ClientPlatform.h"
#include "model/operations/catalog/FriendOperations.h"
#include "model/operations/catalog/LoginOperations.h"
#include "model/operations/catalog/OperationEnums.h"
#include "model/operations/catalog/PlayerOperations.h"
#include "model/operations/catalog/RewardOperations.h"
#include "model/operations/catalog/ShopOperations.h"
#include "model/operations/catalog/UpgradeOperations.h"

namespace MMO::Client::Vantor::Operations {

namespace Shared = MMO::Common::Operations;
using MMO::Common::EOpRet;

// Two strings come before platform and three after it, so a swapped country code and city still
// compile; only the argument order keeps them apart.
class Login : public ClientOperation<Shared::Login> {
public:
    // Inherits the constructors of RcHandler, so it is built from the same arguments as the plain
    // handler and only the completion step differs. The other nested handlers follow the same
    // pattern.
    class Handler : public RcHandler<Shared::Login> {
    public:
        using RcHandler::RcHandler;

    protected:
        // The local server in PeerLocalServer.cpp answers a login with m_equip absent, so a login
        // answer without equipment is a normal input here.
        EOpRet OnStart() override;
    };
    // platform: the byte the request carries (kClientPlatformId on a desktop).
    static std::shared_ptr<Handler> SendRequest(Rc& rc, const std::string& accessGuid,
                                                const std::string& config, uint8_t platform,
                                                const std::string& countryCode, const std::string& city,
                                                const std::string& deviceInfo, Callback callback);
};

// The local server's login answer carries -1 as m_clanId, so a clan id taken from a login can be
// negative.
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

// The request's m_iGolds picks a pack and is not a free amount: the local server knows 2500, 7500,
// 25000, 75000 and 250000, so a request for 3000 buys nothing.
class Cl2Sv_BuyGolds : public ClientOperation<Shared::Cl2Sv_BuyGolds> {
public:
    class Handler : public RcHandler<Shared::Cl2Sv_BuyGolds> {
    public:
        using RcHandler::RcHandler;

    protected:
        // An answer that arrives is not yet a purchase. The local server returns SUCCESS with
        // m_bSuccess false when the count matches no pack or the money is short, and it fills
        // m_iGolds and m_iMoney only when the purchase went through. Those two are the new totals,
        // not the amounts added.
        EOpRet OnStart() override;
    };
    // iCount: the coin pack's soft-coin count, sent only with bBuyGolds.
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t iCount, bool bBuyGolds, Callback callback);
};

// The request names no slot, so one exchange asks for the state as a whole, unlike the start, end
// and release operations below, which each work on one slotIndex.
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

// Can finish in two ways: through OnStart, or through OnFauled, which refreshes the slots because
// a refused request can mean that the client's picture of them is out of date.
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
    // The slot comes before the flag, and bool and int32_t convert silently: SendRequest(rc, true,
    // 3, callback) compiles and asks for slot 1 with money.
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

// slotType travels as a plain int32_t, so the compiler checks neither its range nor its order
// against itemInstanceId. With slot 2 and item 41 swapped, the request would ask for slot 41,
// outside 0 to 6.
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

// Handler is an alias of RcHandler, so no cache step is declared for this answer. To add one, put
// a nested class of the same name in place of the alias and let SendRequest create it; code that
// names Cl2Rc_ChangeCustomItem::Handler can then stay as it is.
class Cl2Rc_ChangeCustomItem : public ClientOperation<Shared::Cl2Rc_ChangeCustomItem> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_ChangeCustomItem>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t hatId, Callback callback);
};

class Cl2Rc_ChatBan : public ClientOperation<Shared::Cl2Rc_ChatBan> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_ChatBan>;
    // iHours and iAccId stand side by side with the same type, as do strName and strMessage. A
    // swap compiles: 24 hours for account 7 would become 7 hours for account 24.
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

// Uses Rc::Instance().
class TryBuyVehicle : public ClientOperation<Shared::TryBuyVehicle> {
public:
    class Handler : public RcHandler<Shared::TryBuyVehicle> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    // Without an Rc parameter the caller cannot choose the connection. The id is that of the shop
    // item, whereas Cl2Rc_ChangeVehicle takes a vehicle id; both are int32_t, so mixing them up
    // compiles.
    static std::shared_ptr<Handler> SendRequest(int32_t vehicleShopItemId, Callback callback);
};

class Cl2Rc_TryChangeName : public ClientOperation<Shared::Cl2Rc_TryChangeName> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_TryChangeName>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, const std::string& name, Callback callback);
};

// One operation serves all values of EAccSynchType, so the same OnStart completes them all and
// type is what tells the requests apart.
class Cl2Rc_TrySaveLoadAcc : public ClientOperation<Shared::Cl2Rc_TrySaveLoadAcc> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_TrySaveLoadAcc> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, MMO::Common::Operations::EAccSynchType type,
                                                const std::string& socialId, Callback callback);
};

// Weapons, custom items and vehicles are bought through separate operations that each take a
// single int32_t id, so an id handed to the wrong class compiles and is read as another kind of
// item.
class Cl2Rc_TryBuyWeapon : public ClientOperation<Shared::Cl2Rc_TryBuyWeapon> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_TryBuyWeapon> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t iWeaponId, Callback callback);
};

class Cl2Rc_TryBuyCustomItem : public ClientOperation<Shared::Cl2Rc_TryBuyCustomItem> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_TryBuyCustomItem> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t customItemId, Callback callback);
};

class Cl2Rc_ConsumeWeapon : public ClientOperation<Shared::Cl2Rc_ConsumeWeapon> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_ConsumeWeapon> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t itemId, Callback callback);
};

class Cl2Rc_ChangeVehicle : public ClientOperation<Shared::Cl2Rc_ChangeVehicle> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_ChangeVehicle>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t vehicleId, Callback callback);
};

class Cl2Rc_ChangeWeaponSkin : public ClientOperation<Shared::Cl2Rc_ChangeWeaponSkin> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_ChangeWeaponSkin> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    // The item comes first and the custom item second; both ids are int32_t, so nothing but the
    // order separates them.
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t itemId, int32_t customItemId,
                                                Callback callback);
};

class Cl2Rc_TryChangeItemLink : public ClientOperation<Shared::Cl2Rc_TryChangeItemLink> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_TryChangeItemLink> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    // The slot id comes last, after both item ids. All three have the same type, so a wrong order
    // shows up only in the server's answer.
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t itemId, int32_t linkItemId,
                                                int32_t linkItemSlotId, Callback callback);
};

// Uses Rc::Instance(); a status check sends item id -1.
class Cl2Rc_TryStartUpgrade : public ClientOperation<Shared::Cl2Rc_TryStartUpgrade> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_TryStartUpgrade> {
    public:
        using RcHandler::RcHandler;

    protected:
        // Completes a real start and a status check alike, so an answer arriving here does not by
        // itself mean that an upgrade was started.
        EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(int32_t itemId, bool checkStatusOnly, Callback callback);
};

// Uses Rc::Instance().
class Cl2Rc_TryEndUpgrade : public ClientOperation<Shared::Cl2Rc_TryEndUpgrade> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_TryEndUpgrade> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    // The id comes before the flag, as in Cl2Rc_TryStartUpgrade; a swapped pair would compile
    // through the silent bool conversion.
    static std::shared_ptr<Handler> SendRequest(int32_t iItemId, bool bUseMoney, Callback callback);
};

// token: from Cl2Rc_GetNextRewardInfo.
class Cl2Rc_GetReward : public ClientOperation<Shared::Cl2Rc_GetReward> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_GetReward> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    // Cl2Rc_GetNextRewardInfo has to be answered before this request can be sent, so the two
    // cannot go out together.
    static std::shared_ptr<Handler> SendRequest(Rc& rc, const std::string& token, Callback callback);
};

// Overrides only OnFauled: a success goes through RcHandler's own completion, while a failure
// brings the slots back in line with the server.
class Cl2Rc_TryReleaseBox : public ClientOperation<Shared::Cl2Rc_TryReleaseBox> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_TryReleaseBox> {
    public:
        using RcHandler::RcHandler;
        // Reloads the box slots from the server.
        void OnFauled(MMO::Common::ReturnCode code) override;
    };
    // Unlike the start and end requests, this one names the box as well as the slot. The slot
    // index comes first.
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t slotIndex, int32_t boxId, Callback callback);
};

// The token that Cl2Rc_GetReward needs comes with this answer. No step declared here keeps it, so
// the requester has to take it from the answer itself.
class Cl2Rc_GetNextRewardInfo : public ClientOperation<Shared::Cl2Rc_GetNextRewardInfo> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_GetNextRewardInfo>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, Callback callback);
};

class Cl2Rc_GetSpecialOffers : public ClientOperation<Shared::Cl2Rc_GetSpecialOffers> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_GetSpecialOffers> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, Callback callback);
};

class Cl2Rc_TryExecAccountEvent : public ClientOperation<Shared::Cl2Rc_TryExecAccountEvent> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_TryExecAccountEvent> {
    public:
        using RcHandler::RcHandler;

    protected:
        // Also completes a request sent with onlyCheck set, since one Handler serves both the
        // check and the execution.
        EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, MMO::Common::Operations::EAccountEvents eventId,
                                                bool onlyCheck, Callback callback);
};

// boxId -1: today's daily box.
class Cl2Rc_TryOpenRollBox : public ClientOperation<Shared::Cl2Rc_TryOpenRollBox> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_TryOpenRollBox> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    // The flag comes first here, the reverse of Cl2Rc_TryEndOpenBox. SendRequest(rc, -1, true,
    // callback) compiles, but -1 becomes useMoney true and true becomes box 1 instead of the daily
    // box.
    static std::shared_ptr<Handler> SendRequest(Rc& rc, bool useMoney, int32_t boxId, Callback callback);
};

// Uses Rc::Instance().
class Cl2Rc_BuyTimeByVideoAds : public ClientOperation<Shared::Cl2Rc_BuyTimeByVideoAds> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_BuyTimeByVideoAds> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    // The enum is fully qualified because Cl2Rc_BuyTimeByVideoAds alone would name this client
    // class and not the shared definition.
    static std::shared_ptr<Handler> SendRequest(
        MMO::Common::Operations::Cl2Rc_BuyTimeByVideoAds::ETimerType type, Callback callback);
};

// Deleting has a completion step of its own, while Cl2Rc_TryAddFriend and Cl2Rc_AddFriendSuccess
// use the plain handler.
class Cl2Rc_DeleteFriend : public ClientOperation<Shared::Cl2Rc_DeleteFriend> {
public:
    class Handler : public RcHandler<Shared::Cl2Rc_DeleteFriend> {
    public:
        using RcHandler::RcHandler;

    protected:
        EOpRet OnStart() override;
    };
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t friendId, Callback callback);
};

// The request carries the id of the newest message held for the channel, 0 for none.
class Cl2Rc_ChatState : public ClientOperation<Shared::Cl2Rc_ChatState> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_ChatState>;
    // The newest message id is not a parameter: the sender takes it from what the client holds, so
    // the caller gives only the channel and the state.
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t iChannelId,
                                                MMO::Common::Operations::EChatSatet state, Callback callback);
};

// A text longer than the line limit goes out cut (CutChatMessage).
class Cl2Rc_ChatMessage : public ClientOperation<Shared::Cl2Rc_ChatMessage> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_ChatMessage>;
    // What goes out may be shorter than message, so code that shows or compares the sent line
    // cannot rely on the text it passed in.
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t iChannelId,
                                                MMO::Common::Events::EChatMessageType eType,
                                                const std::string& message, Callback callback);
};

// Cl2Rc_TryAddFriend takes an id, so a friend known only by name has to be looked up before being
// added.
class Cl2Rc_FindFriend : public ClientOperation<Shared::Cl2Rc_FindFriend> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_FindFriend>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, const std::string& strName, Callback callback);
};

class Cl2Rc_GetUserInfo : public ClientOperation<Shared::Cl2Rc_GetUserInfo> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_GetUserInfo>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t id, Callback callback);
};

class Cl2Rc_TryAddFriend : public ClientOperation<Shared::Cl2Rc_TryAddFriend> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_TryAddFriend>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t iId, Callback callback);
};

// Has the same signature as Cl2Rc_TryAddFriend, so calling the wrong one compiles; the class alone
// decides which operation the server sees.
class Cl2Rc_AddFriendSuccess : public ClientOperation<Shared::Cl2Rc_AddFriendSuccess> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_AddFriendSuccess>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t iId, Callback callback);
};

class Cl2Rc_TryAddToGroup : public ClientOperation<Shared::Cl2Rc_TryAddToGroup> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_TryAddToGroup>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t iId, Callback callback);
};

// Stands to Cl2Rc_TryAddToGroup as Cl2Rc_AddFriendSuccess does to Cl2Rc_TryAddFriend: same
// arguments, separate operation.
class Cl2Rc_AddToGroupSuccess : public ClientOperation<Shared::Cl2Rc_AddToGroupSuccess> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_AddToGroupSuccess>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t iId, Callback callback);
};

class Cl2Rc_GroupAction : public ClientOperation<Shared::Cl2Rc_GroupAction> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_GroupAction>;
    // eAction selects what is done, so a further group action needs a new enum value and no new
    // class here.
    static std::shared_ptr<Handler> SendRequest(Rc& rc, MMO::Common::Operations::EGroupAction eAction,
                                                Callback callback);
};

class Cl2Rc_ServerQuestionResult : public ClientOperation<Shared::Cl2Rc_ServerQuestionResult> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_ServerQuestionResult>;
    // A result of false is sent as an answer too, which is not the same as sending nothing.
    static std::shared_ptr<Handler> SendRequest(Rc& rc, const std::string& guid, bool result,
                                                Callback callback);
};

// Takes the same arguments as Cl2Rc_GetUserInfo but is an operation of its own, so the Handler
// types of the two are not interchangeable.
class Cl2Rc_GetAccountInfo : public ClientOperation<Shared::Cl2Rc_GetAccountInfo> {
public:
    using Handler = RcHandler<Shared::Cl2Rc_GetAccountInfo>;
    static std::shared_ptr<Handler> SendRequest(Rc& rc, int32_t accId, Callback callback);
};

}  // namespace MMO::Client::Vantor::Operations
