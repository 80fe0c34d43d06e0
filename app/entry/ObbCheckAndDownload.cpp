#include "app/entry/ObbCheckAndDownload.h"

#include "app/analytics/AnalyticsManager.h"
#include "engine/services/ClientServices.h"

using Oradun::Engine::Services::ClientServices;

ObbCheckAndDownload::ObbCheckAndDownload(ClientServices& services)
    : SceneBehaviour(services.Context(), "ObbCheckAndDownload"), m_services(services) {}

void ObbCheckAndDownload::LoadAppropriateLevel() {
    m_services.Get<AnalyticsManager>().OnCustomEvent("load_scene_connect");
    if (ISceneHost* host = m_services.Get<SceneLink>().host) host->LoadScene(nextScene);
}

PermissionDlg::PermissionDlg(ClientServices& services)
    : SceneBehaviour(services.Context(), "PermissionDlg"), m_services(services) {}

void PermissionDlg::Start() {
    m_frameHook = m_services.Context().Loop().AddPhaseHook(Oradun::Engine::EFramePhase::Update, [this] {
        if (Active()) Update();
    });
}

void PermissionDlg::OnPressContinue() {
    // Nothing to ask the desktop for.
    m_services.Context().Log().Log("Permission continue pressed");
}

void PermissionDlg::Update() {
    m_frameHook.Reset();
    m_services.Get<AnalyticsManager>().OnCustomEvent("permission_success");
    if (ISceneHost* host = m_services.Get<SceneLink>().host) host->LoadScene(ISceneHost::kBootSceneIndex);
}
