#pragma once
// Player progression: the level of an experience value, the friend tag of an
// account id and back, the rewards of a battle and of a kill. No state; reads
// the live container unless given one. A level without its row throws the
// table map's KeyNotFoundError.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "database/Data.h"

namespace MMO::DbProxy::StaticData::Player {

// A tag that is not a hexadecimal number (empty, a sign, a 0x prefix, any
// other character).
class TagFormatError : public std::invalid_argument {
public:
    TagFormatError() : std::invalid_argument("The tag is not a hexadecimal number.") {}
};

// A tag whose value needs more than 32 bits.
class TagOverflowError : public std::overflow_error {
public:
    TagOverflowError() : std::overflow_error("The tag's value does not fit in 32 bits.") {}
};

class PlayerUtils {
public:
    // Upper-case hexadecimal without leading zeros; a negative id as its 32
    // bits (-1 gives FFFFFFFF).
    static std::string Id2Tag(int32_t id);
    // Hexadecimal text to id: blanks around it allowed, either case, no sign
    // or prefix; 8-digit values from 80000000 give negative ids. Throws
    // TagFormatError or TagOverflowError.
    static int32_t Tag2Id(std::string_view tag);

    // exp_winner / exp_looser / gold_winner / gold_looser of exp_info[myLevel].
    static int32_t CalcWinnerExp(int32_t myLevel);
    static int32_t CalcWinnerExp(const Data& db, int32_t myLevel);
    static int32_t CalcLooserExp(int32_t myLevel);
    static int32_t CalcLooserExp(const Data& db, int32_t myLevel);
    static int32_t CalcWinnerGold(int32_t myLevel);
    static int32_t CalcWinnerGold(const Data& db, int32_t myLevel);
    static int32_t CalcLooserGold(int32_t myLevel);
    static int32_t CalcLooserGold(const Data& db, int32_t myLevel);

    // Gold of a kill: exp_info[targetLvl].gold; myLevel is not read.
    static float CalcRewardMultGold(int32_t myLevel, int32_t targetLvl);
    static float CalcRewardMultGold(const Data& db, int32_t myLevel, int32_t targetLvl);
    // Experience of a kill: level2killxp[myLevel].target_level_<targetLvl>
    // (1.0 outside 1..11, then that row is not read) times exp_info[targetLvl].exp.
    static float CalcRewardMult(int32_t myLevel, int32_t targetLvl);
    static float CalcRewardMult(const Data& db, int32_t myLevel, int32_t targetLvl);

    // id of the last levelup row, in table order, whose xp is at most `xp`;
    // of row 1 when none is.
    static int32_t Xp2Level(int32_t xp);
    static int32_t Xp2Level(const Data& db, int32_t xp);
};

}  // namespace MMO::DbProxy::StaticData::Player
