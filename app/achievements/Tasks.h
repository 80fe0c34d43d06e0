#pragma once
// The achievement tasks: the first kill, the first win (each finished once,
// the flag kept in the stored settings) and the two chest-opening counts.
#include <string>

#include "app/achievements/Achievement.h"

namespace Oradun::Engine::Services {
class ClientServices;
}

// Achievement ids of the games service; configuration of the service.
struct AchievementIds {
    static constexpr const char* FirstKill = "achievement_first_blood";
    static constexpr const char* FirstWin = "achievement_survivor";
    static constexpr const char* OpenChests10 = "achievement_open_chests_10";
    static constexpr const char* OpenChests100 = "achievement_open_chests_100";
};

// One achievement unlocked by the first matching signal that the service
// confirms; a failed unlock leaves it open for the next signal.
class OnceTask : public IAchievement {
public:
    OnceTask(Oradun::Engine::Services::ClientServices& services, ESignal signal, std::string achievementId,
             std::string storedKey);
    void Init() override;
    void OnSignal(ESignal signal, const SignalParams* param) override;
    bool Finished() const { return m_finished; }

private:
    Oradun::Engine::Services::ClientServices& m_services;
    ESignal m_signal;
    std::string m_achievementId;
    std::string m_storedKey;
    bool m_finished = false;
};

class FirstBlood : public OnceTask {
public:
    static constexpr const char* StoredKey = "Achievements_FirstBlood";
    explicit FirstBlood(Oradun::Engine::Services::ClientServices& services)
        : OnceTask(services, ESignal::KILL, AchievementIds::FirstKill, StoredKey) {}
};

class Survivor : public OnceTask {
public:
    static constexpr const char* StoredKey = "Achievements_Survivor";
    explicit Survivor(Oradun::Engine::Services::ClientServices& services)
        : OnceTask(services, ESignal::WIN, AchievementIds::FirstWin, StoredKey) {}
};

class OpenChests : public IAchievement {
public:
    explicit OpenChests(Oradun::Engine::Services::ClientServices& services) : m_services(services) {}
    void Init() override {}
    void OnSignal(ESignal signal, const SignalParams* param) override;

private:
    Oradun::Engine::Services::ClientServices& m_services;
};
