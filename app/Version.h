#pragma once
// What this build is and what it speaks. The protocol and content versions
// move to their owners (the login record and the content container) once
// those exist.
namespace Roboclient {
inline constexpr const char* kClientVersion = "0.1.0";
inline constexpr const char* kProtocolVersion = "R11";
inline constexpr const char* kContentVersion = "19.03.2021 17:59:06";
}  // namespace Roboclient
