#pragma once
// The boot scene's check before the start screen, a component of the boot
// scene's object "ObbCheckAndDownload". The desktop has no expansion file
// and no runtime storage permission, so the check passes at once and loads
// the next scene.
#include <string>

#include "engine/scene/Component.h"

namespace Oradun::Engine::Services {
class ClientServices;
}

class ObbCheckAndDownload : public Oradun::Engine::Component {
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
class PermissionDlg : public Oradun::Engine::Component {
public:
    explicit PermissionDlg(Oradun::Engine::Services::ClientServices& services);
    void OnPressContinue();

protected:
    void Update() override;

private:
    Oradun::Engine::Services::ClientServices& m_services;
    bool m_granted = false;
};
