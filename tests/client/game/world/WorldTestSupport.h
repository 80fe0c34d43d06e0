/*
 * Drives a level through game messages and records what reaches its objects as text lines a test
 * can compare. LevelFixture owns one CallLog; the listener holds a reference to it, and probes
 * made through Add get a pointer to it, so calls from both appear in one order. A test normally
 * calls FiveModes to fill the root, Start to run the frame that starts the level, then Push to
 * send an event into the NetGame. Setup itself writes lines, so tests clear the log before the
 * step they check.
 */
#pragma once
// A battle level on the engine's scene module, served by a NetGame over the
// fake peer: a root with the registry, rules objects and probes whose calls
// go to one log.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/game/MyItem.h"
#include "client/game/NetGame.h"
#include "client/game/world/Scene.h"
#include "client/game/world/SceneObjectWrapper.h"
#include "client/game/world/UniqueId.h"
#include "client/game/world/rules/SceneRules.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/support/game/GameTestSupport.h"

namespace RcWorldTest {

using namespace MMO::Client::Vantor;
using MMO::Common::PropertyValue;
using MMO::Common::World::EGameRules;

// Everything the listener and the probes hear, in order.
struct CallLog {
    std::vector<std::string> lines;
    void Add(std::string s) { lines.push_back(std::move(s)); }
    // Matches whole lines, so "object:10" does not count "object:100".
    size_t Count(const std::string& s) const { return size_t(std::count(lines.begin(), lines.end(), s)); }
};

// Keeps an absent name apart from an empty one in the log.
inline std::string Text(const std::optional<std::string>& s) {
    return s ? *s : "<none>";
}

class WorldListener : public RcGameTest::RecordingListener {
public:
    explicit WorldListener(CallLog& log) : m_log(log) {}
    void OnSpawnLocalPlayer(NetGame&, Item& item, const std::string&, const MMO::Common::Vec3&) override {
        m_log.Add("spawn:" + std::to_string(item.Id()));
    }
    void OnItemAdded(NetGame&, const std::shared_ptr<Item>& item) override {
        m_log.Add("added:" + std::to_string(item->Id()));
    }
    void OnItemRemoved(NetGame&, const std::shared_ptr<Item>& item) override {
        m_log.Add("removed:" + std::to_string(item->Id()));
    }
    void OnSceneObjectAdded(World::Objects::SceneObjectWrapper& so) override {
        m_log.Add("object:" + std::to_string(so.Id()));
    }
    void ShowKillInfo(NetGame&, const std::optional<std::string>& killer,
                      const std::optional<std::string>& target, int32_t weaponId) override {
        m_log.Add("kill:" + Text(killer) + ":" + Text(target) + ":" + std::to_string(weaponId));
    }
    void OnGameEnd(int32_t winner, const std::vector<World::Rules::PlayerInfo>& players) override {
        m_log.Add("end:" + std::to_string(winner));
        // The line holds only the winner; the player list is kept here for tests that check its
        // fields.
        ends.push_back(players);
    }
    void OnGameRulerEvent(NetGame&, int32_t eventId, const MMO::Common::PropertyTable& p) override {
        m_log.Add("event:" + std::to_string(eventId) + ":" + std::to_string(p.size()));
    }
    void OnGameRulesPropertyChanged(NetGame&, const std::string& name, const PropertyValue& value) override {
        m_log.Add("rules:" + name);
        // Grows in step with the "rules:" lines: the first value belongs to the first such line.
        // Clearing the log does not clear this list.
        ruleValues.push_back(value);
    }
    void OnPlayerDamageInfo(Item* caster, const MMO::Common::Events::Sv2Cl_DamageInfo&) override {
        m_log.Add(std::string("damage:") + (caster ? std::to_string(caster->Id()) : "none"));
    }
    std::vector<std::vector<World::Rules::PlayerInfo>> ends;
    std::vector<PropertyValue> ruleValues;

private:
    CallLog& m_log;
};

// A level object that logs what reaches it ("<id>:<what>").
class Probe : public World::Objects::SceneObjectWrapper {
public:
    int32_t hp = 100;
    float speed = 1.0f;
    std::string label = "probe";
    // These are the names replication can set, and kinds must match: an Int32 sent for speed ends
    // the message with an error.
    SYNCH_PROPERTIES_OF(Probe, World::Objects::SceneObjectWrapper, hp, speed, label)
    RC_SCENE_OBJECT(Probe)

    CallLog* log = nullptr;
    void Add(const std::string& s) const {
        // The pointer is null until LevelFixture::Add sets it, and stays null for a Probe attached
        // directly with AddComponent, which then logs nothing.
        if (log) log->Add(std::to_string(Id()) + ":" + s);
    }
    void OnPropertyChangedWhithValue(const std::string& n, const PropertyValue&) override {
        // InReplication is read during the call, so the suffix shows which kind of update is
        // running.
        Add(n + (InReplication ? "(initial)" : "(live)"));
    }
    void OnEnabledChanged() override { Add("enabled"); }
    void HandleEvent(int32_t id, const MMO::Common::PropertyTable&) override {
        Add("event" + std::to_string(id));
    }
    void OnSpawnLocalPlayer(MyItem& avatar) override { Add("spawn" + std::to_string(avatar.Id())); }
};

struct LevelFixture {
    explicit LevelFixture(EGameRules mode = EGameRules::DOMINATION) {
        // Order matters: the peer takes the game's pointer, Init takes the peer, and the registry
        // gets its game before any frame runs.
        GameConnectionSettings settings("127.0.0.1");
        settings.GameRules = mode;
        game = std::make_unique<NetGame>(t.ctx, &listener, settings);
        peer = std::make_shared<RcGameTest::FakePeer>(game.get());
        game->Init(peer);
        game->OnStatusChanged(MMO::Network::StatusCode::Connect);
        root = &engineScene.CreateObject("Arena");
        registry = &root->AddComponent<World::Scene>();
        registry->SetGame(game.get());
    }
    // The level goes before the connection it names.
    ~LevelFixture() {
        // A test may destroy the root itself, hence the check. This body runs before the members
        // go, so the game still exists here.
        if (root && !root->Destroyed()) engineScene.Destroy(*root);
    }
    // A node under parent (the root by default) with a UniqueId and one T.
    template <class T>
    T& Add(const std::string& name, int32_t id, Oradun::Engine::SceneObject* parent = nullptr) {
        auto& node = engineScene.CreateObject(name, &(parent ? parent : root)->GetTransform());
        // An id of -1 leaves the node without a UniqueId. Otherwise the UniqueId is attached
        // before T.
        if (id != -1) node.AddComponent<World::Objects::UniqueId>().id = id;
        T& obj = node.AddComponent<T>();
        // Decided at compile time, so T may be a type without a log member, such as the rules
        // objects.
        if constexpr (std::is_base_of_v<Probe, T>) obj.log = &log;
        return obj;
    }
    // All five rules objects (ids 100 + mode), each with a probe below it
    // (ids 200 + mode), and a common probe (id 1).
    void FiveModes() {
        // List position equals the mode's number, which the ids and the loop below rely on.
        rules = {&Add<World::Rules::TeamDeathmatch>("tdm", 100), &Add<World::Rules::CTF>("ctf", 101),
                 &Add<World::Rules::Deathmatch>("dm", 102), &Add<World::Rules::Domination>("dom", 103),
                 &Add<World::Rules::TeamBattleRoyale>("tbr", 104)};
        registry->m_rules.assign(rules.begin(), rules.end());
        // Being children of their rules object, the points leave with it: under mode 3 only 203 of
        // the five remains.
        for (int i = 0; i < 5; ++i) Add<Probe>("point" + std::to_string(i), 200 + i, &rules[i]->Object());
        common = &Add<Probe>("common", 1);
    }
    // Runs the frame in which the level starts (game time 0.25 s).
    void Start() { t.ctx.Loop().Step(0.25f); }
    template <class E>
    void Push(const E& record) {
        RcGameTest::PushEvent(*game, record);
    }

    // Declared first and so destroyed last: engineScene refers into it and the game is built on
    // its context.
    RcTest::TestContext t;
    Oradun::Engine::Scene& engineScene = t.ctx.Module<Oradun::Engine::Scene>();
    CallLog log;
    WorldListener listener{log};
    std::unique_ptr<NetGame> game;
    std::shared_ptr<RcGameTest::FakePeer> peer;
    Oradun::Engine::SceneObject* root = nullptr;
    World::Scene* registry = nullptr;
    std::vector<World::Rules::SceneRules*> rules;
    Probe* common = nullptr;
};

}  // namespace RcWorldTest
