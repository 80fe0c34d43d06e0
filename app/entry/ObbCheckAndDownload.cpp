/*
 * Two components that report an analytics event and then ask their scene to load another. One acts
 * when called; the other acts by itself on its first update, and its button handler only logs.
 */
#include "app/entry/ObbCheckAndDownload.h"

#include "app/analytics/AnalyticsManager.h"
#include "app/entry/AppEntry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/ClientServices.h"

using Oradun::Engine::Services::ClientServices;

ObbCheckAndDownload::ObbCheckAndDownload(ClientServices& services)
    : Component(0, Oradun::Engine::kPassNone), m_services(services) {}

void ObbCheckAndDownload::LoadAppropriateLevel() {
    m_services.Get<AnalyticsManager>().OnCustomEvent("load_scene_connect");
    GetScene().LoadScene(nextScene);
}

PermissionDlg::PermissionDlg(ClientServices& services)
    : Component(0, Oradun::Engine::kPassUpdate), m_services(services) {}

void PermissionDlg::OnPressContinue() {
    // Nothing to ask the desktop for.
    m_services.Context().Log().Log("Permission continue pressed");
}

void PermissionDlg::Update() {
    if (m_granted) return;
    // Set before the calls, so the event and the load are requested once, even if one of them
    // throws.
    m_granted = true;
    m_services.Get<AnalyticsManager>().OnCustomEvent("permission_success");
    GetScene().LoadScene(AppEntry::kBootSceneIndex);
}
