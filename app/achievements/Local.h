#pragma once
// Local (device) notifications. The desktop schedules none; only the id
// counter works, kept in the stored settings across runs.
#include <cstdint>
#include <string>

class Local {
public:
    static constexpr const char* IdKey = "local_pop_id";
    static int Send(int64_t delaySec, const std::string& title, const std::string& message,
                    int64_t repeatingDelaySec);
    static void Remove(int id);
    static void RemoveAll();
    // The stored id plus 1, stored and saved: 2, 3, 4, ...
    static int GenUnicId();
};
