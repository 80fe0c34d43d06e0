#pragma once
// The boot scene's check before the start screen. The desktop has no
// expansion file and no runtime storage permission, so the check passes at
// once and loads the next scene.
#include <string>

#include "app/entry/SceneHost.h"
#include "engine/core/Event.h"

namespace Oradun::Engine::Services {
class ClientServices;
}

class ObbCheckAndDownload : public SceneBehaviour {
public:
    explicit ObbCheckAndDownload(Oradun::Engine::Services::ClientServices& services);
    void Start() override { LoadAppropriateLevel(); }
    void LoadAppropriateLevel();

    std::string nextScene = "ConnectToServer";

private:
    Oradun::Engine::Services::ClientServices& m_services;
};

// The permission prompt. On the desktop the permission is always granted:
// the prompt, were it shown, would reload the boot scene at its first frame.
class PermissionDlg : public SceneBehaviour {
public:
    explicit PermissionDlg(Oradun::Engine::Services::ClientServices& services);
    void Start() override;
    void OnPressContinue();

private:
    void Update();
    Oradun::Engine::Services::ClientServices& m_services;
    Oradun::Engine::Subscription m_frameHook;
};
