/*
 * Sends the account operations to the reception server and applies their answers to the account
 * cache in Rc. Each SendRequest makes a handler, fills its request and gives handler and callback
 * to Send. Where an answer changes the cache, the handler's OnStart reads m_response, sometimes
 * together with m_request, and writes balances, storage, box slots, friends or the active upgrade.
 * The failure handlers of the box operations load the slots again before the base class deals with
 * the failure. Login installs the storage, so the other handlers test for it before they use it.
 */
#include "client/reception/Operations.h"

#include <algorithm>
#include <stdexcept>

#include "client/ClientContext.h"
#include "client/reception/GameTime.h"
#include "client/reception/Rc.h"
#include "database/Data.h"

namespace MMO::Client::Vantor::Operations {

// Besides the caller's values the request carries two the client finds itself: the version of its
// static data and the local offset from UTC in minutes, read from the wall clock of rc's context
// when the request is built.
std::shared_ptr<Login::Handler> Login::SendRequest(Rc& rc, const std::string& accessGuid,
                                                   const std::string& config, uint8_t platform,
                                                   const std::string& countryCode, const std::string& city,
                                                   const std::string& deviceInfo, Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    auto& r = *h->Request();
    r.m_accessGuid = accessGuid;
    r.m_dataVersion = DbProxy::StaticData::Data::DATA_VERSION;
    r.m_jsonParams = config;
    r.m_platformId = platform;
    r.m_timeUtcOffsetMinutes = rc.Context().Engine().Wall().LocalOffsetMinutes();
    r.m_countryCode = countryCode;
    r.m_city = city;
    r.m_deviceInfo = deviceInfo;
    return Send<Shared::Login>(rc, std::move(h), std::move(callback));
}

// Only an eNORMAL answer fills the cache; any other login type leaves the account fields as they
// were and does not call the listener. Within the block the order counts: balances, storage,
// friends and a running upgrade are in place before OnLogining, so the listener can already read
// them.
EOpRet Login::Handler::OnStart() {
    Rc& rc = *m_rc;
    const auto& a = *m_response;
    if (a.m_eLoginType == Shared::ELoginType::eNORMAL) {
        rc.AccountId = a.m_iAccontId;
        rc.Token = a.m_strConnectionToken;
        rc.Golds(a.m_iGolds);
        rc.Xp(a.m_xp);
        rc.UserName = a.m_strUserName;
        rc.Money(a.m_iMoney);
        rc.ChatBannedMinutesTime = a.m_iChatBannedMinutesTime;
        rc.AccountType = a.m_iAccountType;
        rc.AccountCreateSecondsTime = a.m_iAccontCreateSecondsTime;
        // Game time in seconds at the moment of the answer, to be compared with GameTimeNow and
        // not with wall clock times.
        rc.LoginTime = GameTimeNow();
        rc.VipEndSecondsTime(a.m_vipEndSecondsTime);
        rc.ClanId = a.m_clanId;
        // The answer carries a number here; everything but 0 counts as true.
        rc.RemoveAds = a.m_removeAds != 0;
        rc.DailyStep = a.m_dailyStep;
        // The value does not come from the answer: a fixed -1 makes sure that one from an earlier
        // login does not live on.
        rc.CustomHatId = -1;
        // Without a sales record the figures already in the cache stay.
        if (a.m_sales) {
            const auto& s = *a.m_sales;
            auto& d = rc.Sales;
            // Copied field by field, so a size added to the record needs its own line here or it
            // never reaches the cache.
            d.small_x15 = s.small_x15;
            d.small_x20 = s.small_x20;
            d.medium_x15 = s.medium_x15;
            d.medium_x20 = s.medium_x20;
            d.big_x15 = s.big_x15;
            d.big_x20 = s.big_x20;
            d.big2_x15 = s.big2_x15;
            d.big2_x20 = s.big2_x20;
            d.ultra_x15 = s.ultra_x15;
            d.ultra_x20 = s.ultra_x20;
        }
        // An absent equipment record gives an empty storage.
        auto storage = std::make_shared<Inventory::PlayerStorage>();
        storage->Init(a.m_equip ? *a.m_equip : MMO::Common::Inventory::StorageInitData{}, 0);
        // Installed only after Init, so the cache never holds a storage that is still being
        // filled. Each normal login makes a new storage object; an item pointer kept from before
        // belongs to the old one and no longer shows the account's state.
        rc.Storage = storage;
        rc.Friends = a.m_friends;
        if (a.m_upgrageInfo) {
            // The upgrade has to point at the item object inside the new storage, because
            // Cl2Rc_TryEndUpgrade later writes the new level through that pointer. For an id the
            // storage does not hold, nothing is installed.
            if (auto item = storage->FindItem(a.m_upgrageInfo->m_itemId)) {
                auto up = std::make_shared<ActiveUpgrade>();
                up->Item = std::move(item);
                up->TimeDiff = a.m_upgrageInfo->m_timeDiff;
                up->Level = a.m_upgrageInfo->m_level;
                // Kept beside TimeDiff so that the time passed since the answer can be worked out:
                // stored at 100 s and read at 130 s, 30 s have gone by.
                up->ResponceTime = GameTimeNow();
                rc.SetActiveUpgrade(std::move(up));
            }
        }
        // The listener is optional, and so is the token: without one the listener gets an empty
        // string.
        if (auto* l = rc.Listener()) l->OnLogining(rc.AccountId, rc.Token.value_or(std::string()));
    }
    // -1 stands for no clan. This comes after the block above so that the clan id just received is
    // the one asked for. The empty callback is enough, as the answer reaches the cache through
    // OnStart of Cl2Rc_GetClanInfo.
    if (rc.ClanId != -1) Cl2Rc_GetClanInfo::SendRequest(rc, rc.ClanId, {});
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_GetClanInfo::Handler> Cl2Rc_GetClanInfo::SendRequest(Rc& rc, int32_t clanId,
                                                                           Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_clanId = clanId;
    return Send<Shared::Cl2Rc_GetClanInfo>(rc, std::move(h), std::move(callback));
}

// Keeps the answer only if it describes the player's own clan at the time it arrives. With ClanId
// 5, an answer for clan 7 leaves ClanInfo alone, and so does an answer for 5 that comes in after
// ClanId has changed to 8.
EOpRet Cl2Rc_GetClanInfo::Handler::OnStart() {
    if (m_request->m_clanId == m_rc->ClanId) m_rc->ClanInfo = m_response;
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Sv_BuyGolds::Handler> Cl2Sv_BuyGolds::SendRequest(Rc& rc, int32_t iCount, bool bBuyGolds,
                                                                     Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    auto& r = *h->Request();
    r.m_strOrder = std::string();
    r.m_strTransaction = std::string();
    r.m_strToken = std::string();
    r.m_productName = std::string();
    r.m_googleIapToken = std::string();
    // The count goes out only for a purchase of gold; otherwise m_iGolds keeps the default of the
    // request.
    if (bBuyGolds) r.m_iGolds = iCount;
    return Send<Shared::Cl2Sv_BuyGolds>(rc, std::move(h), std::move(callback));
}

// Takes balances and items over only on success. Null entries in the list are skipped, and without
// a storage the items are left out while the balances still count.
EOpRet Cl2Sv_BuyGolds::Handler::OnStart() {
    const auto& a = *m_response;
    if (a.m_bSuccess) {
        m_rc->Golds(a.m_iGolds);
        m_rc->Money(a.m_iMoney);
        if (a.m_newItems && m_rc->Storage)
            for (const auto& item : *a.m_newItems)
                if (item) m_rc->Storage->InsertItem(item, true);
    }
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_GetBoxesState::Handler> Cl2Rc_GetBoxesState::SendRequest(Rc& rc, Callback callback) {
    return Send<Shared::Cl2Rc_GetBoxesState>(rc, std::make_shared<Handler>(&rc), std::move(callback));
}

// SetRcState gets the state from the server as a whole; an answer without one leaves the slots as
// they are.
EOpRet Cl2Rc_GetBoxesState::Handler::OnStart() {
    if (m_response->m_state) m_rc->BoxSlots.SetRcState(*m_response->m_state);
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_TryStartOpenBox::Handler> Cl2Rc_TryStartOpenBox::SendRequest(Rc& rc, int32_t slotIndex,
                                                                                   Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_boxSlotIndex = slotIndex;
    return Send<Shared::Cl2Rc_TryStartOpenBox>(rc, std::move(h), std::move(callback));
}

// The answer brings the slots as they are after the attempt, so no second request for them is
// needed.
EOpRet Cl2Rc_TryStartOpenBox::Handler::OnStart() {
    if (m_response->m_state) m_rc->BoxSlots.SetRcState(*m_response->m_state);
    return EOpRet::SUCCESS;
}

// After a failure the cached slots may no longer match the server's, so they are loaded again,
// with no callback waiting for them. The base class is called afterwards because overriding
// OnFauled would otherwise cut off its own handling of the failure.
void Cl2Rc_TryStartOpenBox::Handler::OnFauled(MMO::Common::ReturnCode code) {
    m_rc->BoxSlots.LoadAsynch({});
    RcHandler::OnFauled(code);
}

std::shared_ptr<Cl2Rc_TryEndOpenBox::Handler> Cl2Rc_TryEndOpenBox::SendRequest(Rc& rc, int32_t slotIndex,
                                                                               bool useMoney,
                                                                               Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_boxSlotIndex = slotIndex;
    h->Request()->m_useMoney = useMoney;
    return Send<Shared::Cl2Rc_TryEndOpenBox>(rc, std::move(h), std::move(callback));
}

// The balance is taken from every answer, with or without a slot state, since opening with
// m_useMoney can change it.
EOpRet Cl2Rc_TryEndOpenBox::Handler::OnStart() {
    m_rc->Money(m_response->m_money);
    if (m_response->m_state) m_rc->BoxSlots.SetRcState(*m_response->m_state);
    return EOpRet::SUCCESS;
}

// Loads the slots again for the same reason as a failed Cl2Rc_TryStartOpenBox, and likewise has to
// pass the code on to the base class.
void Cl2Rc_TryEndOpenBox::Handler::OnFauled(MMO::Common::ReturnCode code) {
    m_rc->BoxSlots.LoadAsynch({});
    RcHandler::OnFauled(code);
}

std::shared_ptr<Cl2Rc_GetTopInfo::Handler> Cl2Rc_GetTopInfo::SendRequest(Rc& rc, Callback callback) {
    return Send<Shared::Cl2Rc_GetTopInfo>(rc, std::make_shared<Handler>(&rc), std::move(callback));
}

// Replaces the whole top list with the answer's. The player's own xp is first set to -1, which
// marks an own position the server did not give; name and pos keep their earlier values in that
// case, so xp is the field to test before using them.
EOpRet Cl2Rc_GetTopInfo::Handler::OnStart() {
    auto& top = Rc::Instance().TopPlayersInfo();
    const auto& a = *m_response;
    top.m_myPos.xp = -1;
    if (a.m_success) {
        top.m_myPos.name = Rc::Instance().UserName.value_or(std::string());
        top.m_myPos.pos = a.m_myPos;
        top.m_myPos.xp = a.m_myXp;
    }
    top.m_top.clear();
    // Absent names turn into empty strings, so readers of the list need not deal with optional
    // values. An answer without players leaves the list empty.
    if (a.m_players)
        for (const auto& p : *a.m_players)
            top.m_top.push_back({p.position, p.name.value_or(std::string()), p.exp, p.clanId,
                                 p.clanName.value_or(std::string())});
    // Set last, when the list is filled, and also for an answer without success: it says that an
    // answer has been applied, not that there is anything in the list.
    top.Inited = true;
    return EOpRet::SUCCESS;
}

// The slot travels as one signed byte. The account's slots 0 to 6 pass unchanged, but a number
// outside -128 to 127 does not: 300 would become 44. Callers therefore have to pass a real slot
// number.
std::shared_ptr<Cl2Rc_TryChangeEquipSlot::Handler> Cl2Rc_TryChangeEquipSlot::SendRequest(
    Rc& rc, int32_t slotType, int32_t itemInstanceId, Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_accountSlotId = int8_t(slotType);
    h->Request()->m_itemInstanceId = itemInstanceId;
    return Send<Shared::Cl2Rc_TryChangeEquipSlot>(rc, std::move(h), std::move(callback));
}

// The answer is read only for success; slot and item come from the request this handler sent, so
// the request must stay unchanged until the answer has been handled.
EOpRet Cl2Rc_TryChangeEquipSlot::Handler::OnStart() {
    const int slot = m_request->m_accountSlotId;
    // A slot outside the account's seven is not ours to index.
    if (m_response->m_success && m_rc->Storage && slot >= 0 &&
        slot < int(DbProxy::StaticData::EAccountSlotType::VEHICLE_SLOTS_COUNT))
        m_rc->Storage->SetVehicleToSlot(DbProxy::StaticData::EAccountSlotType(slot),
                                        m_request->m_itemInstanceId);
    return EOpRet::SUCCESS;
}

// Only sends the choice: CustomHatId in the cache is not written here.
std::shared_ptr<Cl2Rc_ChangeCustomItem::Handler> Cl2Rc_ChangeCustomItem::SendRequest(Rc& rc, int32_t hatId,
                                                                                     Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_hatId = hatId;
    return Send<Shared::Cl2Rc_ChangeCustomItem>(rc, std::move(h), std::move(callback));
}

std::shared_ptr<Cl2Rc_ChatBan::Handler> Cl2Rc_ChatBan::SendRequest(Rc& rc, int32_t iChannel,
                                                                   const std::string& strName,
                                                                   const std::string& strMessage,
                                                                   int32_t iHours, int32_t iAccId,
                                                                   Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    auto& r = *h->Request();
    r.m_iChannelId = iChannel;
    r.m_userName = strName;
    r.m_message = strMessage;
    r.m_iHours = iHours;
    r.m_iAccId = iAccId;
    return Send<Shared::Cl2Rc_ChatBan>(rc, std::move(h), std::move(callback));
}

std::shared_ptr<Cl2Rc_GetBundles::Handler> Cl2Rc_GetBundles::SendRequest(Rc& rc, int32_t id,
                                                                         Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_accId = id;
    return Send<Shared::Cl2Rc_GetBundles>(rc, std::move(h), std::move(callback));
}

// Turns the answer's end times into local points in time. They arrive as an amount of ticks
// counted from now, not as dates: with the clock at 1000 ticks and 250 in the answer, the bundle
// ends at 1250. Both bundles use a single reading of the clock, so the distance between their ends
// is exactly the one the server sent.
EOpRet Cl2Rc_GetBundles::Handler::OnStart() {
    using Oradun::Vorb::DateTime;
    const int64_t now = m_rc->Context().Engine().Wall().LocalNow().ticks;
    auto at = [now](int64_t ticks) {
        // A sum outside the range of DateTime is held at the nearer end, so a far-off amount still
        // gives a valid DateTime.
        return DateTime{std::clamp(now + ticks, DateTime::MinTicks, DateTime::MaxTicks),
                        DateTime::Kind::Local};
    };
    const auto& a = *m_response;
    m_rc->StarterBundle = Bundle{a.m_starter_bundle, at(a.m_starter_bundle_endtime.ticks)};
    m_rc->RotateBundle = Bundle{a.m_rotate_bundle, at(a.m_rotate_bundle_endtime.ticks)};
    return EOpRet::SUCCESS;
}

namespace {
// A storage item the answer names, or an error: the dispatch point logs it
// and the callback is not called, the cache unchanged.
std::shared_ptr<MMO::Common::Inventory::SItemInfo> StoredItem(Rc& rc, int32_t id, const char* operation) {
    // A missing storage is treated like a missing item, so both end in the same error and callers
    // may use the returned pointer without testing it.
    auto item = rc.Storage ? rc.Storage->FindItem(id) : nullptr;
    if (!item)
        throw std::runtime_error(std::string(operation) + ": item " + std::to_string(id) + " not in storage");
    return item;
}

// Puts the items of a vehicle purchase or a level-up reward into the storage one by one. Null
// entries are skipped, and without a storage nothing happens.
void InsertAll(Rc& rc, const std::vector<std::shared_ptr<MMO::Common::Inventory::SItemInfo>>& items) {
    if (!rc.Storage) return;
    for (const auto& item : items)
        if (item) rc.Storage->InsertItem(item, true);
}
}  // namespace

// Takes no Rc from the caller: the request goes out through Rc::Instance(), and the handler is
// bound to the same object, so its OnStart changes that cache.
std::shared_ptr<TryBuyVehicle::Handler> TryBuyVehicle::SendRequest(int32_t vehicleShopItemId,
                                                                   Callback callback) {
    Rc& rc = Rc::Instance();
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_vehicleShopItem = vehicleShopItemId;
    return Send<Shared::TryBuyVehicle>(rc, std::move(h), std::move(callback));
}

EOpRet TryBuyVehicle::Handler::OnStart() {
    const auto& a = *m_response;
    // The server's balances hold even for a refused purchase.
    m_rc->Golds(a.m_golds);
    m_rc->Money(a.m_money);
    if (a.m_success && m_rc->Storage) {
        if (a.m_newItems) InsertAll(*m_rc, *a.m_newItems);
        // Has to follow the inserts, so that the vehicle data is brought up to date with the new
        // items already present. It runs for every successful purchase, even if the answer lists
        // no items.
        m_rc->Storage->UpdateVehicleStoragesData();
    }
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_TryChangeName::Handler> Cl2Rc_TryChangeName::SendRequest(Rc& rc,
                                                                               const std::string& name,
                                                                               Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_name = name;
    return Send<Shared::Cl2Rc_TryChangeName>(rc, std::move(h), std::move(callback));
}

// The type is narrowed to one byte for the request, so its values have to stay within 0 to 255.
std::shared_ptr<Cl2Rc_TrySaveLoadAcc::Handler> Cl2Rc_TrySaveLoadAcc::SendRequest(
    Rc& rc, MMO::Common::Operations::EAccSynchType type, const std::string& socialId, Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_type = uint8_t(type);
    h->Request()->m_account = socialId;
    return Send<Shared::Cl2Rc_TrySaveLoadAcc>(rc, std::move(h), std::move(callback));
}

// Raises the event only for error code 0 and only if somebody listens; without a listener the map
// is not even built. The listeners get a copy, so the response itself stays as it was received. If
// the answer has no accounts, they are called with an empty map rather than not at all.
EOpRet Cl2Rc_TrySaveLoadAcc::Handler::OnStart() {
    const auto& a = *m_response;
    if (a.m_error == 0 && m_rc->OnReciveOtherAcc.ListenerCount() > 0) {
        Oradun::Vorb::OrderedMap<std::string, std::string> copy;
        if (a.m_otherAccounts)
            for (const auto& [key, value] : *a.m_otherAccounts) copy.Set(key, value);
        m_rc->OnReciveOtherAcc(copy);
    }
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_TryBuyWeapon::Handler> Cl2Rc_TryBuyWeapon::SendRequest(Rc& rc, int32_t iWeaponId,
                                                                             Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_weaponId = iWeaponId;
    return Send<Shared::Cl2Rc_TryBuyWeapon>(rc, std::move(h), std::move(callback));
}

// A refused purchase leaves the cache alone, balances included; this differs from TryBuyVehicle,
// which takes the balances from every answer.
EOpRet Cl2Rc_TryBuyWeapon::Handler::OnStart() {
    const auto& a = *m_response;
    if (a.m_success) {
        // The weapon is in storage before the balances are announced.
        if (a.m_item && m_rc->Storage) m_rc->Storage->InsertItem(a.m_item, true);
        m_rc->Golds(a.m_golds);
        m_rc->Money(a.m_money);
    }
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_TryBuyCustomItem::Handler> Cl2Rc_TryBuyCustomItem::SendRequest(Rc& rc,
                                                                                     int32_t customItemId,
                                                                                     Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_customItemId = customItemId;
    return Send<Shared::Cl2Rc_TryBuyCustomItem>(rc, std::move(h), std::move(callback));
}

// Here the order is the reverse of Cl2Rc_TryBuyWeapon: code that runs on a change of balance does
// not find the new item in storage yet. A refusal changes nothing.
EOpRet Cl2Rc_TryBuyCustomItem::Handler::OnStart() {
    const auto& a = *m_response;
    if (a.m_success) {
        // Balances first, then the decoration.
        m_rc->Golds(a.m_golds);
        m_rc->Money(a.m_money);
        if (a.m_item && m_rc->Storage) m_rc->Storage->InsertItem(a.m_item, true);
    }
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_ConsumeWeapon::Handler> Cl2Rc_ConsumeWeapon::SendRequest(Rc& rc, int32_t itemId,
                                                                               Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_itemInstId = itemId;
    return Send<Shared::Cl2Rc_ConsumeWeapon>(rc, std::move(h), std::move(callback));
}

// Returns FAULED for a refusal, while the other handlers in this file return SUCCESS and leave the
// refusal for the callback to find in the answer.
EOpRet Cl2Rc_ConsumeWeapon::Handler::OnStart() {
    const auto& a = *m_response;
    if (!a.m_success) return EOpRet::FAULED;
    // The count is the server's new amount and not a difference: with 5 held, an answer of 4
    // leaves 4. At 0 the item stays in the storage with a count of 0, as nothing is removed here.
    // StoredItem throws for an unknown id before anything is written.
    StoredItem(*m_rc, a.m_itemInstId, "Cl2Rc_ConsumeWeapon")->m_count = a.m_count;
    return EOpRet::SUCCESS;
}

// Only sends the choice; the storage is not touched here, unlike in Cl2Rc_TryChangeEquipSlot.
std::shared_ptr<Cl2Rc_ChangeVehicle::Handler> Cl2Rc_ChangeVehicle::SendRequest(Rc& rc, int32_t vehicleId,
                                                                               Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_vehicleId = vehicleId;
    return Send<Shared::Cl2Rc_ChangeVehicle>(rc, std::move(h), std::move(callback));
}

std::shared_ptr<Cl2Rc_ChangeWeaponSkin::Handler> Cl2Rc_ChangeWeaponSkin::SendRequest(Rc& rc, int32_t itemId,
                                                                                     int32_t customItemId,
                                                                                     Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_itemId = itemId;
    h->Request()->m_customItemId = customItemId;
    return Send<Shared::Cl2Rc_ChangeWeaponSkin>(rc, std::move(h), std::move(callback));
}

// Item and skin are taken from the answer and not from the request, so the cache shows what the
// server has settled on.
EOpRet Cl2Rc_ChangeWeaponSkin::Handler::OnStart() {
    if (m_response->m_success && m_rc->Storage)
        m_rc->Storage->TrySetSkin(m_response->m_itemId, m_response->m_skinId);
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_TryChangeItemLink::Handler> Cl2Rc_TryChangeItemLink::SendRequest(Rc& rc, int32_t itemId,
                                                                                       int32_t linkItemId,
                                                                                       int32_t linkItemSlotId,
                                                                                       Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    auto& r = *h->Request();
    r.m_itemId = itemId;
    r.m_linkItemId = linkItemId;
    r.m_linkItemSlotId = linkItemSlotId;
    return Send<Shared::Cl2Rc_TryChangeItemLink>(rc, std::move(h), std::move(callback));
}

// Attaches an item to a slot of another one. Say item 12 goes to slot 1 of item 40, where item 9
// sits: 9 loses its link, 12 gets the link 40 and 1, and then that slot's value is brought up to
// date. The answer tells only success, so the ids come from the request.
EOpRet Cl2Rc_TryChangeItemLink::Handler::OnStart() {
    if (!m_response->m_success) return EOpRet::SUCCESS;
    const auto& q = *m_request;
    // Checked before anything changes, so an unknown item leaves the links as they were.
    auto item = StoredItem(*m_rc, q.m_itemId, "Cl2Rc_TryChangeItemLink");
    // The former holder has to be released before the new link is written; afterwards two items
    // would claim the same slot and FindLink could return either. If the item itself already holds
    // the slot, it is cleared here and linked again below. The storage needs no test, since
    // StoredItem has thrown if there is none.
    if (auto old = m_rc->Storage->FindLink(q.m_linkItemId, q.m_linkItemSlotId)) old->ClearLink();
    item->m_linkItemId = q.m_linkItemId;
    item->m_linkItemSlotId = q.m_linkItemSlotId;
    // Last, because the slot's value depends on which item is linked to it, and only now are both
    // links final.
    m_rc->Storage->UpdateSlotValue(q.m_linkItemId, q.m_linkItemSlotId);
    return EOpRet::SUCCESS;
}

// Sends through Rc::Instance(). With checkStatusOnly the same request merely asks about an
// upgrade, and the handler looks at this flag again when it reads the error code.
std::shared_ptr<Cl2Rc_TryStartUpgrade::Handler> Cl2Rc_TryStartUpgrade::SendRequest(int32_t itemId,
                                                                                   bool checkStatusOnly,
                                                                                   Callback callback) {
    Rc& rc = Rc::Instance();
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_itemId = itemId;
    h->Request()->m_checkStatusOnly = checkStatusOnly;
    return Send<Shared::Cl2Rc_TryStartUpgrade>(rc, std::move(h), std::move(callback));
}

// Gold is taken from every answer. Code 0 installs the upgrade, and code 2 does so only for a
// status check: a real attempt to start that gets 2 leaves the active upgrade as it is. All other
// codes change nothing but the gold.
EOpRet Cl2Rc_TryStartUpgrade::Handler::OnStart() {
    const auto& a = *m_response;
    m_rc->Golds(a.m_golds);
    // 2: one already runs, which a status check installs as well.
    const bool running = a.m_iErrorCode == 0 || (a.m_iErrorCode == 2 && m_request->m_checkStatusOnly);
    if (!running || !m_rc->Storage) return EOpRet::SUCCESS;
    auto item = m_rc->Storage->FindItem(a.m_itemId);
    // An unknown item ends quietly here instead of throwing as StoredItem does, so the answer
    // still counts as handled.
    if (!item) return EOpRet::SUCCESS;
    auto up = std::make_shared<ActiveUpgrade>();
    up->Item = std::move(item);
    up->TimeDiff = a.m_upgradeTimeSec;
    up->Level = a.m_upgradeLevel;
    // The same pairing as at login: the server's time figure together with the game time at which
    // it arrived.
    up->ResponceTime = GameTimeNow();
    m_rc->SetActiveUpgrade(std::move(up));
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_TryEndUpgrade::Handler> Cl2Rc_TryEndUpgrade::SendRequest(int32_t iItemId,
                                                                               bool bUseMoney,
                                                                               Callback callback) {
    Rc& rc = Rc::Instance();
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_itemId = iItemId;
    h->Request()->m_useMoney = bUseMoney;
    return Send<Shared::Cl2Rc_TryEndUpgrade>(rc, std::move(h), std::move(callback));
}

// Only return code 0 finishes the upgrade; with any other code it stays active and just the
// balance is taken over.
EOpRet Cl2Rc_TryEndUpgrade::Handler::OnStart() {
    const auto& a = *m_response;
    const auto& up = m_rc->GetActiveUpgrade();
    // The server's balance holds whatever became of the upgrade.
    m_rc->Money(a.m_money);
    // Raised before the item or the active upgrade is touched. Past this check, code 0 guarantees
    // that both up and its item exist, and the block below relies on that.
    if (a.m_retCode == 0 && !(up && up->Item))
        throw std::runtime_error("Cl2Rc_TryEndUpgrade: finished while no upgrade is active");
    if (a.m_retCode == 0) {
        // Holds the item by a pointer of its own, because up refers to the active upgrade, which
        // is cleared at the end of this block.
        auto item = up->Item;
        item->m_upgradeLevel = a.m_upgradeLevel;
        // The item's observers run when the new level is in place but while the upgrade is still
        // set as active.
        item->InvokeOnChangeCalls();
        m_rc->SetActiveUpgrade(nullptr);
    }
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_GetReward::Handler> Cl2Rc_GetReward::SendRequest(Rc& rc, const std::string& token,
                                                                       Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_token = token;
    return Send<Shared::Cl2Rc_GetReward>(rc, std::move(h), std::move(callback));
}

// Balances, experience and box slots are taken from every answer, items and VIP time only with a
// level-up. All figures are new totals, so nothing is added up here.
EOpRet Cl2Rc_GetReward::Handler::OnStart() {
    const auto& a = *m_response;
    m_rc->Golds(a.m_gold);
    m_rc->Money(a.m_money);
    m_rc->Xp(a.m_xp);
    if (a.m_boxesState) m_rc->BoxSlots.SetRcState(*a.m_boxesState);
    if (a.m_levelUp) {
        if (a.m_items) InsertAll(*m_rc, *a.m_items);
        // The answer's end time replaces the old one only if hours were granted: with
        // m_addVipHours at 0 the cached end stays, whatever m_vipTimeEndSeconds holds.
        if (a.m_addVipHours > 0) m_rc->VipEndSecondsTime(a.m_vipTimeEndSeconds);
    }
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_TryReleaseBox::Handler> Cl2Rc_TryReleaseBox::SendRequest(Rc& rc, int32_t slotIndex,
                                                                               int32_t boxId,
                                                                               Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_boxSlotIndex = slotIndex;
    h->Request()->m_buyBoxId = boxId;
    return Send<Shared::Cl2Rc_TryReleaseBox>(rc, std::move(h), std::move(callback));
}

// Loads the slots again as the other two box operations do on failure, then lets the base class go
// on with the code.
void Cl2Rc_TryReleaseBox::Handler::OnFauled(MMO::Common::ReturnCode code) {
    m_rc->BoxSlots.LoadAsynch({});
    RcHandler::OnFauled(code);
}

// Has no request fields to fill and no OnStart here, so it is up to the callback to use the
// answer.
std::shared_ptr<Cl2Rc_GetNextRewardInfo::Handler> Cl2Rc_GetNextRewardInfo::SendRequest(Rc& rc,
                                                                                       Callback callback) {
    return Send<Shared::Cl2Rc_GetNextRewardInfo>(rc, std::make_shared<Handler>(&rc), std::move(callback));
}

std::shared_ptr<Cl2Rc_GetSpecialOffers::Handler> Cl2Rc_GetSpecialOffers::SendRequest(Rc& rc,
                                                                                     Callback callback) {
    return Send<Shared::Cl2Rc_GetSpecialOffers>(rc, std::make_shared<Handler>(&rc), std::move(callback));
}

// Fills a new object completely before it replaces the old one, so the receive time and the offers
// in the cache always come from the same answer. The game time is kept because it allows the time
// since arrival to be worked out later.
EOpRet Cl2Rc_GetSpecialOffers::Handler::OnStart() {
    auto offers = std::make_shared<SpecialOffersSvInfo>();
    offers->m_receiveTime = GameTimeNow();
    offers->m_offersInfo = m_response->m_offers;
    m_rc->SpecialOffers = std::move(offers);
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_TryExecAccountEvent::Handler> Cl2Rc_TryExecAccountEvent::SendRequest(
    Rc& rc, MMO::Common::Operations::EAccountEvents eventId, bool onlyCheck, Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_eventId = int32_t(eventId);
    h->Request()->m_checkStatusOnly = onlyCheck;
    return Send<Shared::Cl2Rc_TryExecAccountEvent>(rc, std::move(h), std::move(callback));
}

// Balances are taken from every answer, that of a mere status check included. m_count is a
// roulette index only for DAILY_BOX_OPEN; storing it for other events would overwrite the index
// with an unrelated number, so the event id of the request decides.
EOpRet Cl2Rc_TryExecAccountEvent::Handler::OnStart() {
    const auto& a = *m_response;
    m_rc->Golds(a.m_gold);
    m_rc->Money(a.m_money);
    if (m_request->m_eventId == int32_t(MMO::Common::Operations::EAccountEvents::DAILY_BOX_OPEN))
        m_rc->DailyBoxRouletteIndex = a.m_count;
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_TryOpenRollBox::Handler> Cl2Rc_TryOpenRollBox::SendRequest(Rc& rc, bool useMoney,
                                                                                 int32_t boxId,
                                                                                 Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_useMoney = useMoney;
    h->Request()->m_boxId = boxId;
    return Send<Shared::Cl2Rc_TryOpenRollBox>(rc, std::move(h), std::move(callback));
}

EOpRet Cl2Rc_TryOpenRollBox::Handler::OnStart() {
    // The prize is the account's now, not only after the next login.
    const auto& a = *m_response;
    m_rc->Golds(a.m_gold);
    m_rc->Money(a.m_money);
    // The balances are set first, so they hold even if the answer has no item or there is no
    // storage to put it in.
    if (a.m_item && m_rc->Storage) m_rc->Storage->InsertItem(a.m_item, true);
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_BuyTimeByVideoAds::Handler> Cl2Rc_BuyTimeByVideoAds::SendRequest(
    MMO::Common::Operations::Cl2Rc_BuyTimeByVideoAds::ETimerType type, Callback callback) {
    Rc& rc = Rc::Instance();
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_timerType = uint8_t(type);
    return Send<Shared::Cl2Rc_BuyTimeByVideoAds>(rc, std::move(h), std::move(callback));
}

// The answer itself is not read; which timer was meant is known from the request. For a box timer
// the slots are loaded again to get their new times, and for any other type nothing in the cache
// changes here.
EOpRet Cl2Rc_BuyTimeByVideoAds::Handler::OnStart() {
    if (m_request->m_timerType == uint8_t(Shared::Cl2Rc_BuyTimeByVideoAds::ETimerType::OPEN_BOX))
        m_rc->BoxSlots.LoadAsynch({});
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_DeleteFriend::Handler> Cl2Rc_DeleteFriend::SendRequest(Rc& rc, int32_t friendId,
                                                                             Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_friendId = friendId;
    return Send<Shared::Cl2Rc_DeleteFriend>(rc, std::move(h), std::move(callback));
}

// Removes the first friend with the id in the answer, and only after the server has confirmed the
// deletion. An id that is not in the list changes nothing, so a repeated answer has no further
// effect.
EOpRet Cl2Rc_DeleteFriend::Handler::OnStart() {
    // Before the login there is no list to take from.
    if (!m_response->m_success || !m_rc->Friends) return EOpRet::SUCCESS;
    auto& friends = *m_rc->Friends;
    auto it = std::find_if(friends.begin(), friends.end(),
                           [&](const Rc::FriendInfo& f) { return f.m_id == m_response->m_friendId; });
    // The test is required, as erasing the end iterator is undefined.
    if (it != friends.end()) friends.erase(it);
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_ChatState::Handler> Cl2Rc_ChatState::SendRequest(
    Rc& rc, int32_t iChannelId, MMO::Common::Operations::EChatSatet state, Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_iChatChannelId = iChannelId;
    h->Request()->m_state = uint8_t(state);
    // The request names the last message already held for the channel: with ids 41, 42 and 43 in
    // the list it sends 43, and with an empty list 0. The empty case has to be told apart, because
    // back() must not be called on an empty container. The messages are those of Rc::Instance().
    const auto& held = Rc::Instance().GetChatMessages(iChannelId);
    h->Request()->m_iMessageId = held.empty() ? 0 : held.back().m_iMessageId;
    return Send<Shared::Cl2Rc_ChatState>(rc, std::move(h), std::move(callback));
}

std::shared_ptr<Cl2Rc_ChatMessage::Handler> Cl2Rc_ChatMessage::SendRequest(
    Rc& rc, int32_t iChannelId, MMO::Common::Events::EChatMessageType eType, const std::string& message,
    Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_type = uint8_t(eType);
    h->Request()->m_iChannelId = iChannelId;
    // The text passes through the shared CutChatMessage first, so what is sent can differ from
    // what the caller passed in.
    h->Request()->m_message = Shared::CutChatMessage(message);
    return Send<Shared::Cl2Rc_ChatMessage>(rc, std::move(h), std::move(callback));
}

std::shared_ptr<Cl2Rc_FindFriend::Handler> Cl2Rc_FindFriend::SendRequest(Rc& rc, const std::string& strName,
                                                                         Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_name = strName;
    return Send<Shared::Cl2Rc_FindFriend>(rc, std::move(h), std::move(callback));
}

// Fills in the account id and nothing else; the answer is not put into the cache here, so a caller
// who needs it has to pass a callback.
std::shared_ptr<Cl2Rc_GetUserInfo::Handler> Cl2Rc_GetUserInfo::SendRequest(Rc& rc, int32_t id,
                                                                           Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_accId = id;
    return Send<Shared::Cl2Rc_GetUserInfo>(rc, std::move(h), std::move(callback));
}

// Sending does not put anyone into Friends, and neither does Cl2Rc_AddFriendSuccess below, so
// callers must not expect the list to have grown after either call.
std::shared_ptr<Cl2Rc_TryAddFriend::Handler> Cl2Rc_TryAddFriend::SendRequest(Rc& rc, int32_t iId,
                                                                             Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_id = iId;
    return Send<Shared::Cl2Rc_TryAddFriend>(rc, std::move(h), std::move(callback));
}

std::shared_ptr<Cl2Rc_AddFriendSuccess::Handler> Cl2Rc_AddFriendSuccess::SendRequest(Rc& rc, int32_t iId,
                                                                                     Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_id = iId;
    return Send<Shared::Cl2Rc_AddFriendSuccess>(rc, std::move(h), std::move(callback));
}

// The request leaves the cached group alone; its members change through the pushed events that
// Group::ProcessRcEvent applies.
std::shared_ptr<Cl2Rc_TryAddToGroup::Handler> Cl2Rc_TryAddToGroup::SendRequest(Rc& rc, int32_t iId,
                                                                               Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_id = iId;
    return Send<Shared::Cl2Rc_TryAddToGroup>(rc, std::move(h), std::move(callback));
}

std::shared_ptr<Cl2Rc_AddToGroupSuccess::Handler> Cl2Rc_AddToGroupSuccess::SendRequest(Rc& rc, int32_t iId,
                                                                                       Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_id = iId;
    return Send<Shared::Cl2Rc_AddToGroupSuccess>(rc, std::move(h), std::move(callback));
}

// One request serves every group action; the value is narrowed to a byte, so the enum has to stay
// within 0 to 255.
std::shared_ptr<Cl2Rc_GroupAction::Handler> Cl2Rc_GroupAction::SendRequest(
    Rc& rc, MMO::Common::Operations::EGroupAction eAction, Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_action = uint8_t(eAction);
    return Send<Shared::Cl2Rc_GroupAction>(rc, std::move(h), std::move(callback));
}

// The guid says which question the result belongs to, so it has to go back unchanged.
std::shared_ptr<Cl2Rc_ServerQuestionResult::Handler> Cl2Rc_ServerQuestionResult::SendRequest(
    Rc& rc, const std::string& guid, bool result, Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_guid = guid;
    h->Request()->m_result = result;
    return Send<Shared::Cl2Rc_ServerQuestionResult>(rc, std::move(h), std::move(callback));
}

std::shared_ptr<Cl2Rc_GetAccountInfo::Handler> Cl2Rc_GetAccountInfo::SendRequest(Rc& rc, int32_t accId,
                                                                                 Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_accId = accId;
    return Send<Shared::Cl2Rc_GetAccountInfo>(rc, std::move(h), std::move(callback));
}

}  // namespace MMO::Client::Vantor::Operations
