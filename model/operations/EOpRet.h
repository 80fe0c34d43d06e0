#pragma once

#include <cstdint>

#include "base/EnumList.h"

namespace MMO::Common {

// Result of one step of an operation handler:
// SUCCESS: the server answers Ok with the response record;
// FAULED: the server answers InvalidOperation; failed exchanges on the client;
// SUCCESS_NO_RESPONCE: the server sends nothing at all;
// CLOSE_CONNECT: the server answers CloseConnect without a record.
#define RC_EOPRET_LIST(X) X(SUCCESS, 0) X(FAULED, 1) X(SUCCESS_NO_RESPONCE, 2) X(CLOSE_CONNECT, 3)
RC_ENUM(EOpRet, int32_t, RC_EOPRET_LIST)

const char* ToString(EOpRet ret);

}  // namespace MMO::Common
