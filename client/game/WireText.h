#pragma once
// Log forms of received frames: codes, ids and return codes only. Payloads
// are never logged (EnterToWorld carries the connection token).
#include <string>

#include "model/net/EventData.h"
#include "model/net/OperationResponse.h"

namespace MMO::Client::Vantor {

std::string EventText(const MMO::Network::Packets::EventData& eventData);
std::string ResponseText(const MMO::Network::OperationResponse& response);

}  // namespace MMO::Client::Vantor
