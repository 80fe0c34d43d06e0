#include "model/operations/OperationErrors.h"

#include "model/operations/EOpRet.h"

namespace MMO::Common {

// Names come from string literals, so the view's data ends in a null.
const char* ToString(EOpRet ret) {
    return Oradun::Enums::NameOr(ret, "Unknown").data();
}

}  // namespace MMO::Common
