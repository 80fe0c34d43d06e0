#pragma once
// Profiling hooks around pushed-event handlers of the game-server connection.
#include <functional>
#include <string>

namespace MMO::Client::Vantor {

class ClientEnv {
public:
    // The current client context's.
    static ClientEnv& Instance();

    // Sets both hooks together (either may be empty).
    void RegisterProfileCallbacks(std::function<void(const std::string&)> begin, std::function<void()> end) {
        m_beginProfile = std::move(begin);
        m_endProfile = std::move(end);
    }
    void BeginProfileSample(const std::string& name) const {
        if (m_beginProfile) m_beginProfile(name);
    }
    void EndProfileSample() const {
        if (m_endProfile) m_endProfile();
    }

private:
    std::function<void(const std::string&)> m_beginProfile;
    std::function<void()> m_endProfile;
};

}  // namespace MMO::Client::Vantor
