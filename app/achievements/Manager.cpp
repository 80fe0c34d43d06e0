/*
 * Builds the achievement tasks and passes signals to them in list order, catching standard
 * exceptions per task. Before Init the list is empty and a signal has no effect. The tasks fetch
 * the games service back from this manager at signal time, so a replaced service is used from the
 * next signal on.
 */
#include "app/achievements/Manager.h"

#include <exception>

#include "app/achievements/Tasks.h"
#include "engine/services/ClientServices.h"

using Oradun::Engine::Services::ClientServices;

Manager& Manager::Instance() {
    return ClientServices::Current().Get<Manager>();
}

Manager::Manager(ClientServices& services)
    : m_services(services), m_service(std::make_shared<LocalGamesService>(services.Settings())) {}

void Manager::Init() {
    // Clearing first lets Init run again without a second OpenChests counting the same chest
    // twice.
    m_tasks.clear();
    m_tasks.push_back(std::make_unique<OpenChests>(m_services));
    m_tasks.push_back(std::make_unique<FirstBlood>(m_services));
    m_tasks.push_back(std::make_unique<Survivor>(m_services));
    for (auto& task : m_tasks) {
        try {
            task->Init();
        } catch (const std::exception& e) {
            m_services.Context().Log().LogException(e, "Manager.Init");
        }
    }
}

void Manager::OnSignal(ESignal signal, const SignalParams* param) {
    for (auto& task : m_tasks) {
        try {
            task->OnSignal(signal, param);
        } catch (const std::exception& e) {
            m_services.Context().Log().LogException(e, "Manager.OnSignal");
        }
    }
}
