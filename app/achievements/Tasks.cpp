/*
 * Turns signals into calls on the games service that the Manager holds at that moment. A once-only
 * task loads its stored flag in Init and sets it after a confirmed unlock; the chest counts live
 * in the service alone.
 */
#include "app/achievements/Tasks.h"

#include "app/achievements/Manager.h"
#include "engine/services/ClientServices.h"

OnceTask::OnceTask(Oradun::Engine::Services::ClientServices& services, ESignal signal,
                   std::string achievementId, std::string storedKey)
    : m_services(services),
      m_signal(signal),
      m_achievementId(std::move(achievementId)),
      m_storedKey(std::move(storedKey)) {}

void OnceTask::Init() {
    m_finished = m_services.Settings().GetInt(m_storedKey, 0) == 1;
}

void OnceTask::OnSignal(ESignal signal, const SignalParams*) {
    if (signal != m_signal || m_finished) return;
    m_services.Get<Manager>().GamesService().Unlock(m_achievementId, [this](bool success) {
        // A service may answer after a second signal has sent another unlock; the later success
        // then changes nothing.
        if (!success || m_finished) return;
        m_finished = true;
        m_services.Settings().SetInt(m_storedKey, 1);
        m_services.Settings().Save();
    });
}

void OpenChests::OnSignal(ESignal signal, const SignalParams*) {
    if (signal != ESignal::OPEN_CHEST) return;
    auto& service = m_services.Get<Manager>().GamesService();
    // One chest advances both achievements; with empty callbacks the results are ignored.
    service.Increment(AchievementIds::OpenChests10, 1, {});
    service.Increment(AchievementIds::OpenChests100, 1, {});
}
