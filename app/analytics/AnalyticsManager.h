#pragma once
// The client's one door to analytics: each method builds its parameter
// table, CustomEvent adds the three common parameters and sends the event.
// A few counters live in the stored settings so that events carry totals
// across runs. Event and parameter names are the interface to whoever
// evaluates the analytics and stay exactly as written.
#include <cstdint>
#include <memory>
#include <string>

#include "app/analytics/AnalyticsSink.h"

namespace Oradun::Engine::Services {
class ClientServices;
}

// The player's result of one battle, as the battle result screen reads it.
struct BattleResultInfo {
    int64_t xp = 0;
    int64_t gold = 0;
    int64_t kills = 0;
    int64_t deads = 0;
};

class AnalyticsManager {
public:
    static constexpr const char* BattleCountsKey = "Analytics_battleCounts";
    static constexpr const char* InGameTimeKey = "Analytics_inGameTime";
    static constexpr const char* GoldsPerLvlKey = "Analytics_goldsPerLvl";
    static constexpr const char* GoldsFullKey = "Analytics_goldsFull";
    static constexpr const char* BoxPerLvlKey = "Analytics_boxPerLvl";
    static constexpr const char* BoxFullKey = "Analytics_boxFull";
    static constexpr const char* CounterPrefix = "anl_";

    // The running client's, made on first use.
    static AnalyticsManager& Instance();
    // Events go to the JSON-lines file in the client's state folder.
    explicit AnalyticsManager(Oradun::Engine::Services::ClientServices& services);

    // Tests and other platforms put their own sink in.
    void SetSink(std::shared_ptr<IAnalyticsSink> sink) { m_sink = std::move(sink); }

    void CustomEvent(const std::string& name, AnalyticsParams parameters);

    std::string PlayerLevel() const;
    // Any value: caches the level of the account cache's experience.
    void SetPlayerLevel();

    void Init(const std::string& clientId, int64_t money = 0, int64_t golds = 0);
    int GetIncrimentCounter(const std::string& name);
    void AddRewardGold(int golds, bool box);
    void Setup() {}
    void SetUserProperty(const std::string&, const std::string&) {}
    void SetCurrentScreen(const std::string&, const std::string&) {}
    static std::string MoneySigmentation(int64_t count);

    void OnCustomEvent(const std::string& name);
    void OnFirstStart();
    void OnFirstConnect();
    void OnFirstLogin();
    // internet: the name of the network reachability state; err: the name
    // of the operation result.
    void OnLogin(bool success, const std::string& internet, const std::string& err);
    void OnProtocolError(const std::string& type, const std::string& protocol);
    void OnUpdateDb_Start();
    void OnUpdateDb_Error(const std::string& name, const std::string& host);
    void OnUpdateDb_ErrorLoad(const std::string& name);
    void OnStartBattle(const std::string& map, const std::string& rules);
    void OnNetworkProblems(const std::string& rules, int64_t lost);
    void OnDisconnectFromBattle(const std::string& server, const std::string& network, int64_t ping);
    void OnLobbyRestart(const std::string& name, const std::string& err);
    void OnBattleEnd(const BattleResultInfo& info, int64_t maxPing, int64_t awPing);
    void OnPlayerLevelUp();
    void OnStartUpgrade(const std::string& itemType, const std::string& item, int64_t level, int64_t cost);
    void OnEndUpgrade(const std::string& itemType, const std::string& item, int64_t money, int64_t level);
    void OnSpendMoney(const std::string& product, int64_t price);
    void OnDailyBoxOpenFree(const std::string& box, int64_t itemId);
    void OnDailyBoxOpenPrem(const std::string& box, int64_t itemId);
    void OnRequestShowAds(const std::string& network);
    void OnLike(const std::string& social);
    void OnTutorialStep(const std::string& name, int64_t step);
    void OnTutorialComplite(const std::string& name);
    void OnUiTrigger(const std::string& name);
    void TooLongLevelLoad(const std::string& map);
    void OnBuyBox(int64_t boxId);
    void OnBuyGoldPack(int64_t packId);
    void OnOpenBoxBuyHard(int64_t boxId, int64_t cost);
    void OnBuyHat(const std::string& name, int64_t price, bool isHardPrice, bool isVip);
    void OnBuyParachute(const std::string& name, int64_t price, bool isHardPrice, bool isVip);
    void OnBuyConsumable(const std::string& name);
    void OnBuyWeapon(const std::string& name, int64_t level);
    void OnShowOurBanner();

private:
    std::string Language() const;
    int64_t GameSeconds() const;
    int Stored(const char* key) const;
    void AddStored(const char* key, int64_t add);

    Oradun::Engine::Services::ClientServices& m_services;
    std::shared_ptr<IAnalyticsSink> m_sink;
    int32_t m_level = 0;
    int64_t m_oldSynchTimeInGame = 0;
};
