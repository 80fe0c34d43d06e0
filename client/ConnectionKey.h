#pragma once
// The connection key every connection of the client presents: a build
// setting (CMake cache RC_CONNECTION_KEY) shared with the servers. Never
// write it to a log.
#include <string>

namespace MMO::Client::Vantor {

inline const std::string& ConnectionKey() {
    static const std::string key = RC_CONNECTION_KEY;
    return key;
}

}  // namespace MMO::Client::Vantor
