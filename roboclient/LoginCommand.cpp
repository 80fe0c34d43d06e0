#include "roboclient/LoginCommand.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "client/ClientContext.h"
#include "client/reception/Operations.h"
#include "client/reception/PeerLocalServer.h"
#include "client/reception/Rc.h"
#include "client/reception/RcClient.h"

namespace Roboclient {

namespace {

using namespace MMO::Client::Vantor;

// [Units: s] of real time the command waits for the connection and for the
// answer each.
constexpr double kWaitSeconds = 10.0;

// Runs 0.25 s frames, pumping the connection after each (the command owns
// it), until done or the wait ends.
template <class F>
bool PumpUntil(ClientContext& ctx, F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWaitSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        ctx.Frame(RcClient::kPumpPeriod);
        RcClient::Instance().OnUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void PrintSummary(Rc& rc) {
    size_t robots = 0, items = 0;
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
    std::printf("account %d %s\n", rc.AccountId, rc.UserName.value_or("").c_str());
    std::printf("golds %d\nmoney %d\n", rc.Golds(), rc.Money());
    std::printf("xp %d level %d\n", rc.Xp(), rc.Level());
    std::printf("robots %zu items %zu\n", robots, items);
    if (rc.ClanId == -1)
        std::printf("clan none\n");
    else
        std::printf("clan %d%s%s\n", rc.ClanId, rc.ClanInfo ? " " : "",
                    rc.ClanInfo ? rc.ClanInfo->m_name.value_or("").c_str() : "");
}

}  // namespace

bool ParseServer(const std::string& text, NetSettings& s) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    try {
        size_t used = 0;
        const int port = std::stoi(text.substr(colon + 1), &used);
        if (used != text.size() - colon - 1 || port <= 0 || port > 65535) return false;
        s.ServerAddress = text.substr(0, colon);
        s.ServerPort = port;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int RunLogin(const std::optional<std::string>& server) {
    ClientContext ctx;
    ClientContext::Scope scope(ctx);
    auto& client = RcClient::Instance();
    if (server) {
        if (!ParseServer(*server, client.Settings())) {
            std::fprintf(stderr, "roboclient: --server wants HOST:PORT\n");
            return 1;
        }
    } else {
        client.SetPeerFactory([](MMO::Network::IClietNetworkListener* l) {
            return std::make_unique<PeerLocalServer>(l, true, nullptr);
        });
    }
    client.Init();
    if (!client.Connect() ||
        !PumpUntil(ctx, [&] { return client.ConnectState() != ERcConnectState::WAITING_FOR_CONNECT; }) ||
        client.ConnectState() != ERcConnectState::CONNECT) {
        std::fprintf(stderr, "roboclient: no connection to the reception server\n");
        return 1;
    }
    bool answered = false;
    MMO::Common::Operations::ELoginType type = MMO::Common::Operations::ELoginType::eFAULED;
    // No stored access token yet: the server makes a new account.
    Operations::Login::SendRequest(
        client.Rc(), "", "", MMO::Common::Operations::kClientPlatformId, "Unknown", "Unknown", "",
        [&](const auto& h, MMO::Common::EOpRet ret) {
            answered = true;
            if (ret != MMO::Common::EOpRet::SUCCESS) return;
            type = std::static_pointer_cast<MMO::Common::Operations::Login::Response>(h->GetResponse())
                       ->m_eLoginType;
        });
    if (!PumpUntil(ctx, [&] { return answered; })) {
        std::fprintf(stderr, "roboclient: no login answer\n");
        return 1;
    }
    if (type != MMO::Common::Operations::ELoginType::eNORMAL) {
        std::fprintf(stderr, "roboclient: login refused (%d)\n", int(type));
        return 1;
    }
    // A clan's description follows the login; give it a moment.
    auto& rc = client.Rc();
    if (rc.ClanId != -1) PumpUntil(ctx, [&] { return rc.ClanInfo != nullptr; });
    PrintSummary(rc);
    client.OnApplicationQuit();
    return 0;
}

}  // namespace Roboclient
