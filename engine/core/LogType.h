#pragma once
// Levels of the engine log; the names are the ones the log capture writes.
#include <cstdint>

#include "base/EnumList.h"

namespace Oradun::Engine {

#define RC_LOG_TYPE_LIST(X) X(Error, 0) X(Assert, 1) X(Warning, 2) X(Log, 3) X(Exception, 4)
RC_ENUM(ELogType, int32_t, RC_LOG_TYPE_LIST)

}  // namespace Oradun::Engine
