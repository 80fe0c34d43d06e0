#pragma once
// The event records that three operations carry as their last member:
// GameEnd (Sv2Rc_GameResult, Cl2Rc_GetNextRewardInfo) and
// GameEndPlayerResult (Sv2Rc_PlayerGameResult). Their home is the event
// catalogue (model/events/GameEnd.h); until it joins this tree these
// stand-ins hold the place with no members. Being last, an absent one is
// exact on the wire and a present body is left unread without harming the
// members before it.
#include "model/serializer/VorbRecord.h"

namespace MMO::Common::Operations {

struct GameEnd {
    VORB_RECORD(GameEnd)
};

struct GameEndPlayerResult {
    VORB_RECORD(GameEndPlayerResult)
};

}  // namespace MMO::Common::Operations
