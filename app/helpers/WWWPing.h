#pragma once
// Measures how long a game server's web front takes to answer a small GET
// ("http://" + address + "/ping.txt?" + a random number, so no cache
// answers for it). Ping is in whole milliseconds of real time; 9999 means no
// answer within the time allowed, a refused address or a failed request.
#include <any>
#include <string>
#include <string_view>

#include "engine/core/Routine.h"

class WWWPing {
public:
    static constexpr int kNoAnswer = 9999;

    bool IsDone = false;
    int Ping = kNoAnswer;
    std::any UserData;  // whatever the caller attaches, such as the server entry

    // A routine of the running client measuring adress (host[:port]); the
    // caller starts it under its owner and keeps this object alive while it
    // runs. After maxTime seconds, or when the routine is stopped, the
    // request is aborted, not left open. [Limit: maxTime > 0] [Units: s]
    Oradun::Engine::Routine StartPing(std::string adress, float maxTime);

    // host[:port]: a host name or IPv4 address (letters, digits, '-' and '.',
    // labels of 1 to 63 characters), or an IPv6 address in brackets, with an
    // optional port of 1 to 65535. Nothing else may become part of the URL.
    static bool IsHostPort(std::string_view adress);
};
