#pragma once
// Forwards achievement signals to the fixed set of tasks. One task that
// throws never stops the others.
#include <memory>
#include <vector>

#include "app/achievements/Achievement.h"
#include "app/achievements/GamesService.h"

namespace Oradun::Engine::Services {
class ClientServices;
}

class Manager {
public:
    static Manager& Instance();
    // The games service is the local backend until a platform one is set.
    explicit Manager(Oradun::Engine::Services::ClientServices& services);

    void SetGamesService(std::shared_ptr<IGamesService> service) { m_service = std::move(service); }
    IGamesService& GamesService() { return *m_service; }

    void Init();
    void OnSignal(ESignal signal, const SignalParams* param = nullptr);
    const std::vector<std::unique_ptr<IAchievement>>& Tasks() const { return m_tasks; }

private:
    Oradun::Engine::Services::ClientServices& m_services;
    std::shared_ptr<IGamesService> m_service;
    std::vector<std::unique_ptr<IAchievement>> m_tasks;
};
