/*
 * Turns the headers of received events and responses into short text for the log.
 */
#include "client/game/WireText.h"

#include "model/events/EDataType.h"
#include "model/net/ReturnCode.h"
#include "model/operations/EType.h"

namespace MMO::Client::Vantor {

std::string EventText(const MMO::Network::Packets::EventData& eventData) {
    const auto code = static_cast<MMO::Common::Events::EDataType>(eventData.Code());
    auto name = EnumName(code);
    // An event code without a name is logged as its decimal number, so unknown codes can still be
    // told apart.
    return name.empty() ? std::to_string(eventData.Code()) : std::string(name);
}

std::string ResponseText(const MMO::Network::OperationResponse& response) {
    return MMO::Common::Operations::ToString(
               static_cast<MMO::Common::Operations::EType>(response.OperationCode)) +
           " id:" + std::to_string(response.UniqId) + " ret:" + MMO::Common::ToString(response.ReturnCode);
}

}  // namespace MMO::Client::Vantor
