#pragma once
// A client with the boot scene (the entry object and the boot check), the
// start screen's empty stand-in, fake connections that record what they
// are asked, and a recording analytics sink.
#include <memory>
#include <string>
#include <vector>

#include "app/entry/AppEntry.h"
#include "app/entry/BootScene.h"
#include "app/entry/Connections.h"
#include "app/entry/NetLoger.h"
#include "app/entry/ObbCheckAndDownload.h"
#include "tests/app/RecordingAnalyticsSink.h"
#include "tests/support/services/TestClient.h"

namespace Tests {

class FakeConnection : public IReceptionConnection, public IStatsConnection, public IGameConnection {
public:
    FakeConnection(std::string name, std::vector<std::string>& calls)
        : m_name(std::move(name)), m_calls(calls) {}
    void OnUpdate() override { ++updates; }
    void Disconnect() override { m_calls.push_back(m_name + ".Disconnect"); }
    void OnApplicationQuit() override { m_calls.push_back(m_name + ".OnApplicationQuit"); }
    int updates = 0;

private:
    std::string m_name;
    std::vector<std::string>& m_calls;
};

class EntryFixture {
public:
    explicit EntryFixture(const std::filesystem::path& root = {}) : client(root) {
        auto& links = client.services->Get<AppLinks>();
        links.reception = [this] { return static_cast<IReceptionConnection*>(&reception); };
        links.stats = [this] { return hasStats ? static_cast<IStatsConnection*>(&stats) : nullptr; };
        links.game = [this] { return hasGame ? static_cast<IGameConnection*>(&game) : nullptr; };
        links.ipLocationUrl = "http://127.0.0.1:1/json";  // refused at once
        scene.AddScene(0, "Boot", [this] {
            ++bootLoads;
            std::vector<std::unique_ptr<SceneBehaviour>> objects;
            objects.push_back(std::make_unique<AppEntry>(*client.services));
            objects.push_back(std::make_unique<ObbCheckAndDownload>(*client.services));
            return objects;
        });
        scene.AddScene(1, "ConnectToServer", {});
    }
    // Loads the boot scene as the process does at start.
    void Boot() {
        scene.LoadScene(0);
        scene.Flush();
    }
    std::vector<AppEntry*> Entries() const { return scene.Find<AppEntry>(); }
    Oradun::Engine::FrameLoop& Loop() { return client.engine.ctx.Loop(); }

    TestClient client;
    std::shared_ptr<RecordingAnalyticsSink> sink = RecordingAnalyticsSink::Install(*client.services);
    std::vector<std::string> calls;
    FakeConnection reception{"RcClient", calls};
    FakeConnection stats{"StatsServer", calls};
    FakeConnection game{"NetGame", calls};
    bool hasStats = true;
    bool hasGame = true;
    int bootLoads = 0;
    BootScene scene{*client.services};
};

}  // namespace Tests
