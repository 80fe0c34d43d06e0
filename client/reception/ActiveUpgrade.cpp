/*
 * Derives the time left from the item's own next level, not from Level; 600 s total, 100 done and
 * 30 since leaves 470.
 */
#include "client/reception/ActiveUpgrade.h"

#include <cmath>

#include "client/reception/GameTime.h"

namespace MMO::Client::Vantor {

int32_t ActiveUpgrade::CalcTime2End(float time) const {
    const int32_t total = Item ? Item->CalcUpgradeTimeSec(Item->CurrUpgradeLevel() + 1) : 0;
    return total - TimeDiff - WholeSecondsBetween(ResponceTime, time);
}

}  // namespace MMO::Client::Vantor
