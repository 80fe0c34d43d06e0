/*
 * Converts player ids to and from hexadecimal tags and reads progression values out of the content
 * tables: battle rewards by level, kill rewards by target and the level an experience total
 * reaches. Each table rule has an overload that takes the container and one that passes the live
 * container to it. Tags carry the 32-bit pattern of an id, so negative ids survive the round trip.
 */
#include "database/rules/PlayerUtils.h"

#include "database/StaticDb.h"
#include "database/rules/RuleMath.h"

namespace MMO::DbProxy::StaticData::Player {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A level without an exp_info row makes At throw KeyNotFoundError.
const exp_info& ExpRow(const Data& db, int32_t level) {
    return *db.exp_info->At(level);
}

}  // namespace

std::string PlayerUtils::Id2Tag(int32_t id) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Shifting the unsigned value brings in zeros, so the loop ends for negative ids too: -1
    // becomes FFFFFFFF.
    uint32_t v = static_cast<uint32_t>(id);
    std::string out;
    // The body runs at least once, so id 0 gives "0".
    do {
        out.insert(out.begin(), kDigits[v & 0xFu]);
        v >>= 4;
    } while (v != 0);
    return out;
}

int32_t PlayerUtils::Tag2Id(std::string_view tag) {
    size_t b = 0, e = tag.size();
    while (b < e && IsBlank(tag[b])) ++b;
    while (e > b && IsBlank(tag[e - 1])) --e;
    if (b == e) throw TagFormatError();
    // Every character is checked before the value is judged, so "1x" with a
    // long run of digits is a format error, not an overflow.
    bool overflow = false;
    uint32_t v = 0;
    for (size_t i = b; i < e; ++i) {
        int d = HexDigit(tag[i]);
        if (d < 0) throw TagFormatError();
        // A value above this already uses its top four bits, which the shift would push out.
        // Leading zeros therefore do not count: 000000001 is accepted, 100000000 is an overflow.
        if (v > 0x0FFFFFFFu) overflow = true;
        v = (v << 4) | uint32_t(d);
    }
    if (overflow) throw TagOverflowError();
    return static_cast<int32_t>(v);
}

int32_t PlayerUtils::CalcWinnerExp(int32_t myLevel) {
    return CalcWinnerExp(StaticDb::Instance(), myLevel);
}
int32_t PlayerUtils::CalcWinnerExp(const Data& db, int32_t myLevel) {
    return RuleMath::Int(ExpRow(db, myLevel).exp_winner);
}
int32_t PlayerUtils::CalcLooserExp(int32_t myLevel) {
    return CalcLooserExp(StaticDb::Instance(), myLevel);
}
int32_t PlayerUtils::CalcLooserExp(const Data& db, int32_t myLevel) {
    return RuleMath::Int(ExpRow(db, myLevel).exp_looser);
}
int32_t PlayerUtils::CalcWinnerGold(int32_t myLevel) {
    return CalcWinnerGold(StaticDb::Instance(), myLevel);
}
int32_t PlayerUtils::CalcWinnerGold(const Data& db, int32_t myLevel) {
    return RuleMath::Int(ExpRow(db, myLevel).gold_winner);
}
int32_t PlayerUtils::CalcLooserGold(int32_t myLevel) {
    return CalcLooserGold(StaticDb::Instance(), myLevel);
}
int32_t PlayerUtils::CalcLooserGold(const Data& db, int32_t myLevel) {
    return RuleMath::Int(ExpRow(db, myLevel).gold_looser);
}

float PlayerUtils::CalcRewardMultGold(int32_t myLevel, int32_t targetLvl) {
    return CalcRewardMultGold(StaticDb::Instance(), myLevel, targetLvl);
}

// Only the target's level counts; the player's own is ignored.
float PlayerUtils::CalcRewardMultGold(const Data& db, int32_t /*myLevel*/, int32_t targetLvl) {
    return float(RuleMath::Int(ExpRow(db, targetLvl).gold));
}

float PlayerUtils::CalcRewardMult(int32_t myLevel, int32_t targetLvl) {
    return CalcRewardMult(StaticDb::Instance(), myLevel, targetLvl);
}

float PlayerUtils::CalcRewardMult(const Data& db, int32_t myLevel, int32_t targetLvl) {
    float m = 1.0f;
    // A target level outside 1 to 11 has no column and keeps the factor 1; myLevel then needs no
    // level2killxp row.
    if (targetLvl >= 1 && targetLvl <= 11) {
        const level2killxp& row = *db.level2killxp->At(myLevel);
        const VFloat* columns[] = {&row.target_level_1,  &row.target_level_2, &row.target_level_3,
                                   &row.target_level_4,  &row.target_level_5, &row.target_level_6,
                                   &row.target_level_7,  &row.target_level_8, &row.target_level_9,
                                   &row.target_level_10, &row.target_level_11};
        m = RuleMath::Float(*columns[targetLvl - 1]);
    }
    return m * float(RuleMath::Int(ExpRow(db, targetLvl).exp));
}

int32_t PlayerUtils::Xp2Level(int32_t xp) {
    return Xp2Level(StaticDb::Instance(), xp);
}

int32_t PlayerUtils::Xp2Level(const Data& db, int32_t xp) {
    // The last row in table order whose xp fits wins, so the result relies on rows in ascending
    // xp: with thresholds 0, 100 and 250, an xp of 120 ends at the second. When none fits, key 1
    // is used and must exist.
    int64_t k = 1;
    for (const auto& [key, row] : *db.levelup)
        if (row && row->xp && row->xp->Value() <= xp) k = key;
    const auto& row = db.levelup->At(k);
    return RuleMath::Int(row->id, int32_t(k));
}

}  // namespace MMO::DbProxy::StaticData::Player
