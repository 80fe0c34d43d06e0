/*
 * Gives an operation code as text: its member's name, or digits such as "37" where no member
 * exists.
 */
#include "model/operations/EType.h"

namespace MMO::Common::Operations {

std::string ToString(EType type) {
    const auto name = EnumName(type);
    return name.empty() ? std::to_string(static_cast<int>(type)) : std::string(name);
}

}  // namespace MMO::Common::Operations
