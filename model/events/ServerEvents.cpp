/*
 * Builds the stats records whose fields need more than a plain copy, and turns an account's age
 * back into a date. Wide counts are saturated into narrower fields, three booleans are packed into
 * one flag byte, and a creation date is stored as whole hours before a given moment. Because that
 * age is relative, CreateDateUTC needs a current time to restore the date, and the part of an hour
 * is lost.
 */
#include "model/events/ServerEvents.h"

#include <algorithm>
#include <chrono>

#include "model/events/Narrowing.h"

namespace MMO::Common::Events {

using Oradun::Vorb::DateTime;

namespace {
constexpr int64_t kTicksPerHour = DateTime::TicksPerSecond * 3600;
}

Rc2St_UpdatePlayerInfo::Rc2St_UpdatePlayerInfo(int32_t accountId, std::string name, std::string clanName,
                                               int32_t exp, bool vip, const DateTime& createDate,
                                               const DateTime& nowUtc)
    : m_accountId(accountId),
      m_name(std::move(name)),
      m_clanName(std::move(clanName)),
      m_exp(exp),
      m_vip(vip) {
    // Both lie in the date-time range, so the difference fits and its hours fit 32 bits.
    m_createHoursDiffUTC = static_cast<int32_t>((nowUtc.ticks - createDate.ticks) / kTicksPerHour);
}

Rc2St_UpdatePlayerInfo::Rc2St_UpdatePlayerInfo(int32_t accountId, std::string name, std::string clanName,
                                               int32_t exp, bool vip, const DateTime& createDate)
    : Rc2St_UpdatePlayerInfo(accountId, std::move(name), std::move(clanName), exp, vip, createDate,
                             UtcNow()) {}

// An account created 5 h 59 min before the record was made stores 5, so the same nowUtc gives a
// date 59 minutes late. A later nowUtc moves the result later by the same delay.
DateTime Rc2St_UpdatePlayerInfo::CreateDateUTC(const DateTime& nowUtc) const {
    // The hour count may come from a peer: bounded first, so the product cannot overflow.
    constexpr int64_t kMaxHours = DateTime::MaxTicks / kTicksPerHour + 1;
    const int64_t hours = std::clamp<int64_t>(m_createHoursDiffUTC, -kMaxHours, kMaxHours);
    // A negative count gives a date after nowUtc; a result outside the range is pinned to its
    // nearer end.
    const int64_t ticks =
        std::clamp(nowUtc.ticks - hours * kTicksPerHour, DateTime::MinTicks, DateTime::MaxTicks);
    return {ticks, DateTime::Kind::Utc};
}

DateTime Rc2St_UpdatePlayerInfo::CreateDateUTC() const {
    return CreateDateUTC(UtcNow());
}

DateTime Rc2St_UpdatePlayerInfo::UtcNow() {
    using namespace std::chrono;
    // The clock's own tick length differs between platforms; the cast fixes it at 100 ns, the unit
    // of DateTime ticks, before the Unix epoch offset is added.
    const auto since =
        duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch());
    return {Oradun::Vorb::VorbSerializer::UnixEpochTicks + since.count(), DateTime::Kind::Utc};
}

// 300 kills are stored as 255, where a plain cast would wrap to 44. The fields that stay 32 bits
// wide are taken unchanged.
Rc2St_PlayerGameResult::Rc2St_PlayerGameResult(int32_t accountId, int32_t kills, int32_t death, bool winner,
                                               int32_t golds, int32_t money, int32_t exp, int32_t clanRespect,
                                               int32_t damage, int32_t shots, int32_t successShots,
                                               int32_t headShots, int32_t teamId, bool vip,
                                               int32_t playerLevel, std::string gameGuid, bool leaver)
    : m_accountId(accountId),
      m_kills(SaturateTo<uint8_t>(kills)),
      m_death(SaturateTo<uint8_t>(death)),
      m_golds(golds),
      m_money(money),
      m_exp(exp),
      m_clanRespect(clanRespect),
      m_damage(damage),
      m_shots(shots),
      m_successShots(successShots),
      m_headShots(SaturateTo<int16_t>(headShots)),
      m_teamId(SaturateTo<uint8_t>(teamId)),
      m_playerLevel(SaturateTo<uint8_t>(playerLevel)),
      m_gameGuid(std::move(gameGuid)) {
    // m_flags starts at 0, so a VIP who wins and stays gets 2 | 4 = 6.
    if (winner) m_flags |= static_cast<uint8_t>(EFlags::eWIN);
    if (vip) m_flags |= static_cast<uint8_t>(EFlags::eVIP);
    if (leaver) m_flags |= static_cast<uint8_t>(EFlags::eLEAVE_GAME);
}

Rc2St_BattleStart::Rc2St_BattleStart(std::string token, int32_t mapId, int32_t rulesId, int32_t level,
                                     std::string server)
    : m_token(std::move(token)),
      m_mapId(SaturateTo<uint8_t>(mapId)),
      m_rulesId(SaturateTo<uint8_t>(rulesId)),
      m_level(SaturateTo<uint8_t>(level)),
      m_server(std::move(server)) {}

}  // namespace MMO::Common::Events
