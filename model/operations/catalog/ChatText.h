#pragma once
// The chat line cut before sending.
#include <cstddef>
#include <string>
#include <string_view>

#include "model/operations/catalog/ChatOperations.h"

namespace MMO::Common::Operations {

// The longest start of utf8 that takes at most maxUnits UTF-16 code units:
// a character beyond the basic plane counts two. A character that does not
// fit whole is dropped with everything after it, so a surrogate pair or a
// UTF-8 sequence is never split. Each ill-formed byte counts as one unit (at
// least what the reader makes of it: one replacement character per
// ill-formed run) and is kept as it is.
std::string CutChatMessage(std::string_view utf8,
                           std::size_t maxUnits = Cl2Rc_ChatMessage::kMaxMessageLength);

// UTF-16 code units of utf8, counted as CutChatMessage counts them.
std::size_t Utf16Length(std::string_view utf8);

}  // namespace MMO::Common::Operations
