#include "model/operations/OperationErrors.h"

#include "model/operations/EOpRet.h"

namespace MMO::Common {

const char* ToString(EOpRet ret) {
    switch (ret) {
        case EOpRet::SUCCESS:
            return "SUCCESS";
        case EOpRet::FAULED:
            return "FAULED";
        case EOpRet::SUCCESS_NO_RESPONCE:
            return "SUCCESS_NO_RESPONCE";
        case EOpRet::CLOSE_CONNECT:
            return "CLOSE_CONNECT";
    }
    return "Unknown";
}

}  // namespace MMO::Common
