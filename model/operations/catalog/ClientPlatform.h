#pragma once
// The platform value a client of this build puts into
// Login.Request.m_platformId. It comes from the build setting
// RC_CLIENT_PLATFORM_ID (CMake cache, default 0: a desktop build, which is
// neither ANDROID 1 nor IOS 2). The build refuses a mobile value unless
// RC_ALLOW_MOBILE_PLATFORM_ID is set as well, so a desktop build never
// reports itself as a phone by accident.
#include <cstdint>

#include "model/operations/catalog/OperationEnums.h"

#ifndef RC_CLIENT_PLATFORM_ID
#error "RC_CLIENT_PLATFORM_ID comes from the build (rc_operation_catalog)"
#endif

namespace MMO::Common::Operations {

static_assert(RC_CLIENT_PLATFORM_ID >= 0 && RC_CLIENT_PLATFORM_ID <= 255,
              "the platform id travels as a byte");
inline constexpr uint8_t kClientPlatformId = RC_CLIENT_PLATFORM_ID;
// The desktop default: no platform of the list.
inline constexpr uint8_t kDesktopPlatformId = 0;

}  // namespace MMO::Common::Operations
