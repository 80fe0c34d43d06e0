// The reception server's pushed events: the handler factory and one effect
// per code on the account cache.
#include <fmt/format.h>

#include <string>
#include <utility>

#include "client/ClientContext.h"
#include "client/PeerLog.h"
#include "client/reception/Operations.h"
#include "client/reception/Rc.h"
#include "database/StaticDb.h"
#include "model/events/EventHandler.h"

namespace MMO::Client::Vantor {

namespace Ev = MMO::Common::Events;
using Ev::EDataType;

namespace {
// T is deduced from the member function's parameter, so each handler decodes the type its method
// takes. The lambda keeps a raw Rc pointer: the handler must not be called once that Rc is gone.
template <class T>
std::shared_ptr<Ev::IEventHandler> Bind(Rc* rc, void (Rc::*fn)(const T&)) {
    return std::make_shared<Ev::EventHandler<T>>([rc, fn](const T& e) { (rc->*fn)(e); });
}

constexpr int64_t kTicksPerMinute = 60 * Oradun::Vorb::DateTime::TicksPerSecond;
// Drops whole days, then cuts off the seconds: 13:05:59 on any date gives 785. Ticks must not be
// negative, as the remainder would then be negative too.
int64_t MinuteOfDay(int64_t ticks) {
    return (ticks % Oradun::Vorb::DateTime::TicksPerDay) / kTicksPerMinute;
}
}  // namespace

// Makes a new handler on each call. A code without a case yields nullptr, so a new event needs
// both its method and a case here.
std::shared_ptr<Ev::IEventHandler> Rc::Instance(EDataType type) {
    switch (type) {
        case EDataType::Rc2Cl_JoinGame:
            return Bind(this, &Rc::OnEvent_Rc2Cl_JoinGame);
        case EDataType::Rc2Cl_StartSale:
            return Bind(this, &Rc::OnEvent_Rc2Cl_StartSale);
        case EDataType::Rc2Cl_ChatMessage:
            return Bind(this, &Rc::OnEvent_Rc2Cl_ChatMessage);
        case EDataType::Rc2Cl_AddFriendRequest:
            return Bind(this, &Rc::OnEvent_Rc2Cl_AddFriendRequest);
        case EDataType::Rc2Cl_ChangeFriendState:
            return Bind(this, &Rc::OnEvent_Rc2Cl_ChangeFriendState);
        case EDataType::Rc2Cl_ChangeGroupState:
            return Bind(this, &Rc::OnEvent_Rc2Cl_ChangeGroupState);
        case EDataType::Rc2Cl_GroupRequest:
            return Bind(this, &Rc::OnEvent_Rc2Cl_GroupRequest);
        case EDataType::Rc2Cl_ChangeItemUpgrade:
            return Bind(this, &Rc::OnEvent_Rc2Cl_ChangeItemUpgrade);
        case EDataType::Rc2Cl_UpdateStaticDb:
            return Bind(this, &Rc::OnEvent_Rc2Cl_UpdateStaticDb);
        case EDataType::Rc2Cl_QuestionTask:
            return Bind(this, &Rc::OnEvent_Rc2Cl_QuestionTask);
        case EDataType::Rc2Cl_UpdateClanInfo:
            return Bind(this, &Rc::OnEvent_Rc2Cl_UpdateClanInfo);
        case EDataType::Rc2Cl_ClanEvent:
            return Bind(this, &Rc::OnEvent_Rc2Cl_ClanEvent);
        default:
            return nullptr;
    }
}

void Rc::OnEvent_Rc2Cl_JoinGame(const Ev::Rc2Cl_JoinGame& e) {
    OnRequestJoinGame.Invoke(e.m_host, e.m_levelName, e.m_gameRules);
}

void Rc::OnEvent_Rc2Cl_StartSale(const Ev::Rc2Cl_StartSale& e) {
    // A new object replaces the old one, so whoever still shares the earlier sale keeps its values
    // unchanged.
    SalesInfo = std::make_shared<Vantor::SalesInfo>(Vantor::SalesInfo{e.m_saleToken, e.m_vehicleId});
}

void Rc::OnEvent_Rc2Cl_ChatMessage(const Ev::Rc2Cl_ChatMessage& e) {
    SChatMessage m;
    m.m_iAccId = e.m_messagerAccId;
    m.m_iChannelId = e.m_channelId;
    m.m_strName = e.m_name;
    m.m_strMessage = e.m_message;
    m.m_iMessageId = e.m_messageId;
    m.m_iAccountType = e.m_accountType;
    m.m_eType = e.m_messageType;
    m.m_isVip = e.m_isVip != 0;
    m.m_accLevel = e.m_level;

    // m_time is the server's UTC minute of the day; shift the local clock by
    // its distance from the current UTC minute.
    auto& wall = m_ctx.Engine().Wall();
    // With m_time 600 (10:00) and UTC now at 10:02, shift is -2, so a local clock of 12:02 gives
    // "12:00". Around midnight the day may come out wrong but the minute does not: m_time 1439 at
    // 00:01 UTC gives shift 1438, and local 02:01 becomes 01:59 of the next day, shown as "1:59".
    const int64_t shift = int64_t(e.m_time) - MinuteOfDay(wall.UtcNow().ticks);
    const int64_t local = wall.LocalNow().ticks + shift * kTicksPerMinute;
    // A negative tick count would give a negative minute, so it is raised to 0 first.
    const int64_t minuteOfDay = MinuteOfDay(local < 0 ? 0 : local);
    m.m_strTime = fmt::format("{}:{:02}", minuteOfDay / 60, minuteOfDay % 60);

    auto& list = m_arChatMessages[e.m_channelId];
    // Private messages are numbered by their place in the channel's list, replacing the server's
    // id. The size is read before the push, so the first one in an empty list gets 0.
    if (e.m_messageType == uint8_t(Ev::EChatMessageType::ePRIVATE)) m.m_iMessageId = int32_t(list.size());
    list.push_back(m);
    m_arNewMessagesInChannels.insert(e.m_channelId);
    // Raised last, so listeners already find the message in its list and the channel marked as
    // having news.
    OnChatMessageResponce.Invoke(list.back());
}

void Rc::OnEvent_Rc2Cl_AddFriendRequest(const Ev::Rc2Cl_AddFriendRequest& e) {
    OnAddFriendRequest.Invoke(e);
}

// m_friend matters only for an id that is not listed yet: true adds an entry, false leaves the
// list alone. A listed friend is updated in place either way, and the event goes out in every
// case.
void Rc::OnEvent_Rc2Cl_ChangeFriendState(const Ev::Rc2Cl_ChangeFriendState& e) {
    // Before the login answer there is no list yet: start an empty one.
    if (!Friends) Friends.emplace();
    FriendInfo* found = nullptr;
    for (auto& f : *Friends)
        if (f.m_id == e.m_friendId) {
            found = &f;
            break;
        }
    if (found) {
        found->m_name = e.m_name;
        found->m_isOnline = e.m_online;
        found->m_expirience = e.m_exp;
    } else if (e.m_friend) {
        FriendInfo f;
        f.m_id = e.m_friendId;
        f.m_name = e.m_name;
        f.m_isOnline = e.m_online;
        f.m_expirience = e.m_exp;
        // A new entry is stamped with the present time; updating an existing one leaves its stamp
        // as it was.
        f.m_lastConnectionTime = m_ctx.Engine().Wall().UtcNow();
        Friends->push_back(std::move(f));
    }
    OnChangeFriendState.Invoke(e);
}

// State 1 drops the group and other states are passed on to it. Without a group only state 0 has
// an effect, starting one from the event's account and name. Listeners are told afterwards, even
// when nothing changed, and find Group already in its new state.
void Rc::OnEvent_Rc2Cl_ChangeGroupState(const Ev::Rc2Cl_ChangeGroupState& e) {
    if (Group) {
        if (e.m_state == 1)
            Group.reset();
        else
            Group->ProcessRcEvent(e.m_accId, e.m_state, e.m_name);
    } else if (e.m_state == 0) {
        Group = std::make_shared<Vantor::Group>(e.m_accId, e.m_name);
    }
    OnChangeGroupState.Invoke(e);
}

void Rc::OnEvent_Rc2Cl_GroupRequest(const Ev::Rc2Cl_GroupRequest& e) {
    OnGroupRequest.Invoke(e);
}

void Rc::OnEvent_Rc2Cl_ChangeItemUpgrade(const Ev::Rc2Cl_ChangeItemUpgrade& e) {
    // Listeners run while the cached item still has its old level, so they can compare it with the
    // new one in the event. Moving this below the assignment would take that away. An item not in
    // the cache raises the event only.
    OnChangeItemUpgrade.Invoke(e);
    if (auto item = FindItem(e.m_itemId)) item->m_upgradeLevel = e.m_upgradeLevel;
}

void Rc::OnEvent_Rc2Cl_UpdateStaticDb(const Ev::Rc2Cl_UpdateStaticDb& e) {
    auto& log = PeerLog::Of(m_ctx.Engine());
    // An absent record or table keeps ours: emptying it would leave the
    // client without that table.
    if (!e.m_replication) {
        log.Warn("reception", "database push", "RC_NET: database push without tables; kept");
        return;
    }
    const auto& r = *e.m_replication;
    // One flag per table, used only for the warnings. A push holding just the weapon table logs
    // three of them, for bullet, interactor and vehicle.
    const std::pair<const char*, bool> present[] = {{"bullet", bool(r.bullet)},
                                                    {"interactor", bool(r.interactor)},
                                                    {"vehicle", bool(r.vehicle)},
                                                    {"weapon", bool(r.weapon)}};
    for (const auto& [name, here] : present)
        if (!here)
            log.Warn("reception", "database push",
                     std::string("RC_NET: database push without table ") + name + "; kept");
    // The record is passed on whole even when some tables are missing, so the tables that did come
    // still take effect.
    DbProxy::StaticDb::RefillFromEvent(r);
}

void Rc::OnEvent_Rc2Cl_QuestionTask(const Ev::Rc2Cl_QuestionTask& e) {
    // Tasks may be pushed before any list exists. The task is stored before the event, so
    // listeners can already find it in Tasks.
    if (!Tasks) Tasks.emplace();
    Tasks->push_back(e);
    OnServerQuestionTask.Invoke(e);
}

void Rc::OnEvent_Rc2Cl_UpdateClanInfo(const Ev::Rc2Cl_UpdateClanInfo& e) {
    // Entering a clan from none (ClanId -1, event 7) or getting a negative id (event -1) ends the
    // connection and leaves ClanId as it is. A change within a clan, such as ClanId 7 with event
    // 7, goes on to fetch the details again.
    if ((ClanId == -1 && e.m_clanId >= 1) || e.m_clanId < 0) {
        // The next login brings the new clan.
        if (m_peer) m_peer->Disconnect();
        return;
    }
    ClanId = e.m_clanId;
    // Cleared before the request, so clan events that come in before the answer are not applied to
    // outdated details.
    ClanInfo.reset();
    Operations::Cl2Rc_GetClanInfo::SendRequest(*this, e.m_clanId, {});
}

// The event carries up to three independent parts, and only those present are copied. Without
// loaded clan details nothing is stored, but listeners still get the event.
void Rc::OnEvent_Rc2Cl_ClanEvent(const Ev::Rc2Cl_ClanEvent& e) {
    if (ClanInfo) {
        if (e.m_moneyState) {
            ClanInfo->m_score = e.m_moneyState->m_score;
            ClanInfo->m_clanMoney = e.m_moneyState->m_clanMoney;
        }
        if (e.m_officerState && ClanInfo->m_members) {
            const auto& o = *e.m_officerState;
            // The flag is worked out anew for every member, so one no longer named loses it: with
            // officers 4, 9 and 12, member 9 gets true and member 5 false.
            for (auto& m : *ClanInfo->m_members)
                m.m_isOfficer = m.m_id == o.m_officer1 || m.m_id == o.m_officer2 || m.m_id == o.m_officer3;
        }
        if (e.m_infoState) {
            ClanInfo->m_isPublic = e.m_infoState->m_isPublic;
            ClanInfo->m_level = e.m_infoState->m_level;
            ClanInfo->m_regionId = e.m_infoState->m_regionId;
        }
    }
    OnClanEvent.Invoke(e);
}

}  // namespace MMO::Client::Vantor
