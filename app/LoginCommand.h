#pragma once
// `roboclient login [--server HOST:PORT]`: logs in headless and prints the
// account summary; without a server, to the in-process local peer.
#include <optional>
#include <string>

namespace Roboclient {

// 0 on a printed summary, 1 on a failure (said on stderr).
int RunLogin(const std::optional<std::string>& server);

}  // namespace Roboclient
