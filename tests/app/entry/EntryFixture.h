#pragma once
// A client with the boot scene on the engine's scene module (the entry
// object and the boot check), the start screen's stand-in (one empty
// object), fake connections that record what they are asked, and a
// recording analytics sink.
#include <memory>
#include <string>
#include <vector>

#include "app/entry/AppEntry.h"
#include "app/entry/Connections.h"
#include "app/entry/NetLoger.h"
#include "app/entry/ObbCheckAndDownload.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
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
        scene.AddScene("Boot", [this](Oradun::Engine::Scene& s) {
            ++bootLoads;
            s.CreateObject("AppEntry").AddComponent<AppEntry>(*client.services);
            s.CreateObject("ObbCheckAndDownload").AddComponent<ObbCheckAndDownload>(*client.services);
        });
        scene.AddScene("ConnectToServer", [](Oradun::Engine::Scene& s) { s.CreateObject("StartScreen"); });
        loaded = scene.sceneLoaded.AddListener([this](const std::string&, int) { ++loads; });
    }
    // Loads the boot scene as the process does at start, and runs the first
    // frame (of no game time), in which its objects start.
    void Boot() {
        scene.LoadScene(AppEntry::kBootSceneIndex);
        Loop().Step(0.0f);
    }
    // The live components of type T, roots first.
    template <class T>
    std::vector<T*> Find() const {
        std::vector<T*> out;
        for (Oradun::Engine::Transform* root : scene.Roots())
            for (T* c : root->Object().GetComponents<T>()) out.push_back(c);
        return out;
    }
    std::vector<AppEntry*> Entries() const { return Find<AppEntry>(); }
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
    // Made after the services, so its objects end before them.
    Oradun::Engine::Scene& scene = client.engine.ctx.Module<Oradun::Engine::Scene>();
    // Scene loads of any scene.
    int loads = 0;
    Oradun::Engine::Subscription loaded;
};

}  // namespace Tests
