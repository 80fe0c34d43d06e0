#pragma once
// One running client without a window: its client context, its services,
// the links of its connections and, on the engine's scene module, the boot
// scene ("Boot": the objects "AppEntry" and "ObbCheckAndDownload" with their
// components), the start screen's scene ("ConnectToServer", and "Start" on
// every restart) and the hangar's stand-in ("DodeZivad"). The start screen
// logs in to the given server, or to the in-process local peer without one;
// its connection attempts back off while they keep failing. roboclient runs
// it on the monotonic clock, tests on virtual time.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/entry/ClientAudioOutput.h"
#include "client/ClientContext.h"
#include "client/ReconnectBackoff.h"
#include "client/reception/RcClient.h"
#include "engine/scene/Scene.h"
#include "engine/services/ClientServices.h"

class HeadlessClient {
public:
    struct Options {
        Oradun::Engine::EngineContext::Options engine;
        // One folder for every file written; the XDG folders when absent.
        std::optional<std::filesystem::path> root;
        std::string applicationVersion;
        // The country lookup's address; empty: the remote setting or default.
        std::string ipLocationUrl;
        // The reception server the start screen logs in to; empty: the
        // in-process local peer (unless peerFactory says otherwise).
        std::string serverAddress;
        int serverPort = 0;
        // The build's id on the start screen's version label.
        std::string buildGuid;
        // The device's internet reachability (tests); empty: online for the
        // local peer or a loopback server, else the system's routes.
        std::function<Oradun::Engine::Services::ENetworkReachability()> internetReachability;
        // Makes the reception client's peers (tests); empty: the transport's.
        MMO::Client::Vantor::RcClient::PeerFactory peerFactory;
        // The content folder; when given, the catalogue is made at start-up
        // with the generated content's entries. Empty: no content.
        std::filesystem::path contentRoot;
        // Makes the client's sound output (tests: a recording backend);
        // empty: the default sound device. Either way, where it cannot be
        // made the client plays silently (logged once).
        AudioBackendOpener audioBackend;
    };

    // Current (client and services) for its lifetime, on this thread.
    explicit HeadlessClient(Options options);
    ~HeadlessClient();
    HeadlessClient(const HeadlessClient&) = delete;
    HeadlessClient& operator=(const HeadlessClient&) = delete;

    // Loads the boot scene, as the process does at start; its objects start
    // in the next frame.
    void Boot();
    // At exit: saves the stored settings and writes the captured log to
    // roboclient.log in the state folder; false (logged) when that failed.
    bool Finish();

    MMO::Client::Vantor::ClientContext& Client() { return m_client; }
    Oradun::Engine::Services::ClientServices& Services() { return m_services; }
    Oradun::Engine::EngineContext& Engine() { return m_client.Engine(); }
    Oradun::Engine::Scene& Scene() { return m_scene; }

private:
    static Oradun::Engine::Services::ClientServices::Config ServicesConfig(
        MMO::Client::Vantor::ClientContext& client, const Options& options);

    Options m_options;
    // Outlives the start screen, which each scene load makes anew.
    MMO::Client::Vantor::ReconnectBackoff m_reconnect;
    MMO::Client::Vantor::ClientContext m_client;
    // A module of the client's engine context.
    Oradun::Engine::Services::ClientServices& m_services;
    MMO::Client::Vantor::ClientContext::Scope m_scope;
    // Made after the services, so its objects end before them.
    Oradun::Engine::Scene& m_scene;
};
