#pragma once
// The account cache of one reception connection: the connection's listener,
// the handler factory of its pushed events and the client's copy of the
// logged-in account. One per RcClient::Init.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/OrderedMap.h"
#include "client/ERcConnectState.h"
#include "client/IRcListener.h"
#include "client/NetSettings.h"
#include "client/Peer.h"
#include "client/reception/AccountRecords.h"
#include "client/reception/ActiveUpgrade.h"
#include "client/reception/BoxSlots.h"
#include "client/reception/ClientOperation.h"
#include "client/reception/Group.h"
#include "client/reception/PlayerStorage.h"
#include "client/reception/TopPlayers.h"
#include "engine/core/Event.h"
#include "model/events/IEventDataDb.h"
#include "model/events/ReceptionEvents.h"
#include "model/operations/catalog/BoxOperations.h"
#include "model/operations/catalog/ClanOperations.h"
#include "model/operations/catalog/InfoRecords.h"
#include "model/operations/catalog/RewardOperations.h"
#include "model/serializer/VorbValues.h"

namespace MMO::Client::Vantor {

class ClientContext;

class Rc : public MMO::Network::IClietNetworkListener, public MMO::Common::Events::IEventDataDb {
public:
    using ClanInfoRecord = MMO::Common::Operations::Cl2Rc_GetClanInfo::Response;
    using EGameRules = MMO::Common::World::EGameRules;
    using FriendInfo = MMO::Common::Operations::FriendInfo;
    using ItemPtr = std::shared_ptr<MMO::Common::Inventory::SItemInfo>;
    template <class... A>
    using Event = Oradun::Engine::Event<A...>;

    // Becomes Instance() of the current client context; starts DISCONNECT.
    // Neither is owned; both outlive the cache.
    Rc(IRcListener* listener, NetSettings* settings);
    ~Rc() override;
    Rc(const Rc&) = delete;
    Rc& operator=(const Rc&) = delete;

    // The current context's newest cache; throws std::logic_error when none.
    static Rc& Instance();
    static Rc* TryInstance();

    // ---- connection ----
    // [Units: s] of the engine's real time an exchange waits for its answer
    // before it fails with a time-out.
    static constexpr double kExchangeTimeoutSeconds = 30.0;

    // Connects the peer (not owned) and registers the reception operations;
    // false, still DISCONNECT and nothing registered, when the transport
    // cannot start.
    bool Init(Peer* peer);
    // Services the peer (status changes, responses and events arrive here),
    // then fails the exchanges past their deadline.
    void Update();
    // The one path of the reception operations. False without a peer
    // (nothing logged), for a code the peer does not take (logged "Invalid
    // operation request! "), or when the request could not leave (its
    // callback has had FAULED).
    bool RequestOperation(MMO::Common::Operations::EType eType,
                          std::shared_ptr<MMO::Common::IOperationHandler> handler,
                          Operations::Callback callback, bool bReliable);
    void SetDisconnected(MMO::Network::StatusCode) override {}
    void OnEvent(const MMO::Network::Packets::EventData& eventData) override;
    void OnOperationResponse(const MMO::Network::OperationResponse& response) override;
    void OnStatusChanged(MMO::Network::StatusCode statusCode) override;
    std::shared_ptr<MMO::Common::Events::IEventHandler> Instance(
        MMO::Common::Events::EDataType type) override;

    ERcConnectState ConnectState = ERcConnectState::DISCONNECT;
    Peer* PeerRef() const { return m_peer; }
    IRcListener* Listener() const { return m_listener; }
    ClientContext& Context() const { return m_ctx; }

    // ---- currencies and experience: a change raises (old, new) first ----
    int32_t Golds() const { return m_iGoldsCount; }
    void Golds(int32_t value);
    int32_t Money() const { return m_iMoneyCount; }
    void Money(int32_t value);
    int32_t Xp() const { return m_iXpCount; }
    void Xp(int32_t value);
    // The player level for Xp.
    int32_t Level() const;

    // [Units: s] whole seconds to the VIP end; negative once past.
    int32_t VipEndSecondsTime() const;
    void VipEndSecondsTime(int32_t seconds);
    bool IsVip() const { return VipEndSecondsTime() > 0; }

    const std::shared_ptr<ActiveUpgrade>& GetActiveUpgrade() const { return m_activeUpgrade; }
    // Stores, then raises OnChangeActiveUpgrade.
    void SetActiveUpgrade(std::shared_ptr<ActiveUpgrade> upgrade);

    bool IsClanLeader() const;
    bool IsClanOfficerOrLeader() const;

    // ---- storage questions: "none"/false before the login answer ----
    bool IsHaveWeapon(int32_t weaponId) const;
    bool IsHaveCustomItem(int32_t customId) const;
    bool IsHaveVehicleItem(int32_t vehicleId) const;
    ItemPtr FindItem(int32_t itemId) const;
    // The item when it is a robot.
    ItemPtr GetVehicleByItemId(int32_t itemId) const;
    MMO::Common::Inventory::Storage::VehicleStoragePtr TryGetEquipSlotValue(
        DbProxy::StaticData::EAccountSlotType slotType) const;
    // The first weapon item of that weapon id with a count above 0.
    ItemPtr GetItemByWeaponId(int32_t weaponId) const;
    // False for an id the table does not hold.
    bool IsHaveResourceToBuyVehicle(int32_t vehicleId) const;
    bool IsHaveResourceToBuyCustom(int32_t customId) const;

    // ---- requests through the cache, without callback ----
    void SelectedVechicle(int32_t slot, int32_t vehicleItemId);
    // Stores CustomHatId first, then tells the server.
    void SetHatId(int32_t hatId);
    void TryBanChat(int32_t channel, const std::string& name, const std::string& message, int32_t hours,
                    int32_t accId);
    void GetBundles(Operations::Callback callback);

    // ---- chat store ----
    // The channel's list; an unknown channel gives a new empty list, not kept.
    std::vector<SChatMessage>& GetChatMessages(int32_t channelId);
    void ClearChatMessages(int32_t channelId) { m_arChatMessages.erase(channelId); }
    std::set<int32_t>& NotReadedMessages() { return m_arNewMessagesInChannels; }

    bool IsFriend(int32_t accId) const;
    void OnGameEnd(const void* data, int32_t avatarId) {
        (void)data;
        (void)avatarId;
    }

    // ---- members ----
    std::map<int32_t, std::vector<SChatMessage>> m_arChatMessages;
    std::set<int32_t> m_arNewMessagesInChannels;
    TopPlayers m_topPlayers;
    TopPlayers& TopPlayersInfo() { return m_topPlayers; }
    Oradun::Vorb::DateTime m_vipTimeEnd{0, Oradun::Vorb::DateTime::Kind::Local};  // the minimum until set
    std::vector<GameServerInfo> m_gameServers;

    Event<std::string, std::string, EGameRules> OnRequestJoinGame{"Rc.OnRequestJoinGame"};
    Event<int32_t, int32_t> OnGoldChanges{"Rc.OnGoldChanges"};
    Event<std::string, int32_t> OnStartSales{"Rc.OnStartSales"};
    Event<int32_t, int32_t> OnXpChanges{"Rc.OnXpChanges"};
    Event<int32_t, int32_t> OnMoneyChanges{"Rc.OnMoneyChanges"};
    Event<const SChatMessage&> OnChatMessageResponce{"Rc.OnChatMessageResponce"};
    Event<> OnChangeActiveUpgrade{"Rc.OnChangeActiveUpgrade"};
    Event<const MMO::Common::Events::Rc2Cl_AddFriendRequest&> OnAddFriendRequest{"Rc.OnAddFriendRequest"};
    Event<const MMO::Common::Events::Rc2Cl_ChangeFriendState&> OnChangeFriendState{"Rc.OnChangeFriendState"};
    Event<const MMO::Common::Events::Rc2Cl_ChangeGroupState&> OnChangeGroupState{"Rc.OnChangeGroupState"};
    Event<const MMO::Common::Events::Rc2Cl_GroupRequest&> OnGroupRequest{"Rc.OnGroupRequest"};
    Event<const MMO::Common::Events::Rc2Cl_ChangeItemUpgrade&> OnChangeItemUpgrade{"Rc.OnChangeItemUpgrade"};
    Event<const MMO::Common::Events::Rc2Cl_QuestionTask&> OnServerQuestionTask{"Rc.OnServerQuestionTask"};
    Event<const MMO::Common::Events::Rc2Cl_ClanEvent&> OnClanEvent{"Rc.OnClanEvent"};
    Event<const Oradun::Vorb::OrderedMap<std::string, std::string>&> OnReciveOtherAcc{"Rc.OnReciveOtherAcc"};
    Event<const MMO::Common::Operations::Cl2Rc_TryReleaseBox::Response&> onReleaseBox{"Rc.onReleaseBox"};

    std::optional<std::vector<MMO::Common::Events::Rc2Cl_QuestionTask>> Tasks;
    int32_t DailyBoxRouletteIndex = 0;
    std::shared_ptr<Vantor::Group> Group;
    std::shared_ptr<SpecialOffersSvInfo> SpecialOffers;
    Vantor::BoxSlots BoxSlots;
    std::shared_ptr<ClanInfoRecord> ClanInfo;
    std::optional<std::vector<MMO::Common::Operations::Cl2Rc_GetTopClans::CashItem>> TopClans;
    std::shared_ptr<Vantor::SalesInfo> SalesInfo;
    std::shared_ptr<Inventory::PlayerStorage> Storage;
    std::optional<std::vector<FriendInfo>> Friends;
    bool RemoveAds = false;
    int32_t DailyStep = 0;
    int32_t CustomHatId = 0;
    int32_t AccountId = 0;
    int32_t ClanId = 0;  // -1: no clan
    Oradun::Vorb::NString UserName;
    Oradun::Vorb::NString Token;  // a secret: never logged
    int32_t ChatBannedMinutesTime = 0;
    int32_t AccountType = 0;  // EAccountType value
    int32_t AccountCreateSecondsTime = 0;
    float LoginTime = 0;  // [Units: s] game time of the last successful login
    MMO::Common::Operations::SalesInfo Sales;
    Bundle StarterBundle;
    Bundle RotateBundle;

private:
    void OnEvent_Rc2Cl_JoinGame(const MMO::Common::Events::Rc2Cl_JoinGame& e);
    void OnEvent_Rc2Cl_StartSale(const MMO::Common::Events::Rc2Cl_StartSale& e);
    void OnEvent_Rc2Cl_ChatMessage(const MMO::Common::Events::Rc2Cl_ChatMessage& e);
    void OnEvent_Rc2Cl_AddFriendRequest(const MMO::Common::Events::Rc2Cl_AddFriendRequest& e);
    void OnEvent_Rc2Cl_ChangeFriendState(const MMO::Common::Events::Rc2Cl_ChangeFriendState& e);
    void OnEvent_Rc2Cl_ChangeGroupState(const MMO::Common::Events::Rc2Cl_ChangeGroupState& e);
    void OnEvent_Rc2Cl_GroupRequest(const MMO::Common::Events::Rc2Cl_GroupRequest& e);
    void OnEvent_Rc2Cl_ChangeItemUpgrade(const MMO::Common::Events::Rc2Cl_ChangeItemUpgrade& e);
    void OnEvent_Rc2Cl_UpdateStaticDb(const MMO::Common::Events::Rc2Cl_UpdateStaticDb& e);
    void OnEvent_Rc2Cl_QuestionTask(const MMO::Common::Events::Rc2Cl_QuestionTask& e);
    void OnEvent_Rc2Cl_UpdateClanInfo(const MMO::Common::Events::Rc2Cl_UpdateClanInfo& e);
    void OnEvent_Rc2Cl_ClanEvent(const MMO::Common::Events::Rc2Cl_ClanEvent& e);

    void RegisterOperations();
    // One place for every state change, so each is logged.
    void SetConnectState(ERcConnectState state);

    ClientContext& m_ctx;
    IRcListener* m_listener;
    NetSettings* m_settings;
    Peer* m_peer = nullptr;
    int32_t m_iGoldsCount = 0;
    int32_t m_iMoneyCount = 0;
    int32_t m_iXpCount = 0;
    std::shared_ptr<ActiveUpgrade> m_activeUpgrade;
    std::vector<SChatMessage> m_scratchChannel;  // the unknown channel's list, not kept
};

}  // namespace MMO::Client::Vantor
