#pragma once
// The daily chest: which chest (box 7 to 12) a run of consecutive login days
// earns, how the run moves at a login, and the weighted roll of one box_item
// row when a chest opens. Holds no state: the caller keeps the player's step
// and last connection time.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "database/Data.h"
#include "database/rules/IRandomSource.h"

namespace MMO::DbProxy::StaticData::Boxes {

class DailyBox {
public:
    // Roulette slots that a chance of 1.0 fills.
    static constexpr int32_t m_rouletLength = 10000;

    // (value2 - value1) * amount + value1.
    static float Lerp(float value1, float value2, float amount);

    // Chest of a run step: 1-2 box 7, 3-6 box 8, 7-13 box 9, 14-20 box 10,
    // 21-27 box 11, 28 and more box 12.
    int32_t GetCurrentBoxId(int32_t dailyStep) const;

    // The run at a login. Both times are moved by the player's offset from
    // UTC and compared as calendar day numbers: the next day advances the
    // run, two or more days later start it again at 1, the same day (or a
    // clock that went back) keeps it. Times are read as UTC whatever their kind.
    int32_t GetDayStepOnLogin(int32_t currDailyStep, int32_t localUtcMinutesOffset,
                              Oradun::Vorb::DateTime lastConTime) const;
    // The same at a given UTC time instead of the machine's clock.
    int32_t GetDayStepOnLogin(int32_t currDailyStep, int32_t localUtcMinutesOffset,
                              Oradun::Vorb::DateTime lastConTime, Oradun::Vorb::DateTime nowUtc) const;

    // One candidate of a roll and its number of roulette slots.
    struct RouletteEntry {
        int32_t m_boxItemId = 0;
        int32_t m_slots = 0;
    };

    // The roulette of a box, in box_item table order: gold rows and items the
    // player already owns in full (enough parts of a robot or custom item, a
    // weapon that is not consumable) take no part; the rest weigh their chance
    // pulled towards chance_max by an unhappy player (happy below 0.5) and
    // towards chance_min by a happy one, 10000 slots per 1.0, none below one
    // slot. A box without a row, or an owned item naming a missing vehicle,
    // custom item or weapon row, throws KeyNotFoundError.
    std::vector<RouletteEntry> BuildRoulette(const Data& db, float happy, int32_t boxId,
                                             std::span<const std::shared_ptr<const item>> playerItems) const;

    // Draws one slot of the roulette and gives the id of its box_item row;
    // no value when no candidate takes part. missingChance is 0, or the
    // slot count / 10000 for roulettes of 10000 slots or more. Throws
    // std::length_error for a roulette too long to draw from (more than 2^31 - 1
    // slots) and std::out_of_range when the source answers outside the range.
    std::optional<int32_t> RollOpenBox(float happy, int32_t boxId, IRandomSource& globalRnd,
                                       float& missingChance,
                                       std::span<const std::shared_ptr<const item>> playerItems = {}) const;
    std::optional<int32_t> RollOpenBox(const Data& db, float happy, int32_t boxId, IRandomSource& globalRnd,
                                       float& missingChance,
                                       std::span<const std::shared_ptr<const item>> playerItems = {}) const;

    // Calendar day number of a time moved by an offset in minutes: whole days
    // since 1 January of year 1.
    static int64_t DayNumber(Oradun::Vorb::DateTime t, int32_t minutesOffset);
};

}  // namespace MMO::DbProxy::StaticData::Boxes
