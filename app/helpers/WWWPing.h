#pragma once
// Measures how long a game server's web front takes to answer a small GET
// ("http://" + address + "/ping.txt?" + a random number, so no cache
// answers for it). Ping is in whole milliseconds; 9999 means no answer
// within the time allowed, a refused address or a failed request.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/services/HttpClient.h"

class WWWPing {
public:
    static constexpr int kNoAnswer = 9999;

    bool IsDone = false;
    int Ping = kNoAnswer;
    std::any UserData;  // whatever the caller attaches, such as the server entry

    // Starts measuring adress (host[:port]) on the running client; Update()
    // each frame finishes it. After maxTime seconds the request is aborted,
    // not left open. [Limit: maxTime > 0] [Units: s]
    void StartPing(const std::string& adress, float maxTime);
    // One frame's step; nothing once IsDone.
    void Update();

    // host[:port]: a host name or IPv4 address (letters, digits, '-' and '.',
    // labels of 1 to 63 characters), or an IPv6 address in brackets, with an
    // optional port of 1 to 65535. Nothing else may become part of the URL.
    static bool IsHostPort(std::string_view adress);

    // Seconds on the clock the ping is measured with; real time unless a
    // test steps its own.
    std::function<double()> m_clock;

private:
    void End(int ping);

    std::shared_ptr<Engine::Services::HttpRequest> m_request;
    double m_start = 0.0;
    float m_maxTime = 0.0f;
};
