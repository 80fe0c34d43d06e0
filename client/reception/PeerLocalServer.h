#pragma once
// An in-process stand-in for a server connection, answering inside the
// client through the same response and event path as a real connection:
// for the reception server Login and the coin exchange (Cl2Sv_BuyGolds),
// for a game server EnterToWorld, TryPickUp and Move.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/Peer.h"
#include "model/events/Data.h"
#include "model/events/ItemEvents.h"
#include "model/operations/ServerOperationsManager.h"
#include "model/world/Vec3.h"

namespace Oradun::Engine::Services {
class SettingsStore;
}

namespace MMO::Client::Vantor {

class PeerLocalServer : public Peer {
public:
    // The connection token it hands out.
    static constexpr const char* Token = "OFFLINE_PX";
    static constexpr const char* kMoneyKey = "sv_m_money";
    static constexpr const char* kGoldKey = "sv_m_gold";

    // store (not owned, may be null: the balances then live in memory only)
    // holds the local account's balances; they are written and saved after
    // every exchange the local server answers Ok.
    PeerLocalServer(MMO::Network::IClietNetworkListener* listener, bool isRc,
                    Oradun::Engine::Services::SettingsStore* store);

    bool Connect(const std::string& address, int port, const std::string& key) override;
    void Disconnect() override;
    bool RequestOperation(const MMO::Network::OperationRequest& request, bool reliable) override;
    // Reports an asked-for connect, runs the queued requests on the local
    // server, hands their answers to the operations manager, then delivers
    // the queued events; each step's errors are logged and skipped.
    void Service() override;
    void Stop() override {}

    void SendEvent2Client(const MMO::Common::Events::Data& data);

    int32_t Money() const { return m_money; }
    int32_t Gold() const { return m_gold; }
    void AddMoney(int32_t n) { m_money += n; }
    void AddGold(int32_t n) { m_gold += n; }
    // Stores both balances and saves.
    void WriteToDb();
    // Money taken and golds added for the pack m_iGolds, or {0, 0} for no pack.
    static std::pair<int32_t, int32_t> PackFor(int32_t golds);

    // The next item id of the process (10000 first).
    static int32_t NextItemId();

    // ---- game-server half ----
    // The player's own avatar.
    static constexpr int32_t kAvatarItemId = 0;
    // The weapon every entering player gets in slot 0.
    static constexpr int32_t kStartWeaponId = 14;
    // One bonus generator's draw: where it stands and the bonus it drew
    // (negative: none).
    struct BonusDraw {
        MMO::Common::Vec3 position;
        float yaw = 0.0f;  // [Units: deg]
        int32_t bonusId = -1;
    };
    // The draws of the loaded level's bonus generators, one each, made at
    // every EnterToWorld (none set: the level has none).
    void SetBonusGenerators(std::function<std::vector<BonusDraw>()> draw) { m_bonusDraw = std::move(draw); }
    // The weapon of a bonus id (its row's id); -1 for an unknown bonus.
    std::function<int32_t(int32_t)> BonusWeapon;
    // The items announced, by item id.
    const std::map<int32_t, MMO::Common::Events::ItemSubscribed>& SvItems() const { return m_svItems; }
    // EnterToWorld: the own actor, its full property set, the bonus weapons
    // lying in the level, then the start weapon.
    void OnEnterToWorld();
    // TryPickUp: the picked weapon goes into the slot; false for an item
    // never announced.
    bool OnTryPickUp(int32_t weaponItemId, int32_t slotId);

private:
    struct Answer {
        uint8_t code;
        int32_t uniqId;
        MMO::Network::ByteBuffer bytes;
        MMO::Common::ReturnCode returnCode;
    };
    class LocalServer;

    std::shared_ptr<LocalServer> m_server;
    std::vector<MMO::Network::OperationRequest> m_queue2Server;
    std::vector<MMO::Network::Packets::EventData> m_incommingEvents;
    Oradun::Engine::Services::SettingsStore* m_store;
    int32_t m_money = 0;
    int32_t m_gold = 0;
    bool m_connectAsked = false;
    bool m_isRc;
    std::function<std::vector<BonusDraw>()> m_bonusDraw;
    std::map<int32_t, MMO::Common::Events::ItemSubscribed> m_svItems;
    int32_t m_revision = 0;  // of the own avatar's properties
};

}  // namespace MMO::Client::Vantor
