/*
 * Moves a player's login run, maps it to a chest and draws one row from a chest by weight. Login
 * times become whole day numbers in the player's local time, and their difference decides the
 * step. For a draw, BuildRoulette filters the box's rows and turns each weight into a number of
 * slots; RollOpenBox adds the slots up, draws one index and walks the entries to the row that owns
 * it. The overloads without a container or a current time fall back on the live container and the
 * system clock.
 */
#include "database/rules/DailyBox.h"

#include <chrono>
#include <stdexcept>

#include "database/StaticDb.h"
#include "database/rules/RuleMath.h"
#include "model/serializer/VorbSerializer.h"

namespace MMO::DbProxy::StaticData::Boxes {

using Oradun::Vorb::DateTime;

namespace {

constexpr int64_t kTicksPerMinute = 60LL * DateTime::TicksPerSecond;

DateTime UtcNow() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    // system_clock counts from the Unix epoch; the ratio gives 100-nanosecond ticks, which the
    // epoch constant then shifts to the DateTime origin.
    int64_t ticks =
        std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(since).count();
    return DateTime{Oradun::Vorb::VorbSerializer::UnixEpochTicks + ticks, DateTime::Kind::Utc};
}

// Whether candidate c may still come out for a player who holds the items.
bool TakesPart(const Data& db, const box_item& c, std::span<const std::shared_ptr<const item>> playerItems) {
    // The first owned item that matches the candidate decides; without a match the candidate stays
    // in. A vehicle needing 10 parts can still come out at 9 owned but not at 10.
    for (const auto& p : playerItems) {
        if (!p) continue;
        if (c.vehicle_id && p->vehicle_id && c.vehicle_id->Value() == p->vehicle_id->Value())
            return RuleMath::Int(p->count) <
                   RuleMath::Int(db.vehicle->At(c.vehicle_id->Value())->parts_to_craft);
        if (c.custom_item_id && p->custom_item_id && c.custom_item_id->Value() == p->custom_item_id->Value())
            return RuleMath::Int(p->count) <
                   RuleMath::Int(db.custom_item->At(c.custom_item_id->Value())->parts_to_craft);
        if (c.weapon_id && p->weapon_id && c.weapon_id->Value() == p->weapon_id->Value())
            return RuleMath::Int(db.weapon->At(c.weapon_id->Value())->is_consumable) == 1;
    }
    return true;
}

}  // namespace

float DailyBox::Lerp(float value1, float value2, float amount) {
    float d = value2 - value1;
    d = d * amount;
    return d + value1;
}

int32_t DailyBox::GetCurrentBoxId(int32_t dailyStep) const {
    if (dailyStep > 27) return 12;
    if (dailyStep > 20) return 11;
    if (dailyStep > 13) return 10;
    if (dailyStep >= 7) return 9;
    if (dailyStep > 2) return 8;
    return 7;
}

int64_t DailyBox::DayNumber(DateTime t, int32_t minutesOffset) {
    // A stored time may hold any 64-bit tick count: the sum is formed wider
    // so that no offset overflows it.
    __int128 ticks = __int128(t.ticks) + __int128(minutesOffset) * kTicksPerMinute;
    __int128 day = ticks / DateTime::TicksPerDay;
    // Division truncates toward zero, so a negative remainder needs one step down: tick -1 must
    // fall in day -1, not day 0.
    if (ticks % DateTime::TicksPerDay < 0) --day;
    return int64_t(day);
}

int32_t DailyBox::GetDayStepOnLogin(int32_t currDailyStep, int32_t localUtcMinutesOffset,
                                    DateTime lastConTime) const {
    return GetDayStepOnLogin(currDailyStep, localUtcMinutesOffset, lastConTime, UtcNow());
}

int32_t DailyBox::GetDayStepOnLogin(int32_t currDailyStep, int32_t localUtcMinutesOffset,
                                    DateTime lastConTime, DateTime nowUtc) const {
    // Day numbers, not days of the year, so that a run crosses the new year.
    int64_t d = DayNumber(nowUtc, localUtcMinutesOffset) - DayNumber(lastConTime, localUtcMinutesOffset);
    // The step stops at the largest int32_t rather than overflowing.
    if (d == 1) return currDailyStep < INT32_MAX ? currDailyStep + 1 : currDailyStep;
    if (d >= 2) return 1;
    return currDailyStep;
}

std::vector<DailyBox::RouletteEntry> DailyBox::BuildRoulette(
    const Data& db, float happy, int32_t boxId,
    std::span<const std::shared_ptr<const item>> playerItems) const {
    (void)db.box->At(boxId);
    std::vector<RouletteEntry> roulette;
    for (const auto& [key, c] : *db.box_item) {
        if (!c || !c->box_id || c->box_id->Value() != boxId) continue;
        if (c->add_gold) continue;
        if (!TakesPart(db, *c, playerItems)) continue;
        float bound, f;
        if (happy >= 0.5f) {
            bound = RuleMath::Float(c->chance_min);
            f = happy - 0.5f;
        } else {
            bound = RuleMath::Float(c->chance_max);
            f = 0.5f - happy;
        }
        // f runs from 0 at happy 0.5 to 0.5 at either end, so f + f is the full 0 to 1 blend:
        // happy 0.25 moves the weight halfway from chance to chance_max. Nothing clamps happy, so
        // a value outside 0 to 1 extrapolates past the bound.
        float w = Lerp(RuleMath::Float(c->chance), bound, f + f);
        float n = w * float(m_rouletLength);
        // Also false for NaN.
        if (!(n >= 1.0f)) continue;
        roulette.push_back({RuleMath::Int(c->id, int32_t(key)), RuleMath::TruncToInt(n)});
    }
    return roulette;
}

std::optional<int32_t> DailyBox::RollOpenBox(float happy, int32_t boxId, IRandomSource& globalRnd,
                                             float& missingChance,
                                             std::span<const std::shared_ptr<const item>> playerItems) const {
    return RollOpenBox(StaticDb::Instance(), happy, boxId, globalRnd, missingChance, playerItems);
}

std::optional<int32_t> DailyBox::RollOpenBox(const Data& db, float happy, int32_t boxId,
                                             IRandomSource& globalRnd, float& missingChance,
                                             std::span<const std::shared_ptr<const item>> playerItems) const {
    missingChance = 0.0f;
    std::vector<RouletteEntry> roulette = BuildRoulette(db, happy, boxId, playerItems);
    int64_t total = 0;
    // Summed in 64 bits, so that the total does not wrap before the range check.
    for (const RouletteEntry& e : roulette) total += e.m_slots;
    if (total > INT32_MAX) throw std::length_error("box roulette holds more slots than a roll can draw");
    if (total >= m_rouletLength) missingChance = float(total) / float(m_rouletLength);
    if (total == 0) return std::nullopt;
    // An empty roulette has returned by now, which keeps the requested range non-empty as the
    // source expects.
    int32_t i = globalRnd.Next(0, int32_t(total));
    if (i < 0 || i >= total) throw std::out_of_range("random source answered outside the roulette");
    for (const RouletteEntry& e : roulette) {
        // With slots 3, 5 and 2, a draw of 6 skips the first entry, becomes 3 and lands in the
        // second.
        if (i < e.m_slots) return e.m_boxItemId;
        i -= e.m_slots;
    }
    return std::nullopt;  // not reached: i < total
}

}  // namespace MMO::DbProxy::StaticData::Boxes
