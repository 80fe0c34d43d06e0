/*
 * Plays the server inside the client process, so that the game can run without a network link.
 * Requests and events are only queued when they are made; Service does the work, first reporting a
 * connect, then running the queued requests, then handing over their answers and last the events,
 * so nothing reaches the client unless it is called regularly. One class covers two halves, chosen
 * by isRc: the reception half answers logins and purchases, the game half answers entering the
 * world, pick-ups and moves. The money and gold balances live in the peer and are kept in the
 * settings store when there is one.
 */
#include "client/reception/PeerLocalServer.h"

#include <atomic>

#include "database/rules/BonusDb.h"
#include "engine/core/EngineContext.h"
#include "engine/services/SettingsStore.h"
#include "model/events/BattleEvents.h"
#include "model/operations/SvBaseOperationHandler.h"
#include "model/operations/catalog/GameServerOperations.h"
#include "model/operations/catalog/LoginOperations.h"
#include "model/operations/catalog/ShopOperations.h"

namespace MMO::Client::Vantor {

namespace Ops = MMO::Common::Operations;
using MMO::Common::EOpRet;

namespace {

// Without a current engine context the line is dropped silently, so logging cannot fail a caller
// that runs outside the engine.
void LogLine(std::string_view text, bool error = false) {
    if (auto* ctx = Oradun::Engine::EngineContext::TryCurrent()) {
        if (error)
            ctx->Log().LogError(text);
        else
            ctx->Log().Log(text);
    }
}

// Shared by all local peers in the process. NextItemId increments before it returns, so the first
// id handed out is 10000.
std::atomic<int32_t> s_itemId{9999};

// A server-side operation of the local server: SvPeer is the local peer.
template <class Shared, class H>
class LocalOperation : public Shared {
public:
    // The pointer is not owned. The peer holds the LocalServer that holds these operations, so a
    // plain pointer back is enough.
    explicit LocalOperation(PeerLocalServer* peer) : SvPeer(peer) {}
    // Makes a new handler on each call, so anything that must last between requests belongs in the
    // peer.
    std::shared_ptr<MMO::Common::IOperationHandler> CreateHandler() override {
        return std::make_shared<H>(SvPeer);
    }
    PeerLocalServer* SvPeer;
};

template <class Shared>
using LocalHandlerBase = MMO::Common::SvBaseOperationHandler<typename Shared::Request,
                                                             typename Shared::Response, PeerLocalServer*>;

class LocalLogin : public LocalHandlerBase<Ops::Login> {
public:
    explicit LocalLogin(PeerLocalServer* p) : LocalHandlerBase<Ops::Login>(p) {}

protected:
    EOpRet OnStart() override {
        auto& r = *m_response;
        r.m_eLoginType = Ops::ELoginType::eNORMAL;
        r.m_iAccontId = 0;
        r.m_strConnectionToken = std::string(PeerLocalServer::Token);
        // The balances come from the peer, so a login shows what earlier purchases left; the other
        // account values here are fixed.
        r.m_iMoney = Peer()->Money();
        r.m_iGolds = Peer()->Gold();
        r.m_strUserName = std::string("LP");
        r.m_friends = std::vector<Ops::FriendInfo>{};
        r.m_xp = 0;
        r.m_iAccountType = 0;
        r.m_iChatBannedMinutesTime = 0;
        r.m_iAccontCreateSecondsTime = 0;
        r.m_vipEndSecondsTime = 100000000;
        r.m_clanId = -1;
        r.m_sales = Ops::SalesInfo{};
        return EOpRet::SUCCESS;  // m_equip stays absent
    }
};

class LocalBuyGolds : public LocalHandlerBase<Ops::Cl2Sv_BuyGolds> {
public:
    explicit LocalBuyGolds(PeerLocalServer* p) : LocalHandlerBase<Ops::Cl2Sv_BuyGolds>(p) {}

protected:
    EOpRet OnStart() override {
        auto* p = Peer();
        const auto [cost, golds] = PeerLocalServer::PackFor(m_request->m_iGolds);
        // A refusal is still an answered operation: the handler returns SUCCESS and this flag
        // alone tells the client that nothing was bought.
        m_response->m_bSuccess = false;
        // An unknown pack comes back as cost 0 and golds 0. The cost test alone would let it
        // through as a purchase of nothing, so golds is tested first. With 300 money, the 2500
        // pack costs 250 and gives 750 gold, leaving 50 money.
        if (golds > 0 && p->Money() >= cost) {
            p->AddMoney(-cost);
            p->AddGold(golds);
            m_response->m_bSuccess = true;
            m_response->m_iGolds = p->Gold();
            m_response->m_iMoney = p->Money();
        }
        return EOpRet::SUCCESS;
    }
};

class LocalEnterToWorld : public LocalHandlerBase<Ops::EnterToWorld> {
public:
    explicit LocalEnterToWorld(PeerLocalServer* p) : LocalHandlerBase<Ops::EnterToWorld>(p) {}

protected:
    EOpRet OnStart() override {
        // Only queues events; Service delivers them after this request's answer, in the same pass.
        Peer()->OnEnterToWorld();
        return EOpRet::SUCCESS;
    }
};

class LocalTryPickUp : public LocalHandlerBase<Ops::TryPickUp> {
public:
    explicit LocalTryPickUp(PeerLocalServer* p) : LocalHandlerBase<Ops::TryPickUp>(p) {}

protected:
    EOpRet OnStart() override {
        m_response->m_bSuccess = Peer()->OnTryPickUp(m_request->m_weaponItemId, m_request->m_weaponSlotId);
        return EOpRet::SUCCESS;
    }
};

// Every move is answered, so the client never counts the link as broken.
class LocalMove : public LocalHandlerBase<Ops::Move> {
public:
    explicit LocalMove(PeerLocalServer* p) : LocalHandlerBase<Ops::Move>(p) {}

protected:
    EOpRet OnStart() override { return EOpRet::SUCCESS; }
};

}  // namespace

class PeerLocalServer::LocalServer {
public:
    // Runs while the peer is still under construction, so the operations' constructors only store
    // the pointer.
    explicit LocalServer(PeerLocalServer* peer, bool isRc) {
        if (isRc) {
            m_manager.Register(std::make_shared<LocalOperation<Ops::Login, LocalLogin>>(peer));
            m_manager.Register(std::make_shared<LocalOperation<Ops::Cl2Sv_BuyGolds, LocalBuyGolds>>(peer));
        } else {
            m_manager.Register(std::make_shared<LocalOperation<Ops::EnterToWorld, LocalEnterToWorld>>(peer));
            m_manager.Register(std::make_shared<LocalOperation<Ops::TryPickUp, LocalTryPickUp>>(peer));
            m_manager.Register(std::make_shared<LocalOperation<Ops::Move, LocalMove>>(peer));
        }
    }
    MMO::Network::Operations::ServerOperationsManager m_manager;
};

PeerLocalServer::PeerLocalServer(MMO::Network::IClietNetworkListener* listener, bool isRc,
                                 Oradun::Engine::Services::SettingsStore* store)
    : Peer(listener, isRc),
      m_server(std::make_shared<LocalServer>(this, isRc)),
      m_store(store),
      m_isRc(isRc) {
    // With no store the balances keep their initial values and WriteToDb does nothing.
    if (m_store) {
        m_money = m_store->GetInt(kMoneyKey, 0);
        m_gold = m_store->GetInt(kGoldKey, 0);
    }
    // Looks the table up on each call instead of capturing it, so the bonus data need not be
    // loaded when the peer is built. The bonus id is used as a row index; an id out of range, a
    // row without a weapon and a weapon without an id all give -1.
    BonusWeapon = [](int32_t bonusId) {
        const auto& bonuses = MMO::DbProxy::StaticData::Bonuses::BonusDb::Instance().m_bonuses;
        if (bonusId < 0 || size_t(bonusId) >= bonuses.size()) return -1;
        const auto& row = bonuses[size_t(bonusId)].m_recordWeapon;
        return row && row->id ? static_cast<int32_t>(row->id->Value()) : -1;
    };
    LogLine("Instance Local Game");
}

void PeerLocalServer::OnEnterToWorld() {
    namespace Ev = MMO::Common::Events;
    // The own actor, not a subscription: the client then has a local player.
    SendEvent2Client(Ev::Sv2Cl_CreateOwnerActor(kAvatarItemId, MMO::Common::Vec3(0, 0, 0), 0.0f, nullptr));
    MMO::Common::ItemCustomProperties props;
    props.SetInt("vehicleId", 0);
    props.SetInt("parId", -1);
    props.SetInt("hatId", -1);
    const std::pair<const char*, int32_t> pairs[] = {
        {"hp", 400},          {"move_speed", 10}, {"damage_mult", 1000}, {"damage", 1000},
        {"attack_cd", 10000}, {"arm_h", 0},       {"arm_b", 0}};
    // Each stat is sent with its upper limit under the same key plus ".max". hp gives hp 400 and
    // hp.max 400; move_speed is the exception, with 10 and a limit of 100.
    for (const auto& [key, value] : pairs) {
        props.SetInt(key, value);
        props.SetInt(std::string(key) + ".max", std::string(key) == "move_speed" ? 100 : value);
    }
    SendEvent2Client(Ev::ItemProperties(uint8_t(Ev::EItemType::Avatar), kAvatarItemId, 0, props));
    if (m_bonusDraw) {
        for (const auto& draw : m_bonusDraw()) {
            if (draw.bonusId < 0) continue;
            Ev::ItemReplicationSnapshot snap;
            snap.m_weaponId = BonusWeapon ? BonusWeapon(draw.bonusId) : -1;
            // Each item uses up two ids, this one and another in the constructor call below: if no
            // other peer draws ids, the first item gets 10000 and 10001 and the next starts at
            // 10002.
            const int32_t id = NextItemId();
            Ev::ItemSubscribed item(id, uint8_t(Ev::EItemType::Weapon),
                                    {draw.position.x, draw.position.y, draw.position.z}, draw.yaw, -1,
                                    NextItemId(), snap, nullptr);
            // Kept under the id the client receives, because OnTryPickUp finds the item again by
            // that id.
            m_svItems[id] = item;
            SendEvent2Client(item);
        }
    }
    // The start weapon goes out as a change to slot 0, after the avatar and its full properties,
    // in the same form as a pick-up.
    MMO::Common::ItemCustomProperties weapon;
    weapon.SetInt("$weapon_0", kStartWeaponId);
    SendEvent2Client(
        Ev::ItemPropertiesChanged(uint8_t(Ev::EItemType::Avatar), kAvatarItemId, ++m_revision, weapon));
}

bool PeerLocalServer::OnTryPickUp(int32_t weaponItemId, int32_t slotId) {
    namespace Ev = MMO::Common::Events;
    auto it = m_svItems.find(weaponItemId);
    // An unknown id or an item without a replication snapshot is refused before the snapshot is
    // read; the client gets m_bSuccess false.
    if (it == m_svItems.end() || !it->second.m_replication) return false;
    MMO::Common::ItemCustomProperties change;
    // The slot becomes part of the key: weapon 5 for slot 1 is sent as "$weapon_1" = 5.
    change.SetInt("$weapon_" + std::to_string(slotId), it->second.m_replication->m_weaponId);
    SendEvent2Client(
        Ev::ItemPropertiesChanged(uint8_t(Ev::EItemType::Avatar), kAvatarItemId, ++m_revision, change));
    return true;
}

bool PeerLocalServer::Connect(const std::string&, int, const std::string&) {
    // Only noted here; the listener hears of the connection in the next Service, not from inside
    // this call.
    m_connectAsked = true;
    LogLine("LG - connect");
    return true;
}

void PeerLocalServer::Disconnect() {
    LogLine("LG - disconnect");
}

bool PeerLocalServer::RequestOperation(const MMO::Network::OperationRequest& request, bool) {
    // The true returned below means queued, not succeeded; the outcome comes with the answer.
    m_queue2Server.push_back(request);
    return true;
}

void PeerLocalServer::SendEvent2Client(const MMO::Common::Events::Data& data) {
    m_incommingEvents.push_back(MMO::Common::Events::MakeEventData(data));
}

// Gives the cost in money first and the gold received second.
std::pair<int32_t, int32_t> PeerLocalServer::PackFor(int32_t golds) {
    switch (golds) {
        case 2500:
            return {250, 750};
        case 7500:
            return {650, 2000};
        case 25000:
            return {2000, 7000};
        case 75000:
            return {5400, 20000};
        case 250000:
            return {16500, 70000};
        default:
            return {0, 0};
    }
}

void PeerLocalServer::WriteToDb() {
    if (!m_store) return;
    m_store->SetInt(kMoneyKey, m_money);
    m_store->SetInt(kGoldKey, m_gold);
    m_store->Save();
}

int32_t PeerLocalServer::NextItemId() {
    return ++s_itemId;
}

void PeerLocalServer::Service() {
    auto* listener = Listener();
    // The flag is cleared before the listener is called, so a Connect made from inside the
    // callback counts for the next pass.
    if (m_connectAsked) {
        m_connectAsked = false;
        if (listener) listener->OnStatusChanged(MMO::Network::StatusCode::Connect);
    }
    std::vector<Answer> answers;
    // The queue is moved out so that requests added during this pass wait for the next one and do
    // not disturb the loop. The clear is needed because a moved-from vector has no guaranteed
    // content.
    auto queue = std::move(m_queue2Server);
    m_queue2Server.clear();
    for (const auto& req : queue) {
        // Caught per request: one that throws is logged and gets no answer, and the rest still
        // run.
        try {
            std::span<const uint8_t> data;
            if (req.Parameters) data = *req.Parameters;
            // The offset is capped at the data size, since a subspan beyond the end is undefined:
            // offset 8 on 5 bytes becomes 5 and leaves an empty span.
            if (req.DataOffset > 0)
                data = data.subspan(std::min<size_t>(size_t(req.DataOffset), data.size()));
            auto code = MMO::Common::ReturnCode::Ok;
            auto bytes = m_server->m_manager.OnOperationRequested(static_cast<Ops::EType>(req.OperationCode),
                                                                  data, 0, code);
            // Every exchange that went through stores the balances, as a
            // server keeps its accounts.
            // (The game half keeps no balances: its moves come ten a second.)
            if (m_isRc && code == MMO::Common::ReturnCode::Ok) WriteToDb();
            answers.push_back({req.OperationCode, req.UniqId, std::move(bytes), code});
        } catch (const std::exception& e) {
            LogLine(std::string("LG - request failed: ") + e.what(), true);
        }
    }
    // Answers are handed over only after all queued requests have run. UniqId ties each one to its
    // request, and failed codes are passed on too.
    for (const auto& a : answers) {
        try {
            std::span<const uint8_t> data;
            if (a.bytes) data = *a.bytes;
            OpManager().OnOperationResponsed(static_cast<Ops::EType>(a.code), a.uniqId, data, 0,
                                             a.returnCode);
        } catch (const std::exception& e) {
            LogLine(std::string("LG - answer failed: ") + e.what(), true);
        }
    }
    // Taken after the answers, so events queued while those were handled still go out in this
    // pass; events queued by the listener itself wait for the next.
    auto events = std::move(m_incommingEvents);
    m_incommingEvents.clear();
    for (const auto& ev : events) {
        try {
            if (listener) listener->OnEvent(ev);
        } catch (const std::exception& e) {
            LogLine(std::string("LG - event failed: ") + e.what(), true);
        }
    }
}

}  // namespace MMO::Client::Vantor
