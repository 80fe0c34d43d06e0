#pragma once

#include <cstdint>

namespace MMO::Common {

// Result of one step of an operation handler.
enum class EOpRet : int32_t {
    SUCCESS = 0,              // the server answers Ok with the response record
    FAULED = 1,               // the server answers InvalidOperation; failed exchanges on the client
    SUCCESS_NO_RESPONCE = 2,  // the server sends nothing at all
    CLOSE_CONNECT = 3,        // the server answers CloseConnect without a record
};

const char* ToString(EOpRet ret);

}  // namespace MMO::Common
