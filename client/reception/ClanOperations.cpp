/*
 * Builds and sends the clan requests. Each sender makes a handler, fills the request inside it and
 * passes it with the callback to Send, which picks the operation's code and delivery and returns
 * the same handler. The first four operations go through the cache the caller gives, the later
 * ones through Rc::Instance(). Two handlers override OnStart to change the cache when an answer
 * completes; the others leave their results to the callback.
 */
#include "client/reception/ClanOperations.h"

#include <utility>

#include "client/reception/Rc.h"

namespace MMO::Client::Vantor::Operations {

std::shared_ptr<Cl2Rc_TryCreateClan::Handler> Cl2Rc_TryCreateClan::SendRequest(
    Rc& rc, const std::string& name, const std::string& shortName, bool isPublic, int32_t regionId,
    Callback callback) {
    // The request belongs to the handler, so it is filled in place, before the handler is moved
    // into Send.
    auto h = std::make_shared<Handler>(&rc);
    auto& r = *h->Request();
    r.m_name = name;
    r.m_shortName = shortName;
    r.m_public = isPublic;
    r.m_regionId = regionId;
    return Send<Shared::Cl2Rc_TryCreateClan>(rc, std::move(h), std::move(callback));
}

std::optional<std::string> Cl2Rc_TryCreateClan::ResultText(uint8_t retCode) {
    using E = Shared::Cl2Rc_TryCreateClan::ErrCode;
    // Holds failures only. A code not listed falls through to none, so a new error code shows no
    // text until it gets a row here.
    static const std::pair<E, const char*> kTexts[] = {
        {E::UNKNOWN_ERR, "Unknown error!:( Relogin or try later."},
        {E::INVALID_NAME, "Invalid symbol in NAME!"},
        {E::INVALID_SHORT_NAME, "Invalid symbol in SHORT NAME!"},
        {E::DUBLICATE_NAME, "A clan with that NAME already exists!"},
        {E::USER_NOT_VIP, "You Not VIP!"},
    };
    // The answer carries the code as a raw byte, so the enum values are narrowed to compare with
    // it.
    for (const auto& [code, text] : kTexts)
        if (uint8_t(code) == retCode) return std::string(text);
    return std::nullopt;
}

std::shared_ptr<Cl2Rc_GetTopClans::Handler> Cl2Rc_GetTopClans::SendRequest(Rc& rc, Callback callback) {
    return Send<Shared::Cl2Rc_GetTopClans>(rc, std::make_shared<Handler>(&rc), std::move(callback));
}

EOpRet Cl2Rc_GetTopClans::Handler::OnStart() {
    // Replaces the whole list, so clans that dropped out of the top do not linger.
    Rc::Instance().TopClans = m_response->m_clans;
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_KickFromClan::Handler> Cl2Rc_KickFromClan::SendRequest(Rc& rc, int32_t playerId,
                                                                             int32_t clanId,
                                                                             Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_playerId = playerId;
    h->Request()->m_clanId = clanId;
    return Send<Shared::Cl2Rc_KickFromClan>(rc, std::move(h), std::move(callback));
}

// Decides from the request, which the handler still holds, whose membership ended. Kicking another
// member leaves the cache as it was, so the clan record there may still list that player.
EOpRet Cl2Rc_KickFromClan::Handler::OnStart() {
    // The own id: the player has left the clan.
    if (m_request->m_playerId == m_rc->AccountId) {
        // The id and the record are cleared together, so that no reader finds a record without a
        // clan id or the reverse.
        m_rc->ClanId = -1;
        m_rc->ClanInfo = nullptr;
    }
    return EOpRet::SUCCESS;
}

std::shared_ptr<Cl2Rc_InviteToClan::Handler> Cl2Rc_InviteToClan::SendRequest(Rc& rc, int32_t userId,
                                                                             Callback callback) {
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_playerId = userId;
    return Send<Shared::Cl2Rc_InviteToClan>(rc, std::move(h), std::move(callback));
}

namespace {
// A settings request on the current cache with only the sub-record `fill` sets.
template <class Fill>
std::shared_ptr<Cl2Rc_ClanChangeSettings::Handler> SendSettings(Fill fill, Callback callback) {
    // Common path of the three settings senders. `fill` runs once and before the send, on a fresh
    // request, so sub-records it does not set keep their defaults.
    Rc& rc = Rc::Instance();
    auto h = std::make_shared<Cl2Rc_ClanChangeSettings::Handler>(&rc);
    fill(*h->Request());
    return Send<Shared::Cl2Rc_ClanChangeSettings>(rc, std::move(h), std::move(callback));
}
}  // namespace

std::shared_ptr<Cl2Rc_ClanChangeSettings::Handler> Cl2Rc_ClanChangeSettings::SendRequest_Officer(
    int32_t accId, bool isOfficer, Callback callback) {
    // Capturing the arguments by reference is fine here: the lambda runs inside SendSettings and
    // is not kept after it returns.
    return SendSettings(
        [&](auto& r) {
            r.m_officerState = Shared::Cl2Rc_ClanChangeSettings::ChangeOfficerState{accId, isOfficer};
        },
        std::move(callback));
}

std::shared_ptr<Cl2Rc_ClanChangeSettings::Handler> Cl2Rc_ClanChangeSettings::SendRequest_PublicState(
    bool isPublicClan, int32_t regionId, Callback callback) {
    return SendSettings(
        [&](auto& r) {
            // Both values travel together, so a caller changing just one must pass the current
            // value of the other.
            r.m_publicState = Shared::Cl2Rc_ClanChangeSettings::ChangePublicState{isPublicClan, regionId};
        },
        std::move(callback));
}

std::shared_ptr<Cl2Rc_ClanChangeSettings::Handler> Cl2Rc_ClanChangeSettings::SendRequest_BuyLevelUp(
    Callback callback) {
    // The request names no target level, only the wish to go up; the flag is the record's whole
    // content.
    return SendSettings([](auto& r) { r.m_levelUp = Shared::Cl2Rc_ClanChangeSettings::ChangeLevel{true}; },
                        std::move(callback));
}

std::shared_ptr<Cl2Rc_ActionClanRequest::Handler> Cl2Rc_ActionClanRequest::SendRequest(int32_t id,
                                                                                       bool success,
                                                                                       Callback callback) {
    Rc& rc = Rc::Instance();
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_id = id;
    // The same operation answers a join request either way: false turns it down.
    h->Request()->m_success = success;
    return Send<Shared::Cl2Rc_ActionClanRequest>(rc, std::move(h), std::move(callback));
}

std::shared_ptr<Cl2Rc_CreateClanRequest::Handler> Cl2Rc_CreateClanRequest::SendRequest(
    int32_t clanId, DbProxy::StaticData::EClanRequestType type, Callback callback) {
    Rc& rc = Rc::Instance();
    auto h = std::make_shared<Handler>(&rc);
    h->Request()->m_clanId = clanId;
    // The request carries the type as a plain number, so the enum's values are part of the
    // protocol.
    h->Request()->m_type = int32_t(type);
    return Send<Shared::Cl2Rc_CreateClanRequest>(rc, std::move(h), std::move(callback));
}

std::shared_ptr<Cl2Rc_TryBuyFromClanShop::Handler> Cl2Rc_TryBuyFromClanShop::SendRequest_Booster(
    int32_t boosterId, Callback callback) {
    Rc& rc = Rc::Instance();
    auto h = std::make_shared<Handler>(&rc);
    // The purchase is chosen by which sub-record is present; here that is the booster, named by
    // its id.
    h->Request()->m_booster = Shared::Cl2Rc_TryBuyFromClanShop::BuyBooster{boosterId};
    return Send<Shared::Cl2Rc_TryBuyFromClanShop>(rc, std::move(h), std::move(callback));
}

std::shared_ptr<Cl2Rc_FindClan::Handler> Cl2Rc_FindClan::SendRequest(int32_t regionId, bool openOnly,
                                                                     Callback callback) {
    Rc& rc = Rc::Instance();
    auto h = std::make_shared<Handler>(&rc);
    // The region is passed on unchanged, including the -1 that stands for any region.
    h->Request()->m_regionId = regionId;
    h->Request()->m_openOnly = openOnly;
    return Send<Shared::Cl2Rc_FindClan>(rc, std::move(h), std::move(callback));
}

}  // namespace MMO::Client::Vantor::Operations
