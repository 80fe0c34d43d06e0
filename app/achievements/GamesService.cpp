/*
 * Keeps achievement progress in the stored settings and reports the result of the save before
 * either call returns.
 */
#include "app/achievements/GamesService.h"

#include <climits>

void LocalGamesService::Unlock(const std::string& achievementId, Done done) {
    m_settings.SetInt(kKeyPrefix + achievementId, 1);
    const bool saved = m_settings.Save();
    if (done) done(saved);
}

void LocalGamesService::Increment(const std::string& achievementId, int steps, Done done) {
    const std::string key = kKeyPrefix + achievementId;
    // Added in 64 bits so the clamp sees the true sum: INT32_MAX plus 1 stays INT32_MAX, 2 plus -5
    // stores 0.
    const int64_t next = int64_t{m_settings.GetInt(key, 0)} + steps;
    m_settings.SetInt(key, static_cast<int32_t>(next > INT32_MAX ? INT32_MAX : next < 0 ? 0 : next));
    const bool saved = m_settings.Save();
    if (done) done(saved);
}
