// The stats server's records: flags, narrowing and the account age.
#include <gtest/gtest.h>

#include "model/events/ServerEvents.h"

using namespace MMO::Common::Events;
using Oradun::Vorb::DateTime;

namespace {

// Names the few arguments these tests vary in the long positional constructor. Neighbouring
// parameters take similar numbers, so a changed order would still compile: kills is the second
// argument, headShots the twelfth and level the fifteenth.
Rc2St_PlayerGameResult Result(int32_t kills, int32_t headShots, int32_t level, bool winner, bool vip,
                              bool leaver) {
    return Rc2St_PlayerGameResult(1, kills, 0, winner, 0, 0, 0, 0, 0, 0, 0, headShots, 1, vip, level, "",
                                  leaver);
}

// The flags share one byte: vip alone gives 4, winner with leaver gives 10, and all three give 10
// + 4 = 14. The accessors must return exactly the inputs, so no flag leaks into another.
TEST(StatsRecordsTest, ResultFlags) {
    struct Case {
        bool winner, vip, leaver;
        uint8_t flags;
    };
    for (const Case& c : {Case{true, false, true, 10}, Case{false, true, false, 4},
                          Case{true, true, true, 14}, Case{false, false, false, 0}}) {
        auto r = Result(0, 0, 0, c.winner, c.vip, c.leaver);
        EXPECT_EQ(r.m_flags, c.flags);
        EXPECT_EQ(r.IsWinner(), c.winner);
        EXPECT_EQ(r.IsVip(), c.vip);
        EXPECT_EQ(r.IsLeaver(), c.leaver);
    }
    EXPECT_EQ(EnumName(Rc2St_PlayerGameResult::EFlags::eLEAVE_GAME), "eLEAVE_GAME");
}

// Counts outside the range of the narrower field stop at its nearest end. Plain narrowing would
// instead turn 300 into 44 and -5 into 251 as a byte, and 40000 into -25536 as a short.
TEST(StatsRecordsTest, NarrowedCountsSaturate) {
    struct Case {
        int32_t in;
        uint8_t asByte;
        int16_t asShort;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{255, 255, 255}, Case{256, 255, 256}, Case{300, 255, 300},
                          Case{-5, 0, -5}, Case{40000, 255, 32767}, Case{-40000, 0, -32768}}) {
        auto r = Result(c.in, c.in, c.in, false, false, false);
        EXPECT_EQ(r.m_kills, c.asByte) << c.in;
        EXPECT_EQ(r.m_playerLevel, c.asByte) << c.in;
        EXPECT_EQ(r.m_headShots, c.asShort) << c.in;
        Rc2St_BattleStart start("t", c.in, c.in, c.in, "s");
        EXPECT_EQ(start.m_mapId, c.asByte) << c.in;
        EXPECT_EQ(start.m_level, c.asByte) << c.in;
    }
}

// The age is cut towards zero to whole hours: 50 h 59 min gives 50, and a creation date 61 minutes
// in the future gives -1, where rounding down would give -2.
TEST(StatsRecordsTest, AccountAgeInWholeHours) {
    const DateTime now{DateTime::FromDate(2024, 5, 1).ticks, DateTime::Kind::Utc};
    const int64_t minute = DateTime::TicksPerSecond * 60;
    struct Case {
        int64_t ageMinutes;
        int32_t hours;
    };
    for (const Case& c : {Case{50 * 60 + 59, 50}, Case{59, 0}, Case{-30, 0}, Case{-61, -1}}) {
        Rc2St_UpdatePlayerInfo info(1, "n", "c", 0, false, DateTime{now.ticks - c.ageMinutes * minute}, now);
        EXPECT_EQ(info.m_createHoursDiffUTC, c.hours) << c.ageMinutes;
    }
    Rc2St_UpdatePlayerInfo info(1, "n", "c", 0, false, DateTime{now.ticks - 50 * 60 * minute}, now);
    // The date is rebuilt as now minus the stored hours, so it is exact for an age of whole hours.
    // With 50 h 59 min the 59 minutes would be lost.
    EXPECT_EQ(info.CreateDateUTC(now).ticks, now.ticks - 50 * 60 * minute);
    EXPECT_EQ(Rc2St_UpdatePlayerInfo().m_createHoursDiffUTC, 0);
    // A creation time taken at this moment is less than an hour old, so the result is 0 whatever
    // the clock shows.
    EXPECT_EQ(
        Rc2St_UpdatePlayerInfo(1, "", "", 0, false, Rc2St_UpdatePlayerInfo::UtcNow()).m_createHoursDiffUTC,
        0);
    // A hostile hour count keeps the date in range.
    info.m_createHoursDiffUTC = INT32_MAX;
    // INT32_MAX hours are about 245,000 years, far before the first representable date, so the
    // result stops at MinTicks.
    EXPECT_EQ(info.CreateDateUTC(now).ticks, DateTime::MinTicks);
    // Negating INT32_MIN does not fit in 32 bits, so this covers the widening as well as the upper
    // limit.
    info.m_createHoursDiffUTC = INT32_MIN;
    EXPECT_EQ(info.CreateDateUTC(now).ticks, DateTime::MaxTicks);
}

}  // namespace
