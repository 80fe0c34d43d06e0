#pragma once
// Log lines of the code helpers: to the current engine context's log, or
// to stderr when no context is current (helpers run outside frames too).
#include <string_view>

namespace Utils {

void HelperLogError(std::string_view message);
void HelperLogWarning(std::string_view message);

}  // namespace Utils
