#pragma once
// A headless client on virtual time whose reception peers are in-process
// fakes, over a temporary folder, its log captured.
#include <memory>

#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/LogCapture.h"
#include "roboclient/shell/HeadlessClient.h"
#include "tests/support/reception/FakeRcPeer.h"
#include "tests/support/services/TempFolder.h"

namespace Tests {

struct ShellFixture {
    // audio empty: the recording backend.
    explicit ShellFixture(std::string serverAddress = {}, AudioBackendOpener audio = {}) {
        HeadlessClient::Options o;
        o.engine.time = time;
        o.engine.wall = wall;
        o.root = dir.Path();
        o.applicationVersion = "test";
        o.ipLocationUrl = "http://127.0.0.1:1/json";  // refused at once
        o.serverAddress = std::move(serverAddress);
        o.serverPort = 5161;
        // Online whatever this machine's routes are.
        o.internetReachability = [] {
            return Oradun::Engine::Services::ENetworkReachability::ReachableViaLocalAreaNetwork;
        };
        o.peerFactory = [this](MMO::Network::IClietNetworkListener* l) {
            auto p = std::make_unique<RcTest::FakeRcPeer>(l);
            p->failOnService = failConnects;
            p->connectCounter = connectAttempts;
            peer = p.get();
            ++peersMade;
            return p;
        };
        o.audioBackend = audio ? std::move(audio)
                               : [] { return std::make_unique<Oradun::Engine::RecordingAudioBackend>(); };
        client = std::make_unique<HeadlessClient>(std::move(o));
        log = std::make_unique<Oradun::Engine::LogCapture>(client->Engine().Log());
        loaded = client->Scene().sceneLoaded.AddListener([this](const std::string&, int) { ++loads; });
    }
    Oradun::Engine::FrameLoop& Loop() { return client->Engine().Loop(); }
    // Loads the boot scene and runs the first frame (of no game time), in
    // which its objects start.
    void Boot() {
        client->Boot();
        Loop().Step(0.0f);
    }

    std::shared_ptr<Oradun::Engine::ManualTimeSource> time =
        std::make_shared<Oradun::Engine::ManualTimeSource>();
    std::shared_ptr<Oradun::Engine::ManualWallClock> wall =
        std::make_shared<Oradun::Engine::ManualWallClock>();
    TempFolder dir;
    RcTest::FakeRcPeer* peer = nullptr;  // the newest
    int peersMade = 0;
    // Every connect attempt fails at the next service (set before Boot).
    bool failConnects = false;
    std::shared_ptr<int> connectAttempts = std::make_shared<int>(0);
    std::unique_ptr<HeadlessClient> client;
    std::unique_ptr<Oradun::Engine::LogCapture> log;
    // Scene loads of any scene.
    int loads = 0;
    Oradun::Engine::Subscription loaded;
};

}  // namespace Tests
