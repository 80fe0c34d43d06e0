#pragma once
// Ties the entry object of one client to that client's connections: the
// reception client, the current game-server connection, the newest stats
// connection, the newest account cache (the shell's account view), the
// game singleton's creation and the profiling hooks. The entry object is
// then the connections' owner: it pumps them (they schedule no pump of
// their own).
namespace MMO::Client::Vantor {
class ClientContext;
}
namespace Oradun::Engine::Services {
class ClientServices;
}

class ClientLinks {
public:
    // Fills the links of services, whose engine context is client's.
    static void Install(MMO::Client::Vantor::ClientContext& client,
                        Oradun::Engine::Services::ClientServices& services);
};
