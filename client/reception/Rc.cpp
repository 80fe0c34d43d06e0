/*
 * Keeps the client's copy of a logged-in account and links it to the reception connection.
 * Requests leave through the peer's operations manager. Answers, pushed events and status changes
 * come back while Update services the peer, and they change the balances, state and records that
 * the queries here read. Init has to run first, since without a peer Update does nothing and
 * requests are refused. Exceptions from a response, an event or an expiring exchange are logged
 * where they are dispatched, so one failure does not stop the frames after it.
 */
#include "client/reception/Rc.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "client/ClientContext.h"
#include "client/ConnectionKey.h"
#include "client/PeerLog.h"
#include "client/reception/ClanOperations.h"
#include "client/reception/GameTime.h"
#include "client/reception/Operations.h"
#include "database/StaticDb.h"
#include "database/rules/PlayerUtils.h"
#include "model/events/EventDataReader.h"
#include "model/operations/catalog/OperationCatalogue.h"

namespace MMO::Client::Vantor {

namespace Ops = MMO::Common::Operations;
using MMO::Network::StatusCode;

namespace {
// The limiter's source for what the reception server makes us log.
constexpr std::string_view kLogSource = "reception";
}  // namespace

// The listener may be null, as every use of it is checked, but settings are dereferenced by Init
// without a check.
Rc::Rc(IRcListener* listener, NetSettings* settings)
    : m_ctx(ClientContext::Current()), m_listener(listener), m_settings(settings) {
    // The newest cache takes the slot even while an older one still lives; from then on Instance()
    // and TryInstance() answer with this one.
    m_ctx.NewestRcSlot() = this;
}

Rc::~Rc() {
    // Only the cache that holds the slot empties it. If A is created, then B, destroying A leaves
    // B in place; clearing unconditionally would make Instance() throw while B is still alive.
    // Destroying B does not bring A back.
    if (m_ctx.NewestRcSlot() == this) m_ctx.NewestRcSlot() = nullptr;
}

// Gives null both when there is no current context and when the context has no cache, so callers
// that may run outside a session can test the result instead of catching.
Rc* Rc::TryInstance() {
    auto* ctx = ClientContext::TryCurrent();
    return ctx ? ctx->NewestRcSlot() : nullptr;
}

Rc& Rc::Instance() {
    Rc* rc = ClientContext::Current().NewestRcSlot();
    if (!rc) throw std::logic_error("No reception cache exists in this client.");
    return *rc;
}

// ---- connection ----

bool Rc::Init(Peer* peer) {
    // Stored before the connect attempt, so after a failed Init the peer stays set and PeerRef()
    // still returns it.
    m_peer = peer;
    auto& log = m_ctx.Engine().Log();
    log.Log("Connect to RC: " + m_settings->ServerAddress);
    if (m_peer) m_peer->SetExchangeDeadline(m_ctx.Engine().Clock(), kExchangeTimeoutSeconds);
    if (!m_peer || !m_peer->Connect(m_settings->ServerAddress, m_settings->ServerPort, ConnectionKey()))
        return false;
    // Reached only once the transport has started. CONNECT itself comes later through
    // OnStatusChanged, when Update services the peer, so the operations below are registered
    // before the first answer can be dispatched.
    SetConnectState(ERcConnectState::WAITING_FOR_CONNECT);
    RegisterOperations();
    return true;
}

namespace {
// The fold over the comma operator registers one new object per listed type, from left to right.
template <class... T>
void RegisterAll(MMO::Network::Operations::ClientOperationsManager& m) {
    (m.Register(std::make_shared<T>()), ...);
}
// For operations that need no client class of their own: the generic client operation is used
// directly on the shared request type.
template <class S>
using Plain = Operations::ClientOperation<S>;
}  // namespace

void Rc::RegisterOperations() {
    namespace C = Operations;
    // A code missing from this list has no operation in the manager, so RequestOperation refuses
    // it and logs it as invalid. A new operation therefore has to be added here as well as
    // defined.
    RegisterAll<
        C::Login, Plain<Ops::GameRequest>, C::TryBuyVehicle, C::Cl2Rc_TryChangeName, C::Cl2Sv_BuyGolds,
        C::Cl2Rc_ChatMessage, C::Cl2Rc_ChatState, C::Cl2Rc_ChatBan, C::Cl2Rc_FindFriend, C::Cl2Rc_GetUserInfo,
        C::Cl2Rc_TryAddFriend, C::Cl2Rc_AddFriendSuccess, C::Cl2Rc_TryAddToGroup, C::Cl2Rc_AddToGroupSuccess,
        C::Cl2Rc_GroupAction, C::Cl2Rc_TryStartUpgrade, C::Cl2Rc_TryEndUpgrade, C::Cl2Rc_GetReward,
        C::Cl2Rc_GetTopInfo, C::Cl2Rc_TrySaveLoadAcc, Plain<Ops::Cl2Rc_GetGameServersList>,
        Plain<Ops::Cl2Rc_UpdateGameServersInfo>, Plain<Ops::Cl2Rc_CreateCustomGame>,
        Plain<Ops::Cl2Rc_GetOpenGameRooms>, Plain<Ops::Cl2Rc_JoinToCustomGame>, C::Cl2Rc_TryCreateClan,
        C::Cl2Rc_GetTopClans, C::Cl2Rc_GetClanInfo, C::Cl2Rc_KickFromClan, C::Cl2Rc_ServerQuestionResult,
        C::Cl2Rc_InviteToClan, C::Cl2Rc_TryBuyWeapon, C::Cl2Rc_TryBuyCustomItem, C::Cl2Rc_DeleteFriend,
        C::Cl2Rc_ConsumeWeapon, C::Cl2Rc_GetBundles, C::Cl2Rc_TryChangeEquipSlot, C::Cl2Rc_GetBoxesState,
        C::Cl2Rc_TryStartOpenBox, C::Cl2Rc_TryEndOpenBox, C::Cl2Rc_TryReleaseBox, C::Cl2Rc_GetNextRewardInfo,
        Plain<Ops::Cl2Rc_DeveloperHack>, C::Cl2Rc_GetSpecialOffers, C::Cl2Rc_TryExecAccountEvent,
        C::Cl2Rc_TryOpenRollBox, C::Cl2Rc_ChangeCustomItem, C::Cl2Rc_ChangeVehicle, C::Cl2Rc_GetAccountInfo,
        C::Cl2Rc_ChangeWeaponSkin, C::Cl2Rc_BuyTimeByVideoAds, C::Cl2Rc_TryChangeItemLink,
        C::Cl2Rc_ClanChangeSettings, C::Cl2Rc_ActionClanRequest, C::Cl2Rc_CreateClanRequest,
        C::Cl2Rc_TryBuyFromClanShop, C::Cl2Rc_FindClan, Plain<Ops::Cl2Rc_DownloadData>>(m_peer->OpManager());
}

void Rc::Update() {
    if (!m_peer) return;
    // Runs before the expiry below, so an answer that arrives in this very update still completes
    // its exchange instead of losing to the deadline.
    m_peer->Service();
    // A dispatch point like a response: a failing callback ends its own
    // exchange only.
    try {
        m_peer->OpManager().ExpireExchanges();
    } catch (const std::exception& e) {
        PeerLog::Of(m_ctx.Engine()).Exception(kLogSource, e, "Rc.Update");
    }
    PeerLog::Of(m_ctx.Engine()).Flush();
}

bool Rc::RequestOperation(Ops::EType eType, std::shared_ptr<MMO::Common::IOperationHandler> handler,
                          Operations::Callback callback, bool bReliable) {
    if (!m_peer) return false;
    // Stays 0 unless the manager gives the exchange an id, which is how the two kinds of refusal
    // are told apart after the call.
    int32_t id = 0;
    if (m_peer->OpManager().RequestOperation(eType, std::move(handler), std::move(callback), bReliable, &id))
        return true;
    // An exchange that took an id was refused later and has told its
    // callback; only a code without an operation is an invalid request.
    if (id == 0) m_ctx.Engine().Log().Log(std::string("Invalid operation request! ") + Ops::ToString(eType));
    return false;
}

void Rc::OnOperationResponse(const MMO::Network::OperationResponse& response) {
    if (!m_peer) return;
    // A dispatch point: a failing completion step or callback drops this
    // frame only.
    try {
        m_peer->OpManager().OnOperationResponsed(response);
    } catch (const std::exception& e) {
        PeerLog::Of(m_ctx.Engine()).Exception(kLogSource, e, "Rc.OnOperationResponse");
    }
}

void Rc::OnEvent(const MMO::Network::Packets::EventData& eventData) {
    try {
        // An event without parameters is read with an empty span. The span only views the bytes
        // and does not own them.
        std::span<const uint8_t> data;
        if (eventData.Parameters()) data = *eventData.Parameters();
        // This cache is passed as the factory: the reader gets the handler for the event code
        // through the Instance(EDataType) override. A null handler means that the event could not
        // be read and leads to the log below.
        auto handler = MMO::Common::Events::EventDataReader::ReadData(*this, eventData.Code(), data,
                                                                      eventData.DataOffset());
        if (handler) {
            handler->Exec();
            return;
        }
        const auto code = static_cast<MMO::Common::Events::EDataType>(eventData.Code());
        auto& limits = PeerLog::Of(m_ctx.Engine());
        // The limiter decides whether this message may be written, so a server repeating an
        // unreadable event does not flood the log. A code without an enum name is printed as its
        // number.
        if (limits.Admit(kLogSource, "Invalid reading event data"))
            m_ctx.Engine().Log().LogError(std::string("RC_NET: Invalid reading event data! Event:") +
                                          std::string(EnumName(code).empty() ? std::to_string(int(code))
                                                                             : std::string(EnumName(code))));
    } catch (const std::exception& e) {
        PeerLog::Of(m_ctx.Engine()).Exception(kLogSource, e, "Rc.OnEvent");
    }
}

void Rc::OnStatusChanged(StatusCode statusCode) {
    switch (statusCode) {
        case StatusCode::Connect:
            // The state changes before the listener is told, so a listener that looks at
            // ConnectState already sees the new value. The disconnect branch keeps the same order.
            SetConnectState(ERcConnectState::CONNECT);
            if (m_listener) m_listener->OnConnect();
            break;
        case StatusCode::Disconnect:
        case StatusCode::TimeoutDisconnect:
            SetConnectState(ERcConnectState::DISCONNECT);
            // Only the group is dropped here; balances, storage, friends and the other account
            // records keep their last values after a disconnect.
            Group.reset();
            if (m_listener) m_listener->OnDisconnect(statusCode);
            break;
    }
}

void Rc::SetConnectState(ERcConnectState state) {
    // Repeating the current state is neither stored nor logged, so each log line marks a real
    // transition.
    if (state == ConnectState) return;
    m_ctx.Engine().Log().LogFormat("RC_NET: connect state {} -> {}", EnumName(ConnectState), EnumName(state));
    ConnectState = state;
}

// ---- currencies and experience ----

void Rc::Golds(int32_t value) {
    if (value == m_iGoldsCount) return;
    // Raised before the store: a handler that calls Golds() still reads the old balance and must
    // take the new one from its second argument. Money and Xp follow the same order.
    OnGoldChanges.Invoke(m_iGoldsCount, value);
    m_iGoldsCount = value;
}

void Rc::Money(int32_t value) {
    if (value == m_iMoneyCount) return;
    OnMoneyChanges.Invoke(m_iMoneyCount, value);
    m_iMoneyCount = value;
}

void Rc::Xp(int32_t value) {
    if (value == m_iXpCount) return;
    OnXpChanges.Invoke(m_iXpCount, value);
    m_iXpCount = value;
}

int32_t Rc::Level() const {
    return DbProxy::StaticData::Player::PlayerUtils::Xp2Level(m_iXpCount);
}

namespace {
using Oradun::Vorb::DateTime;
int64_t LocalNowTicks(ClientContext& ctx) {
    return ctx.Engine().Wall().LocalNow().ticks;
}
}  // namespace

int32_t Rc::VipEndSecondsTime() const {
    // The division truncates toward zero: with 1.5 seconds left the result is 1, with 0.5 left it
    // is 0, so IsVip() turns false within the last second. The 64-bit result is limited to the
    // int32 range before the cast, because an end that was never set lies too far back to fit.
    const int64_t s = (m_vipTimeEnd.ticks - LocalNowTicks(m_ctx)) / DateTime::TicksPerSecond;
    if (s > INT32_MAX) return INT32_MAX;
    if (s < INT32_MIN) return INT32_MIN;
    return int32_t(s);
}

void Rc::VipEndSecondsTime(int32_t seconds) {
    // The end is kept as a moment on the local wall clock, so the remaining time shrinks without
    // updates but also shifts if that clock is changed. The seconds are widened first, because the
    // product in ticks would overflow 32 bits; a negative count gives an end in the past.
    int64_t t = LocalNowTicks(m_ctx) + int64_t(seconds) * DateTime::TicksPerSecond;
    t = std::clamp(t, DateTime::MinTicks, DateTime::MaxTicks);
    m_vipTimeEnd = DateTime{t, DateTime::Kind::Local};
}

void Rc::SetActiveUpgrade(std::shared_ptr<ActiveUpgrade> upgrade) {
    m_activeUpgrade = std::move(upgrade);
    // Raised on every call, even for the same or a null upgrade, and after the store, so handlers
    // can read the new value through GetActiveUpgrade().
    OnChangeActiveUpgrade.Invoke();
}

bool Rc::IsClanLeader() const {
    return ClanInfo && ClanInfo->m_leaderId == AccountId;
}

bool Rc::IsClanOfficerOrLeader() const {
    if (!ClanInfo) return false;
    // Checked before the member list, so the leader passes even when the clan record carries no
    // members.
    if (IsClanLeader()) return true;
    if (!ClanInfo->m_members) return false;
    for (const auto& m : *ClanInfo->m_members)
        if (m.m_id == AccountId) return m.m_isOfficer;
    return false;
}

// ---- storage questions ----

bool Rc::IsHaveWeapon(int32_t weaponId) const {
    return Storage && Storage->IsHaveWeapon(weaponId);
}
bool Rc::IsHaveCustomItem(int32_t customId) const {
    return Storage && Storage->IsHaveCustomItem(customId);
}
bool Rc::IsHaveVehicleItem(int32_t vehicleId) const {
    return Storage && Storage->IsHaveVehicleItem(vehicleId);
}

Rc::ItemPtr Rc::FindItem(int32_t itemId) const {
    return Storage ? Storage->FindItem(itemId) : nullptr;
}

Rc::ItemPtr Rc::GetVehicleByItemId(int32_t itemId) const {
    auto item = FindItem(itemId);
    return item && item->IsVehicle() ? item : nullptr;
}

MMO::Common::Inventory::Storage::VehicleStoragePtr Rc::TryGetEquipSlotValue(
    DbProxy::StaticData::EAccountSlotType slotType) const {
    return Storage ? Storage->GetVehcile(slotType) : nullptr;
}

Rc::ItemPtr Rc::GetItemByWeaponId(int32_t weaponId) const {
    if (!Storage) return nullptr;
    // The lock covers the whole walk, so the item map must not be changed elsewhere without it.
    // The returned shared pointer keeps the item alive after the lock is released.
    std::lock_guard lock(Storage->LockItems());
    for (const auto& [id, item] : Storage->Items())
        if (item && item->IsWeapon() && item->m_weaponId == weaponId && item->m_count > 0) return item;
    return nullptr;
}

namespace {
template <class Table>
bool HasResource(const Table& table, int32_t id, int32_t money, int32_t golds) {
    if (!table) return false;
    const auto* row = table->Find(id);
    // A missing row, an empty row and a row without a price all count as not affordable, so a null
    // price is never treated as free.
    if (!row || !*row || !(*row)->price) return false;
    const bool hard = (*row)->is_hard_price && (*row)->is_hard_price->Value() == 1;
    // A balance equal to the price is enough: 100 against a price of 100 passes, 99 does not.
    return (hard ? money : golds) >= (*row)->price->Value();
}
}  // namespace

bool Rc::IsHaveResourceToBuyVehicle(int32_t vehicleId) const {
    return HasResource(DbProxy::StaticDb::Instance().vehicle, vehicleId, m_iMoneyCount, m_iGoldsCount);
}

bool Rc::IsHaveResourceToBuyCustom(int32_t customId) const {
    return HasResource(DbProxy::StaticDb::Instance().custom_item, customId, m_iMoneyCount, m_iGoldsCount);
}

// ---- requests through the cache ----

void Rc::SelectedVechicle(int32_t slot, int32_t vehicleItemId) {
    // The empty callback means the caller is not told how the request ended; the same holds for
    // SetHatId and TryBanChat.
    Operations::Cl2Rc_TryChangeEquipSlot::SendRequest(*this, slot, vehicleItemId, {});
}

void Rc::SetHatId(int32_t hatId) {
    CustomHatId = hatId;
    Operations::Cl2Rc_ChangeCustomItem::SendRequest(*this, hatId, {});
}

void Rc::TryBanChat(int32_t channel, const std::string& name, const std::string& message, int32_t hours,
                    int32_t accId) {
    Operations::Cl2Rc_ChatBan::SendRequest(*this, channel, name, message, hours, accId, {});
}

void Rc::GetBundles(Operations::Callback callback) {
    Operations::Cl2Rc_GetBundles::SendRequest(*this, AccountId, std::move(callback));
}

// ---- chat and friends ----

std::vector<SChatMessage>& Rc::GetChatMessages(int32_t channelId) {
    auto it = m_arChatMessages.find(channelId);
    if (it != m_arChatMessages.end()) return it->second;
    // All unknown channels share this one list, and it is emptied at each such lookup. Messages
    // added through the returned reference are lost at the next one, and two references from
    // unknown channels name the same list. To keep messages, the channel must first be created in
    // m_arChatMessages.
    m_scratchChannel.clear();
    return m_scratchChannel;
}

bool Rc::IsFriend(int32_t accId) const {
    // Until a friend list has been set, nobody counts as a friend.
    if (!Friends) return false;
    for (const auto& f : *Friends)
        if (f.m_id == accId) return true;
    return false;
}

}  // namespace MMO::Client::Vantor
