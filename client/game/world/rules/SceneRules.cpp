/*
 * Turns property changes, rule events and the end of a game into calls on the game's listener.
 * Each path starts from Game() and does without the listener call when there is no game or no
 * listener. Event data comes as a table of typed values, so fields are looked up by key and
 * checked for their type before use.
 */
#include "client/game/world/rules/SceneRules.h"

#include <optional>
#include <vector>

#include "client/game/Item.h"
#include "client/game/NetGame.h"
#include "model/events/GameEnd.h"
#include "model/world/Base.h"
#include "model/world/ItemPropertiesName.h"

namespace MMO::Client::Vantor::World::Rules {

namespace {

// An absent key and a value of another type both give none, so callers can't tell them apart.
std::optional<std::string> TextOf(const MMO::Common::PropertyTable& table, const char* key) {
    const auto* v = table.Find(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

}  // namespace

void SceneRules::OnRulesPropertyChanged(const std::string& strName, const PropertyValue& property) {
    if (NetGame* game = Game())
        if (IGameListener* listener = game->GameListener())
            listener->OnGameRulesPropertyChanged(*game, strName, property);
}

void SceneRules::OnPropertyChanged(const std::string& strName) {
    // Only the name arrives here, so the value is read back and must already be stored when this
    // is called.
    OnRulesPropertyChanged(strName, GetProperty(strName));
}

void ModeRules::HandleEvent(int32_t iEventId, const PropertyTable& param) {
    NetGame* game = Game();
    IGameListener* listener = game ? game->GameListener() : nullptr;
    if (iEventId == static_cast<int32_t>(MMO::Common::World::Base::EEvents::ON_KILL)) {
        const auto* wid = param.Find("wid");
        const int32_t* weaponId = wid ? std::get_if<int32_t>(wid) : nullptr;
        // Checked before the listener is, so a malformed kill throws even when nobody listens.
        if (!weaponId) throw MalformedRuleEventError("kill event without an int \"wid\"");
        if (listener)
            listener->ShowKillInfo(*game, TextOf(param, "killer"), TextOf(param, "target"), *weaponId);
    }
    if (listener) listener->OnGameRulerEvent(*game, iEventId, param);
}

void ModeRules::OnGameEnd(const MMO::Common::Events::GameEnd& data) {
    NetGame* game = Game();
    if (!game) return;
    std::vector<PlayerInfo> rows;
    // Without results the listener still hears of the end, with the winner and an empty list.
    if (data.m_resultsV2) {
        for (const auto& r : *data.m_resultsV2) {
            auto item = game->TryGetItemByAccId(r.m_accountId);
            // An account with no item in the game gets no row, so rows can be fewer than results.
            if (!item) continue;
            PlayerInfo row;
            row.AvatarId = item->Id();
            row.Kills = r.m_kills;
            row.Deads = r.m_death;
            row.Golds = r.m_golds;
            row.Xp = r.m_xp;
            row.Name = TextOf(item->Property(), MMO::Common::World::ItemPropertiesName::Name);
            row.Team = item->Team();
            rows.push_back(std::move(row));
        }
    }
    if (IGameListener* listener = game->GameListener()) listener->OnGameEnd(data.m_winnerTeamId, rows);
}

}  // namespace MMO::Client::Vantor::World::Rules
