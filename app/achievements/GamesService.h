#pragma once
// The platform's games service as the achievement tasks use it: unlock an
// achievement, or advance an incremental one, each with a completion
// callback that reports success. The desktop has no such service: the
// local backend keeps the achievements in the stored settings.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/services/SettingsStore.h"

class IGamesService {
public:
    using Done = std::function<void(bool success)>;
    virtual ~IGamesService() = default;
    virtual void Unlock(const std::string& achievementId, Done done) = 0;
    virtual void Increment(const std::string& achievementId, int steps, Done done) = 0;
};

// Achievements in the stored settings: "GamesService.<id>" holds 1 once
// unlocked, or the steps reached. Completes at once.
class LocalGamesService : public IGamesService {
public:
    static constexpr const char* kKeyPrefix = "GamesService.";
    explicit LocalGamesService(Oradun::Engine::Services::SettingsStore& settings) : m_settings(settings) {}
    void Unlock(const std::string& achievementId, Done done) override;
    void Increment(const std::string& achievementId, int steps, Done done) override;

private:
    Oradun::Engine::Services::SettingsStore& m_settings;
};
