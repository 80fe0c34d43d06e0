#pragma once
// The event records that three operations carry as their last member:
// GameEnd (Sv2Rc_GameResult, Cl2Rc_GetNextRewardInfo) and
// GameEndPlayerResult (Sv2Rc_PlayerGameResult). They live in the event
// catalogue; these names bring them into the operations' namespace.
#include "model/events/GameEnd.h"

namespace MMO::Common::Operations {

using GameEnd = MMO::Common::Events::GameEnd;
using GameEndPlayerResult = MMO::Common::Events::GameEndPlayerResult;

}  // namespace MMO::Common::Operations
