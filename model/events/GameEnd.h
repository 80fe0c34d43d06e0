#pragma once
// The end of a battle. Also a member of two operations' records.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/events/Data.h"
#include "model/serializer/VorbValues.h"

namespace MMO::Common::Events {

// One player's result in GameEnd. Golds are the soft coins, money the hard
// currency.
struct GameEndPlayerResult {
    int32_t m_accountId = 0;
    int32_t m_golds = 0;
    int32_t m_money = 0;
    int32_t m_xp = 0;
    int32_t m_kills = 0;
    int32_t m_death = 0;
    int32_t m_clanRespect = 0;
    int32_t m_clanMoney = 0;
    bool m_winner = false;
    int32_t m_damage = 0;
    int32_t m_shots = 0;
    int32_t m_headShots = 0;
    int32_t m_successShots = 0;
    int32_t m_place = 0;
    int32_t m_teamId = 0;
    bool m_isVip = false;
    int32_t m_playerLvl = 0;
    bool m_leaveGame = false;
    Oradun::Vorb::NString m_name;  // absent unless the sender names the player
    VORB_RECORD(GameEndPlayerResult, m_accountId, m_golds, m_money, m_xp, m_kills, m_death, m_clanRespect,
                m_clanMoney, m_winner, m_damage, m_shots, m_headShots, m_successShots, m_place, m_teamId,
                m_isVip, m_playerLvl, m_leaveGame, m_name)
};

class GameEnd : public EventRecord<GameEnd, EDataType::GameEnd> {
public:
    int32_t m_winnerTeamId = 0;
    int32_t m_scoreTeam1 = 0;
    int32_t m_scoreTeam2 = 0;
    // Absent unless the sender fills it.
    std::optional<std::vector<GameEndPlayerResult>> m_resultsV2;

    GameEnd() = default;
    GameEnd(int32_t winnerTeamId, int32_t scoreTeam1, int32_t scoreTeam2)
        : m_winnerTeamId(winnerTeamId), m_scoreTeam1(scoreTeam1), m_scoreTeam2(scoreTeam2) {}
    VORB_RECORD(GameEnd, m_winnerTeamId, m_scoreTeam1, m_scoreTeam2, m_resultsV2)
};

}  // namespace MMO::Common::Events
