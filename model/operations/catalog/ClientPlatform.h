#pragma once
// The platform value a client of this build puts into
// Login.Request.m_platformId. It comes from the build setting
// RC_CLIENT_PLATFORM_ID (CMake cache): ANDROID 1 for an Android build, IOS 2
// (the default) for any other platform, the desktop included, since the
// servers know no value beside these two.
#include <cstdint>

#include "model/operations/catalog/OperationEnums.h"

#ifndef RC_CLIENT_PLATFORM_ID
#error "RC_CLIENT_PLATFORM_ID comes from the build (rc_operation_catalog)"
#endif

namespace MMO::Common::Operations {

static_assert(RC_CLIENT_PLATFORM_ID == int32_t(Platform::ANDROID) ||
                  RC_CLIENT_PLATFORM_ID == int32_t(Platform::IOS),
              "the platform id is a Platform value");
inline constexpr uint8_t kClientPlatformId = RC_CLIENT_PLATFORM_ID;
// What a build for anything but Android sends.
inline constexpr uint8_t kNonAndroidPlatformId = static_cast<uint8_t>(Platform::IOS);

}  // namespace MMO::Common::Operations
