#pragma once
// What this build is. The protocol version moves to the login record once
// the operation catalogue exists; the content version is the database's own.
namespace Roboclient {
inline constexpr const char* kClientVersion = "0.1.0";
inline constexpr const char* kProtocolVersion = "R11";
}  // namespace Roboclient
