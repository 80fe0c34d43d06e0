#pragma once
// Scripts a test reception server to send its players into one test battle:
// Login is answered for the accounts the test registered (by their access
// token) with a fresh connection token, and a match request (GameRequest)
// seats the asking account in the battle's ticket registry and tells that
// connection where the battle is (Rc2Cl_JoinGame). The battle server admits
// only what the registry holds. Any thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "model/events/ReceptionEvents.h"
#include "model/operations/catalog/LoginOperations.h"
#include "model/operations/catalog/MatchOperations.h"
#include "model/world/EGameRules.h"
#include "tests/support/reception/TestReceptionServer.h"
#include "tests/support/server/BattleTickets.h"

namespace RcTest {

// An account the reception side knows.
struct TestAccount {
    std::string accessToken;  // what the client logs in with (Login.m_accessGuid)
    int32_t accountId = 0;    // [Limit: >= 1]
    std::string name;
    int32_t team = 0;  // 0: teams 1 and 2 in turn, as the accounts ask for a battle
    int32_t xp = 0;
    std::shared_ptr<MMO::Common::Inventory::ItemVehicleStorageInitData> robot;
};

// Where the battle is, as the join message names it.
struct BattlePlace {
    std::string host = "127.0.0.1";
    std::string levelName = "test_level";
    MMO::Common::World::EGameRules rules = MMO::Common::World::EGameRules::TEAM_DEATHMATCH;
};

class BattleJoin {
public:
    // Accounts known at most.
    static constexpr std::size_t kMaxAccounts = 256;

    // Scripts Login and GameRequest of app.
    BattleJoin(ReceptionApp& app, std::shared_ptr<BattleTickets> tickets, BattlePlace place)
        : m_state(std::make_shared<State>()) {
        m_state->tickets = std::move(tickets);
        m_state->place = std::move(place);
        using EType = MMO::Common::Operations::EType;
        using Login = MMO::Common::Operations::Login;
        using GameRequest = MMO::Common::Operations::GameRequest;
        std::weak_ptr<State> weak = m_state;
        app.AnswerForPeer<Login::Request, Login::Response>(
            EType::Login,
            [weak](TestClientPeer& peer, const Login::Request& req) -> std::optional<Login::Response> {
                auto state = weak.lock();
                return state ? state->OnLogin(peer, req) : std::nullopt;
            },
            MMO::Common::ReturnCode::ItemAccessDenied);
        app.AnswerForPeer<GameRequest::Request, GameRequest::Response>(
            EType::GameRequest,
            [weak](TestClientPeer& peer,
                   const GameRequest::Request& req) -> std::optional<GameRequest::Response> {
                auto state = weak.lock();
                return state ? state->OnGameRequest(peer, req) : std::nullopt;
            },
            MMO::Common::ReturnCode::InvalidOperation);
    }

    // False for an id below 1, an empty access token, one already known, or
    // a full table.
    bool AddAccount(TestAccount account) {
        std::lock_guard lock(m_state->mutex);
        if (account.accountId < 1 || account.accessToken.empty() ||
            m_state->accounts.size() >= kMaxAccounts || m_state->accounts.count(account.accessToken))
            return false;
        m_state->accounts.emplace(account.accessToken, std::move(account));
        return true;
    }

    // The connection token handed to accountId's last login, if any.
    std::optional<std::string> TokenOf(int32_t accountId) const {
        std::lock_guard lock(m_state->mutex);
        for (const auto& [session, s] : m_state->sessions)
            if (s.accountId == accountId) return s.token;
        return std::nullopt;
    }

private:
    struct Session {
        int32_t accountId = 0;
        std::string token;
    };
    struct State {
        std::optional<MMO::Common::Operations::Login::Response> OnLogin(
            TestClientPeer& peer, const MMO::Common::Operations::Login::Request& req) {
            if (!req.m_accessGuid) return std::nullopt;
            std::lock_guard lock(mutex);
            auto it = accounts.find(*req.m_accessGuid);
            if (it == accounts.end()) return std::nullopt;
            const TestAccount& acc = it->second;
            // One session per account: a new login replaces the old one's token.
            std::erase_if(sessions, [&](const auto& s) { return s.second.accountId == acc.accountId; });
            if (sessions.size() >= kMaxAccounts) return std::nullopt;
            Session s{acc.accountId, BattleTickets::NewToken()};
            sessions[peer.SessionId()] = s;
            MMO::Common::Operations::Login::Response resp;
            resp.m_iAccontId = acc.accountId;
            resp.m_strConnectionToken = s.token;
            resp.m_strUserName = acc.name;
            resp.m_xp = acc.xp;
            resp.m_iGolds = 1000;
            resp.m_iMoney = 50;
            resp.m_clanId = -1;
            return resp;
        }
        std::optional<MMO::Common::Operations::GameRequest::Response> OnGameRequest(
            TestClientPeer& peer, const MMO::Common::Operations::GameRequest::Request& req) {
            BattleTicket ticket;
            {
                std::lock_guard lock(mutex);
                // The account is the one this connection logged in as, never a claim.
                auto s = sessions.find(peer.SessionId());
                if (s == sessions.end()) return std::nullopt;
                if (req.m_cancelRequest) {
                    tickets->Revoke(s->second.accountId);
                    return MMO::Common::Operations::GameRequest::Response{};
                }
                const TestAccount* acc = nullptr;
                for (const auto& [key, a] : accounts)
                    if (a.accountId == s->second.accountId) acc = &a;
                if (!acc) return std::nullopt;
                ticket.accountId = acc->accountId;
                ticket.token = s->second.token;
                ticket.name = acc->name;
                ticket.team = acc->team != 0 ? acc->team : (nextTeam++ % 2) + 1;
                ticket.xp = acc->xp;
                ticket.robot = acc->robot;
            }
            if (!tickets->Issue(std::move(ticket))) return std::nullopt;
            peer.SendEvent(MMO::Common::Events::Rc2Cl_JoinGame(place.host, std::string("battle"),
                                                               place.levelName, place.rules));
            return MMO::Common::Operations::GameRequest::Response{};
        }

        mutable std::mutex mutex;
        std::shared_ptr<BattleTickets> tickets;
        BattlePlace place;
        std::map<std::string, TestAccount> accounts;  // by access token
        std::map<uint64_t, Session> sessions;         // by connection
        int32_t nextTeam = 0;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace RcTest
