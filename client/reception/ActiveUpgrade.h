#pragma once
// The one running timed upgrade of the account.
#include <cstdint>
#include <memory>

#include "model/inventory/SItemInfo.h"

namespace MMO::Client::Vantor {

class ActiveUpgrade {
public:
    std::shared_ptr<MMO::Common::Inventory::SItemInfo> Item;  // the storage item being upgraded
    int32_t Level = 0;                                        // the level being reached
    int32_t TimeDiff = 0;                                     // [Units: s] done when the server answered
    float ResponceTime = 0;                                   // [Units: s] game time the answer was handled

    // [Units: s] left at game time `time`: the next level's upgrade time less
    // TimeDiff less the whole seconds since ResponceTime; negative once over.
    int32_t CalcTime2End(float time) const;
};

}  // namespace MMO::Client::Vantor
