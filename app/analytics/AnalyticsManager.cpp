/*
 * Turns game happenings into named events with parameters and hands them to one sink. The event
 * methods go through CustomEvent, which adds play time, battle count and level as they stand at
 * that moment, so a counter has to be updated before the event that should show it. Totals and
 * occurrence counters live in the stored settings and outlast a run; the cached level and the time
 * of the last battle end live only in the object. A standard exception inside CustomEvent is
 * logged and the event dropped, without a retry.
 */
#include "app/analytics/AnalyticsManager.h"

#include <array>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "app/analytics/AccountView.h"
#include "engine/services/ClientServices.h"

namespace {

using Oradun::Engine::Services::ClientServices;

const char* TrueFalse(bool v) {
    return v ? "True" : "False";
}

}  // namespace

AnalyticsManager& AnalyticsManager::Instance() {
    return ClientServices::Current().Get<AnalyticsManager>();
}

AnalyticsManager::AnalyticsManager(ClientServices& services)
    : m_services(services), m_sink(std::make_shared<JsonLinesAnalyticsSink>(services.Folders().state)) {}

std::string AnalyticsManager::Language() const {
    return std::string(EnumName(m_services.System().language));
}

int64_t AnalyticsManager::GameSeconds() const {
    // Whole seconds, rounded down: 12.9 becomes 12.
    return static_cast<int64_t>(std::floor(m_services.Context().Clock().TimeDouble()));
}

int AnalyticsManager::Stored(const char* key) const {
    return m_services.Settings().GetInt(key, 0);
}

// Changes the value without saving; the callers add what they need and then call Save themselves.
void AnalyticsManager::AddStored(const char* key, int64_t add) {
    m_services.Settings().SetInt(key, static_cast<int32_t>(Stored(key) + add));
}

// The parameters arrive by value, so the additions below touch only this call's own table.
// Failures end here in the log, which lets callers carry on with their counters and further events
// when one event cannot be sent.
void AnalyticsManager::CustomEvent(const std::string& name, AnalyticsParams parameters) {
    try {
        // Checked before anything is added, so a caller that supplies one of the reserved names
        // loses its event instead of sending the name twice.
        for (const char* common : {"__ingame_time", "__battle_counts", "__level"})
            for (const auto& [key, value] : parameters)
                if (key == common)
                    throw std::invalid_argument(std::string("analytics: duplicate key ") + common);
        parameters.emplace_back("__ingame_time", int64_t{Stored(InGameTimeKey)});
        parameters.emplace_back("__battle_counts", int64_t{Stored(BattleCountsKey)});
        parameters.emplace_back("__level", PlayerLevel());
        // SetSink accepts null; an event sent in that state ends as a logged exception.
        if (!m_sink) throw std::logic_error("analytics: no sink");
        m_sink->Send(name, parameters);
    } catch (const std::exception& e) {
        m_services.Context().Log().LogException(e, "AnalyticsManager.CustomEvent " + name);
    }
}

// Prefers the live account. With no account, or with experience 0, it falls back to the level that
// SetPlayerLevel cached, which is "0" until that has run.
std::string AnalyticsManager::PlayerLevel() const {
    const auto& view = m_services.Get<AccountLink>().view;
    if (view && view->Experience() != 0)
        return std::to_string(view->LevelIdForExperience(view->Experience()));
    return std::to_string(m_level);
}

// Asks the level table even for experience 0, so a new account gets the table's starting level,
// and PlayerLevel then reports it through the cache. Without an account the cache goes back to 0.
void AnalyticsManager::SetPlayerLevel() {
    const auto& view = m_services.Get<AccountLink>().view;
    m_level = view ? view->LevelIdForExperience(view->Experience()) : 0;
}

void AnalyticsManager::Init(const std::string& clientId, int64_t money, int64_t golds) {
    try {
        // The user id goes first within the shared try block: if the sink throws, the cached level
        // keeps its old value.
        if (m_sink) m_sink->SetUserId(clientId);
        SetPlayerLevel();
        // Computed and not sent: the user properties they fed are gone.
        (void)MoneySigmentation(money);
        (void)MoneySigmentation(golds);
    } catch (const std::exception& e) {
        m_services.Context().Log().LogException(e, "AnalyticsManager.Init");
    }
}

// Returns the count including this call, so the very first call gives 1, and callers use that to
// send their one-time "first_" events. The count is saved before the event goes out; if that first
// event is lost, the next call returns 2 and the one-time event is not sent again.
int AnalyticsManager::GetIncrimentCounter(const std::string& name) {
    const std::string key = CounterPrefix + name;
    const int value = m_services.Settings().GetInt(key, 0) + 1;
    m_services.Settings().SetInt(key, value);
    m_services.Settings().Save();
    return value;
}

// Gold goes into two totals, one since the last level-up and one overall. Rewards of 50 and 30
// make both 80; after OnPlayerLevelUp the first is 0 and the second still 80. No event is sent
// here.
void AnalyticsManager::AddRewardGold(int golds, bool box) {
    AddStored(GoldsPerLvlKey, golds);
    AddStored(GoldsFullKey, golds);
    m_services.Settings().Save();
    // Counts one box whatever the amount of gold in it.
    if (box) {
        AddStored(BoxPerLvlKey, 1);
        AddStored(BoxFullKey, 1);
        m_services.Settings().Save();
    }
}

// Gives the label of the first band whose limit lies above the count. Limits are exclusive: 9
// gives "< 10", 10 gives "< 50", and 100000 passes every band and gives "> 100k". Negative counts
// fall into "< 10".
std::string AnalyticsManager::MoneySigmentation(int64_t count) {
    struct Band {
        int64_t below;
        const char* label;
    };
    // Must stay in ascending order, because the search stops at the first match; a larger limit
    // placed earlier would hide the smaller ones after it.
    static constexpr std::array<Band, 14> kBands{{{10, "< 10"},
                                                  {50, "< 50"},
                                                  {100, "< 100"},
                                                  {250, "< 250"},
                                                  {500, "< 500"},
                                                  {800, "< 800"},
                                                  {1000, "< 1000"},
                                                  {1500, "< 1500"},
                                                  {2000, "< 2000"},
                                                  {4000, "< 4000"},
                                                  {8000, "< 8000"},
                                                  {10000, "< 10k"},
                                                  {50000, "< 50k"},
                                                  {100000, "< 100k"}}};
    for (const Band& b : kBands)
        if (count < b.below) return b.label;
    return "> 100k";
}

void AnalyticsManager::OnCustomEvent(const std::string& name) {
    CustomEvent(name, {});
}
void AnalyticsManager::OnFirstStart() {
    CustomEvent("first_start_1", {{"language", Language()}});
}
void AnalyticsManager::OnFirstConnect() {
    CustomEvent("first_connect", {{"language", Language()}});
}
void AnalyticsManager::OnFirstLogin() {
    CustomEvent("first_login", {{"language", Language()}});
}

void AnalyticsManager::OnLogin(bool success, const std::string& internet, const std::string& err) {
    // The flag travels as the text "True" or "False", not as a boolean; the hat and parachute
    // events do the same with theirs.
    CustomEvent("login", {{"success", TrueFalse(success)}, {"internet", internet}, {"err", err}});
}

void AnalyticsManager::OnProtocolError(const std::string& type, const std::string& protocol) {
    CustomEvent("protocol_error", {{"type", type}, {"protocol", protocol}});
}

void AnalyticsManager::OnUpdateDb_Start() {
    CustomEvent("update_db_start", {{"language", Language()}});
}

void AnalyticsManager::OnUpdateDb_Error(const std::string& name, const std::string& host) {
    CustomEvent("update_db_error", {{"language", Language()},
                                    {"error", name},
                                    {"host", host},
                                    {"os", m_services.System().osDescription}});
}

void AnalyticsManager::OnUpdateDb_ErrorLoad(const std::string& name) {
    CustomEvent("update_db_errorload",
                {{"language", Language()}, {"error", name}, {"os", m_services.System().osDescription}});
}

void AnalyticsManager::OnStartBattle(const std::string& map, const std::string& rules) {
    CustomEvent("start_battle", {{"map", map}, {"rules", rules}});
}

void AnalyticsManager::OnNetworkProblems(const std::string& rules, int64_t lost) {
    CustomEvent("net_problem", {{"rules", rules}, {"lost", lost}});
}

void AnalyticsManager::OnDisconnectFromBattle(const std::string& server, const std::string& network,
                                              int64_t ping) {
    CustomEvent("disconnect_battle",
                {{"server", server}, {"network", network}, {"ping", ping}, {"language", Language()}});
}

void AnalyticsManager::OnLobbyRestart(const std::string& name, const std::string& err) {
    CustomEvent("lobby_restart", {{"name", name}, {"error", err}, {"language", Language()}});
}

// Updates the stored battle count and play time, then sends up to three events that already carry
// the new values. The order matters: n is read before the increment to recognise the first battle,
// while the common parameters are read from the settings afterwards.
void AnalyticsManager::OnBattleEnd(const BattleResultInfo& info, int64_t maxPing, int64_t awPing) {
    // Counters first, so a lost event loses no count.
    const int n = Stored(BattleCountsKey);
    m_services.Settings().SetInt(BattleCountsKey, n + 1);
    m_services.Settings().Save();
    const int64_t now = GameSeconds();
    // Adds the time since the previous battle end, or since clock zero for the first one, so time
    // between battles counts too. Battles ending at 300 s and 500 s add 300 and then 200, which
    // makes 500 in total.
    AddStored(InGameTimeKey, now - m_oldSynchTimeInGame);
    // Moved forward right after the addition; otherwise the next battle would add the same stretch
    // again.
    m_oldSynchTimeInGame = now;
    m_services.Settings().Save();
    const AnalyticsParams full{{"xp", info.xp},       {"gold", info.gold}, {"kills", info.kills},
                               {"deads", info.deads}, {"awping", awPing},  {"maxping", maxPing},
                               {"session_time", now}};
    // n is the count before this battle, so this goes out when the stored count was 0, and its
    // "__battle_counts" already reads 1.
    if (n == 0) CustomEvent("first_battle_end", full);
    CustomEvent("battle_end", full);
    // The level becomes part of the event name, as in "battle_end_lvl_7", and the two ping values
    // are left out.
    CustomEvent("battle_end_lvl_" + PlayerLevel(), {{"xp", info.xp},
                                                    {"gold", info.gold},
                                                    {"kills", info.kills},
                                                    {"deads", info.deads},
                                                    {"session_time", now}});
}

void AnalyticsManager::OnPlayerLevelUp() {
    // Has to come before the resets below, or the per-level values would be reported as 0.
    CustomEvent("player_level_up", {{"gold_full", int64_t{Stored(GoldsFullKey)}},
                                    {"gold_lvl", int64_t{Stored(GoldsPerLvlKey)}},
                                    {"box_full", int64_t{Stored(BoxFullKey)}},
                                    {"box_lvl", int64_t{Stored(BoxPerLvlKey)}},
                                    {"language", Language()}});
    // Only the per-level totals start again; the full ones keep growing across levels.
    m_services.Settings().SetInt(GoldsPerLvlKey, 0);
    m_services.Settings().SetInt(BoxPerLvlKey, 0);
    m_services.Settings().Save();
}

// The item type goes into the event name, but the counter is shared by all types. An upgrade of
// one type followed by the first of another gives counts 1 and 2, and "first_upgrade_start" is
// sent only for the former.
void AnalyticsManager::OnStartUpgrade(const std::string& itemType, const std::string& item, int64_t level,
                                      int64_t cost) {
    const int count = GetIncrimentCounter("OnStartUpgrade_count");
    CustomEvent("upgrade_start_" + itemType,
                {{"item", item}, {"level", level}, {"cost", cost}, {"count", int64_t{count}}});
    if (count == 1) CustomEvent("first_upgrade_start", {{"item", item}, {"level", level}, {"cost", cost}});
}

// Keeps no counter, and reports the money argument under the name "cost", matching the start
// event.
void AnalyticsManager::OnEndUpgrade(const std::string& itemType, const std::string& item, int64_t money,
                                    int64_t level) {
    CustomEvent("upgrade_end_" + itemType, {{"item", item}, {"level", level}, {"cost", money}});
}

void AnalyticsManager::OnSpendMoney(const std::string& product, int64_t price) {
    const int count = GetIncrimentCounter("OnSpendMoney_count");
    CustomEvent("spend_money", {{"product", product}, {"price", price}, {"count", int64_t{count}}});
    // Sent in addition to "spend_money", so the first purchase produces two events.
    if (count == 1)
        CustomEvent("first_spend_money", {{"product", product}, {"price", price}, {"count", int64_t{1}}});
}

void AnalyticsManager::OnDailyBoxOpenFree(const std::string& box, int64_t itemId) {
    CustomEvent("dailybox_open_free", {{"box", box}, {"itemId", itemId}, {"language", Language()}});
}

void AnalyticsManager::OnDailyBoxOpenPrem(const std::string& box, int64_t itemId) {
    CustomEvent("dailybox_open_prem", {{"box", box}, {"itemId", itemId}, {"language", Language()}});
}

// Counts requests, not ads shown: AdsManager also calls this with its fallback label when an
// interstitial found no network.
void AnalyticsManager::OnRequestShowAds(const std::string& network) {
    const int count = GetIncrimentCounter("OnRequestShowAds_count");
    CustomEvent("request_show_ads",
                {{"count", int64_t{count}}, {"networkId", network}, {"language", Language()}});
}

void AnalyticsManager::OnLike(const std::string& social) {
    CustomEvent("on_likeus", {{"social", social}});
}

void AnalyticsManager::OnTutorialStep(const std::string& name, int64_t step) {
    // The step is sent as text, unlike the numeric values in the other events.
    CustomEvent("tutorial_step", {{"tutorial", name}, {"step", std::to_string(step)}});
}

void AnalyticsManager::OnTutorialComplite(const std::string& name) {
    CustomEvent("tutorial_complite", {{"tutorial", name}});
}

void AnalyticsManager::OnUiTrigger(const std::string& name) {
    CustomEvent("ui_trigger", {{"name", name}});
}

void AnalyticsManager::TooLongLevelLoad(const std::string& map) {
    CustomEvent("too_long_map_load", {{"map_name", map}});
}

void AnalyticsManager::OnBuyBox(int64_t boxId) {
    const int count = GetIncrimentCounter("OnBuyBox_count");
    CustomEvent("buy_box", {{"box_id", boxId}, {"count", int64_t{count}}});
}

void AnalyticsManager::OnBuyGoldPack(int64_t packId) {
    const int count = GetIncrimentCounter("OnBuyGoldPack_count");
    CustomEvent("buy_gold_pack", {{"pack_id", packId}, {"count", int64_t{count}}});
    // The counter covers every pack id, so this marks the first pack bought at all, not the first
    // of its kind.
    if (count == 1) CustomEvent("first_gold_pack", {{"pack_id", packId}, {"count", int64_t{1}}});
}

void AnalyticsManager::OnOpenBoxBuyHard(int64_t boxId, int64_t cost) {
    const int count = GetIncrimentCounter("OnOpenBoxBuyHard_count");
    CustomEvent("open_box_hard", {{"box_id", boxId}, {"cost", cost}, {"count", int64_t{count}}});
    if (count == 1) CustomEvent("first_open_box_hard", {{"box_id", boxId}, {"cost", cost}});
}

// The price lands in one of two fields, and the other holds 0. A hard price of 50 sends
// "buy_hat_prem" with money 50 and golds 0; otherwise "buy_hat" carries money 0 and golds 50.
void AnalyticsManager::OnBuyHat(const std::string& name, int64_t price, bool isHardPrice, bool isVip) {
    CustomEvent(isHardPrice ? "buy_hat_prem" : "buy_hat", {{"name", name},
                                                           {"money", isHardPrice ? price : 0},
                                                           {"golds", isHardPrice ? 0 : price},
                                                           {"vip", TrueFalse(isVip)}});
}

// Splits the price as OnBuyHat does, under event names with a different spelling pattern.
void AnalyticsManager::OnBuyParachute(const std::string& name, int64_t price, bool isHardPrice, bool isVip) {
    CustomEvent(isHardPrice ? "buyParachute_Prem" : "buyParachute", {{"name", name},
                                                                     {"money", isHardPrice ? price : 0},
                                                                     {"golds", isHardPrice ? 0 : price},
                                                                     {"vip", TrueFalse(isVip)}});
}

void AnalyticsManager::OnBuyConsumable(const std::string& name) {
    CustomEvent("buy_consumable", {{"name", name}});
}

// The second argument, the level, is accepted but not sent.
void AnalyticsManager::OnBuyWeapon(const std::string& name, int64_t) {
    CustomEvent("buy_weapon", {{"name", name}});
}

void AnalyticsManager::OnShowOurBanner() {
    CustomEvent("show_our_banner", {{"language", Language()}});
}
