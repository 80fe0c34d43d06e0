#pragma once
// Ties the entry object of one client to that client's connections: the
// reception client, the current game-server connection, the newest account
// cache (the shell's account view), the asset loader's frame work, the
// profiling hooks and the scene door the reception client loads "Start"
// through. The stats connection is not linked yet.
namespace MMO::Client::Vantor {
class ClientContext;
}
namespace Oradun::Engine::Services {
class ClientServices;
}
class ISceneHost;

class ClientLinks {
public:
    // Fills the links of services, whose engine context is client's. From
    // then on the entry object pumps client's connections: call it before
    // any of them is made. scene (not owned, may be null) receives the
    // reception client's scene loads; it must outlive client's connections
    // or be unset with Uninstall.
    static void Install(MMO::Client::Vantor::ClientContext& client,
                        Oradun::Engine::Services::ClientServices& services, ISceneHost* scene);
    // Detaches client's scene door again.
    static void Uninstall(MMO::Client::Vantor::ClientContext& client);
};
