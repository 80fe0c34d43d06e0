#include "client/reception/Operations.h"

#include <algorithm>

#include "client/ClientContext.h"
#include "client/reception/GameTime.h"
#include "client/reception/Rc.h"
#include "database/Data.h"

namespace MMO::Client::Vantor::Operations {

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
    return SendOnRc<Shared::Login>(rc, std::move(h), std::move(callback));
}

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
        rc.LoginTime = GameTimeNow();
        rc.VipEndSecondsTime(a.m_vipEndSecondsTime);
        rc.ClanId = a.m_clanId;
        rc.RemoveAds = a.m_removeAds != 0;
        rc.DailyStep = a.m_dailyStep;
        rc.CustomHatId = -1;
        if (a.m_sales) {
            const auto& s = *a.m_sales;
            auto& d = rc.Sales;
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
        rc.Storage = storage;
        rc.Friends = a.m_friends;
        if (a.m_upgrageInfo) {
            if (auto item = storage->FindItem(a.m_upgrageInfo->m_itemId)) {
                auto up = std::make_shared<ActiveUpgrade>();
                up->Item = std::move(item);
                up->TimeDiff = a.m_upgrageInfo->m_timeDiff;
                up->Level = a.m_upgrageInfo->m_level;
                up->ResponceTime = GameTimeNow();
                rc.SetActiveUpgrade(std::move(up));
            }
        }
        if (auto* l = rc.Listener()) l->OnLogining(rc.AccountId, rc.Token.value_or(std::string()));
    }
    if (rc.ClanId != -1) Cl2Rc_GetClanInfo::SendRequest(rc, rc.ClanId, {});
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_GetClanInfo::Handler> Cl2Rc_GetClanInfo::SendRequest(Rc& rc, int32_t clanId,
                                                                           Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_clanId = clanId;
    return SendOnRc<Shared::Cl2Rc_GetClanInfo>(rc, std::move(h), std::move(callback));
}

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
    if (bBuyGolds) r.m_iGolds = iCount;
    return SendOnRc<Shared::Cl2Sv_BuyGolds>(rc, std::move(h), std::move(callback));
}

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
    return SendOnRc<Shared::Cl2Rc_GetBoxesState>(rc, std::make_shared<Handler>(&rc), std::move(callback));
}

EOpRet Cl2Rc_GetBoxesState::Handler::OnStart() {
    if (m_response->m_state) m_rc->BoxSlots.SetRcState(*m_response->m_state);
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_TryStartOpenBox::Handler> Cl2Rc_TryStartOpenBox::SendRequest(Rc& rc, int32_t slotIndex,
                                                                                   Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_boxSlotIndex = slotIndex;
    return SendOnRc<Shared::Cl2Rc_TryStartOpenBox>(rc, std::move(h), std::move(callback));
}

EOpRet Cl2Rc_TryStartOpenBox::Handler::OnStart() {
    if (m_response->m_state) m_rc->BoxSlots.SetRcState(*m_response->m_state);
    return EOpRet::SUCCESS;
}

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
    return SendOnRc<Shared::Cl2Rc_TryEndOpenBox>(rc, std::move(h), std::move(callback));
}

EOpRet Cl2Rc_TryEndOpenBox::Handler::OnStart() {
    m_rc->Money(m_response->m_money);
    if (m_response->m_state) m_rc->BoxSlots.SetRcState(*m_response->m_state);
    return EOpRet::SUCCESS;
}

void Cl2Rc_TryEndOpenBox::Handler::OnFauled(MMO::Common::ReturnCode code) {
    m_rc->BoxSlots.LoadAsynch({});
    RcHandler::OnFauled(code);
}

std::shared_ptr<Cl2Rc_GetTopInfo::Handler> Cl2Rc_GetTopInfo::SendRequest(Rc& rc, Callback callback) {
    return SendOnRc<Shared::Cl2Rc_GetTopInfo>(rc, std::make_shared<Handler>(&rc), std::move(callback));
}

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
    if (a.m_players)
        for (const auto& p : *a.m_players)
            top.m_top.push_back({p.position, p.name.value_or(std::string()), p.exp, p.clanId,
                                 p.clanName.value_or(std::string())});
    top.Inited = true;
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_TryChangeEquipSlot::Handler> Cl2Rc_TryChangeEquipSlot::SendRequest(
    Rc& rc, int32_t slotType, int32_t itemInstanceId, Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_accountSlotId = int8_t(slotType);
    h->Request()->m_itemInstanceId = itemInstanceId;
    return SendOnRc<Shared::Cl2Rc_TryChangeEquipSlot>(rc, std::move(h), std::move(callback));
}

EOpRet Cl2Rc_TryChangeEquipSlot::Handler::OnStart() {
    const int slot = m_request->m_accountSlotId;
    // A slot outside the account's seven is not ours to index.
    if (m_response->m_success && m_rc->Storage && slot >= 0 &&
        slot < int(DbProxy::StaticData::EAccountSlotType::VEHICLE_SLOTS_COUNT))
        m_rc->Storage->SetVehicleToSlot(DbProxy::StaticData::EAccountSlotType(slot),
                                        m_request->m_itemInstanceId);
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_ChangeCustomItem::Handler> Cl2Rc_ChangeCustomItem::SendRequest(Rc& rc, int32_t hatId,
                                                                                     Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_hatId = hatId;
    return SendOnRc<Shared::Cl2Rc_ChangeCustomItem>(rc, std::move(h), std::move(callback));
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
    return SendOnRc<Shared::Cl2Rc_ChatBan>(rc, std::move(h), std::move(callback));
}

std::shared_ptr<Cl2Rc_GetBundles::Handler> Cl2Rc_GetBundles::SendRequest(Rc& rc, int32_t id,
                                                                         Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_accId = id;
    return SendOnRc<Shared::Cl2Rc_GetBundles>(rc, std::move(h), std::move(callback));
}

EOpRet Cl2Rc_GetBundles::Handler::OnStart() {
    using Oradun::Vorb::DateTime;
    const int64_t now = m_rc->Context().Engine().Wall().LocalNow().ticks;
    auto at = [now](int64_t ticks) {
        return DateTime{std::clamp(now + ticks, DateTime::MinTicks, DateTime::MaxTicks),
                        DateTime::Kind::Local};
    };
    const auto& a = *m_response;
    m_rc->StarterBundle = Bundle{a.m_starter_bundle, at(a.m_starter_bundle_endtime.ticks)};
    m_rc->RotateBundle = Bundle{a.m_rotate_bundle, at(a.m_rotate_bundle_endtime.ticks)};
    return EOpRet::SUCCESS;
}

}  // namespace MMO::Client::Vantor::Operations
