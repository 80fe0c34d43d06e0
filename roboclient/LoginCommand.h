#pragma once
// `roboclient login [--server HOST:PORT]`: logs in headless and prints the
// account summary; without a server, to the in-process local peer.
#include <optional>
#include <string>

namespace MMO::Client::Vantor {
class NetSettings;
}

namespace Roboclient {

// HOST:PORT into the reception server's address and port; false (nothing
// changed) when text is not of that form or the port is out of 1..65535.
bool ParseServer(const std::string& text, MMO::Client::Vantor::NetSettings& settings);

// 0 on a printed summary, 1 on a failure (said on stderr).
int RunLogin(const std::optional<std::string>& server);

}  // namespace Roboclient
