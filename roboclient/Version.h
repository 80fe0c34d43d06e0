#pragma once
// What this build is. The protocol version is the login record's; the
// content version is the database's own.
#include <string_view>

#include "model/operations/catalog/LoginOperations.h"

namespace Roboclient {
inline constexpr const char* kClientVersion = "0.1.0";
// The build's id on the start screen's version label.
inline constexpr const char* kBuildGuid = "dev";
inline constexpr std::string_view kProtocolVersion = MMO::Common::Operations::Login::PROTOCOL_ID;
}  // namespace Roboclient
