/*
 * Runs one headless login and turns its outcome into text and an exit code. RunLogin builds a
 * client context, picks a remote server or the in-process local peer, gets the access token,
 * connects, sends the request and prints the account summary. Each wait goes through PumpUntil,
 * which drives frames on the calling thread until a condition holds or time is up. Failures from
 * the transport or the login exchange become a LoginFailure and leave through Fail, which adds one
 * line to err and returns 1.
 */
#include "roboclient/LoginCommand.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "app/settings/LocalStorage.h"
#include "base/ScopeExit.h"
#include "client/ClientContext.h"
#include "client/PeerLog.h"
#include "client/reception/Operations.h"
#include "client/reception/PeerLocalServer.h"
#include "client/reception/Rc.h"
#include "client/reception/RcClient.h"
#include "engine/core/TerminalText.h"
#include "engine/scene/Scene.h"
#include "engine/services/ClientServices.h"
#include "screens/front/AccessToken.h"

namespace Roboclient {

namespace {

using namespace MMO::Client::Vantor;
namespace Shared = MMO::Common::Operations;
using MMO::Network::DisconnectReason;
using MMO::Network::SocketError;
using Oradun::Engine::EscapeForTerminal;

// Each reason's words, in one place.
struct FailureWords {
    ELoginFailure kind;
    const char* words;
};
// LoginFailureText searches these rows by kind, so their order is free; a kind without a row would
// print no reason.
constexpr FailureWords kFailureWords[] = {
    {ELoginFailure::BadServer, "--server wants HOST:PORT"},
    {ELoginFailure::NoTransport, "no local socket for the connection"},
    {ELoginFailure::HostNotFound, "host not found"},
    {ELoginFailure::RefusedByKey, "refused by the server: connection key not accepted"},
    {ELoginFailure::ServerFull, "refused by the server: the server is full"},
    {ELoginFailure::TimedOut, "time-out"},
    {ELoginFailure::ConnectionLost, "connection lost"},
    {ELoginFailure::NotSent, "the login request could not be sent"},
    {ELoginFailure::AnswerUnreadable, "answer unreadable"},
    {ELoginFailure::ReturnCode, "the server answered with a failure"},
    {ELoginFailure::Refused, "login refused"},
    {ELoginFailure::NoAccessToken, "no secure random source for the access token"},
};

// [Units: bytes] of an error text quoted after the reason.
constexpr std::size_t kDetailPrefix = 80;

// Runs 0.25 s frames (each pumps the connection) until done or `seconds` of
// real time have passed.
template <class F>
bool PumpUntil(ClientContext& ctx, double seconds, F done) {
    // The steady clock keeps the wait independent of changes to the system time. done() is tested
    // before the deadline, so a condition that already holds needs no frame, and one met by the
    // last frame still counts.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Each pass hands the client 0.25 s of frame time but sleeps 10 ms, so frame time can run
        // up to about 25 times faster than real time.
        ctx.Frame(RcClient::kPumpPeriod);
        RcClient::Instance().OnUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Why a connection that is gone (or never came) ended, from its transport.
LoginFailure FromConnectionEnd(const Peer* peer) {
    const auto end = peer ? peer->EndReason() : std::nullopt;
    if (!end) return {ELoginFailure::ConnectionLost, {}};
    // Tested before the switch because the socket error is more exact: ConnectionFailed with
    // HostNotFound would otherwise be reported as a time-out.
    if (end->reason == DisconnectReason::HostUnreachable || end->error == SocketError::HostNotFound)
        return {ELoginFailure::HostNotFound, {}};
    switch (end->reason) {
        case DisconnectReason::ConnectionRejected:
            return {ELoginFailure::RefusedByKey, {}};
        case DisconnectReason::ServerFull:
            return {ELoginFailure::ServerFull, {}};
        case DisconnectReason::ConnectionFailed:
        case DisconnectReason::Timeout:
            return {ELoginFailure::TimedOut, {}};
        default:
            break;
    }
    // For reasons the switch does not name, the socket error can still tell a time-out.
    if (end->error == SocketError::TimedOut) return {ELoginFailure::TimedOut, {}};
    return {ELoginFailure::ConnectionLost, MMO::Network::ToString(end->reason)};
}

std::string LoginTypeName(Shared::ELoginType type) {
    const auto name = EnumName(type);
    return name.empty() ? std::to_string(int32_t(type)) : std::string(name);
}

// How the login exchange went: nullopt when it brought a readable answer
// (whose login type the caller judges). The one place that reads the
// exchange's outcome; a connection whose transport says why it ended gives
// that reason.
std::optional<LoginFailure> AnswerFailure(const Operations::Login::Handler& login, const RcClient& client) {
    using MMO::Common::EExchangeEnd;
    const auto& end = login.ExchangeResult();
    // No result means the wait ended before the exchange did: either the connection dropped, and
    // its transport is asked why, or time ran out.
    if (!end) {
        if (client.ConnectState() == ERcConnectState::DISCONNECT) return FromConnectionEnd(client.PeerRef());
        return LoginFailure{ELoginFailure::TimedOut, {}};
    }
    switch (end->kind) {
        case EExchangeEnd::ANSWERED:
            return std::nullopt;
        case EExchangeEnd::FAILURE_CODE:
            return LoginFailure{ELoginFailure::ReturnCode, MMO::Common::ToString(end->code)};
        case EExchangeEnd::UNREADABLE:
        case EExchangeEnd::COMPLETION_FAILED:
            return LoginFailure{ELoginFailure::AnswerUnreadable, end->reason};
        case EExchangeEnd::TIMED_OUT:
            return LoginFailure{ELoginFailure::TimedOut, {}};
        // The kind stays ConnectionLost even if the transport reports a time-out; its reason
        // becomes the detail, unlike in FromConnectionEnd.
        case EExchangeEnd::CONNECTION_LOST: {
            const Peer* peer = client.PeerRef();
            const auto transportEnd = peer ? peer->EndReason() : std::nullopt;
            if (transportEnd)
                return LoginFailure{ELoginFailure::ConnectionLost,
                                    MMO::Network::ToString(transportEnd->reason)};
            return LoginFailure{ELoginFailure::ConnectionLost, {}};
        }
        case EExchangeEnd::NOT_SENT:
            break;
    }
    return LoginFailure{ELoginFailure::NotSent, end->reason};
}

// Server-provided texts (names) are escaped: a name cannot rewrite the
// terminal or forge a line.
std::string Summary(Rc& rc) {
    size_t robots = 0, items = 0;
    // Without a storage both counts stay 0. The lock is held for the whole loop over the map, and
    // null entries count as neither kind.
    if (rc.Storage) {
        std::lock_guard lock(rc.Storage->LockItems());
        for (const auto& [id, item] : rc.Storage->Items()) {
            if (!item) continue;
            if (item->IsVehicle())
                ++robots;
            else
                ++items;
        }
    }
    std::string out =
        "account " + std::to_string(rc.AccountId) + " " + EscapeForTerminal(rc.UserName.value_or("")) + "\n";
    out += "golds " + std::to_string(rc.Golds()) + "\nmoney " + std::to_string(rc.Money()) + "\n";
    out += "xp " + std::to_string(rc.Xp()) + " level " + std::to_string(rc.Level()) + "\n";
    out += "robots " + std::to_string(robots) + " items " + std::to_string(items) + "\n";
    // -1 stands for no clan. A clan whose description has not arrived prints its id alone, such as
    // "clan 42".
    if (rc.ClanId == -1) {
        out += "clan none\n";
    } else {
        out += "clan " + std::to_string(rc.ClanId);
        if (rc.ClanInfo) out += " " + EscapeForTerminal(rc.ClanInfo->m_name.value_or(""));
        out += "\n";
    }
    return out;
}

int Fail(LoginOutput& output, const LoginFailure& failure) {
    output.err += "roboclient: " + LoginFailureText(failure) + "\n";
    return 1;
}

}  // namespace

bool ParseServer(const std::string& text, NetSettings& s) {
    // Splitting at the last colon lets the host hold colons: "::1:7777" gives "::1" and 7777. A
    // colon at 0 would leave the host empty.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    try {
        size_t used = 0;
        const int port = std::stoi(text.substr(colon + 1), &used);
        // stoi stops at the first character it cannot use, so `used` must cover all that follows
        // the colon: for "host:70x" it is 2 against 8 - 4 - 1 = 3, and the text is refused. An
        // empty or overflowing port throws into the catch. The settings are written after these
        // checks, so a failure leaves them unchanged.
        if (used != text.size() - colon - 1 || port <= 0 || port > 65535) return false;
        s.ServerAddress = text.substr(0, colon);
        s.ServerPort = port;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string LoginFailureText(const LoginFailure& failure) {
    std::string text = "cannot log in: ";
    for (const auto& w : kFailureWords)
        if (w.kind == failure.kind) text += w.words;
    // The detail is cut before it is escaped, so the limit counts raw bytes and the printed text
    // may be longer.
    if (!failure.detail.empty())
        text += " (" + EscapeForTerminal(std::string_view(failure.detail).substr(0, kDetailPrefix)) + ")";
    return text;
}

int RunLogin(const LoginOptions& options, LoginOutput& output) {
    // Locals end in reverse order, and the teardown relies on it: dropClient resets the client,
    // flush then writes the suppressed log lines, including those from that reset, and the scope
    // and context go last.
    ClientContext ctx;
    ClientContext::Scope scope(ctx);
    // The last "N similar lines suppressed" before the command ends.
    Oradun::ScopeExit flush([&] { PeerLog::FlushAllOf(ctx.Engine()); });
    // A lost connection returns the client to its start screen; the command
    // has none to show, so that scene is empty.
    ctx.Engine().Module<Oradun::Engine::Scene>().AddScene("Start", [](Oradun::Engine::Scene&) {});
    // The client's folders keep its access token (and the local peer's balances).
    Oradun::Engine::Services::ClientServices::Config config;
    config.context = &ctx.Engine();
    config.root = options.dataDir;
    auto& services = Oradun::Engine::Services::ClientServices::Install(std::move(config));
    auto& client = RcClient::Instance();
    if (options.server) {
        if (!ParseServer(*options.server, client.Settings()))
            return Fail(output, {ELoginFailure::BadServer, {}});
    } else {
        // The local peer keeps its balances in the stored settings.
        auto* store = &services.Settings();
        // The factory captures a bare pointer, so the store must outlive the peers made with it.
        // It is set before Connect, which needs a peer.
        client.SetPeerFactory([store](MMO::Network::IClietNetworkListener* l) {
            return std::make_unique<PeerLocalServer>(l, true, store);
        });
    }
    const std::optional<std::string> token = UI::AccessToken(services.Get<LocalStorage>());
    if (!token) return Fail(output, {ELoginFailure::NoAccessToken, {}});
    // The reception client and its peer end before the store they write to.
    Oradun::ScopeExit dropClient([&] { ctx.RcClientSlot().reset(); });
    client.Init();
    if (!client.Connect()) return Fail(output, {ELoginFailure::NoTransport, {}});
    // The result is ignored because the state tells more: still waiting is a time-out, and
    // anything else but CONNECT is an ended connection.
    PumpUntil(ctx, options.waitSeconds,
              [&] { return client.ConnectState() != ERcConnectState::WAITING_FOR_CONNECT; });
    if (client.ConnectState() == ERcConnectState::WAITING_FOR_CONNECT)
        return Fail(output, {ELoginFailure::TimedOut, {}});
    if (client.ConnectState() != ERcConnectState::CONNECT) {
        auto failure = FromConnectionEnd(client.PeerRef());
        // FromConnectionEnd does not know the address, so it is added here: "nohost:7777" can give
        // "cannot log in: host not found (nohost)".
        if (failure.kind == ELoginFailure::HostNotFound) failure.detail = client.Settings().ServerAddress;
        return Fail(output, failure);
    }

    // Starts as a refusal, so an answered exchange whose callback did not see SUCCESS is reported
    // as refused, not as a login.
    auto type = Shared::ELoginType::eFAULED;
    auto login = Operations::Login::SendRequest(
        client.Rc(), *token, "", Shared::kClientPlatformId, "Unknown", "Unknown", "",
        [&](const auto& h, MMO::Common::EOpRet r) {
            if (r == MMO::Common::EOpRet::SUCCESS)
                type = std::static_pointer_cast<Shared::Login::Response>(h->GetResponse())->m_eLoginType;
        });
    // The exchange says how it ended, also when the connection goes first.
    PumpUntil(ctx, options.waitSeconds, [&] {
        return login->ExchangeResult().has_value() || client.ConnectState() == ERcConnectState::DISCONNECT;
    });
    if (auto failure = AnswerFailure(*login, client)) return Fail(output, *failure);
    if (type != Shared::ELoginType::eNORMAL)
        return Fail(output, {ELoginFailure::Refused, LoginTypeName(type)});

    // A clan's description follows the login; give it a moment.
    auto& rc = client.Rc();
    // Running out of time here is no failure: the login stands. With the default of 10 s, the
    // command's three waits can add up to about 30 s.
    if (rc.ClanId != -1) PumpUntil(ctx, options.waitSeconds, [&] { return rc.ClanInfo != nullptr; });
    output.out += Summary(rc);
    client.OnApplicationQuit();
    return 0;
}

}  // namespace Roboclient
