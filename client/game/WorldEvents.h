#pragma once
// The pushed events the connected state hands to the replicated items.
#include <memory>

#include "model/events/EDataType.h"
#include "model/events/IEventHandler.h"

namespace MMO::Client::Vantor {
class NetGame;
}

namespace MMO::Client::Vantor::WorldEvents {

// A new handler for code bound to its step on game's items, or null for a
// code the connection does not handle.
std::shared_ptr<MMO::Common::Events::IEventHandler> MakeHandler(NetGame& game,
                                                                MMO::Common::Events::EDataType code);

}  // namespace MMO::Client::Vantor::WorldEvents
