// Level objects by name: the per-class table of synchronised fields, the
// "$enabled" switch, ids and the export record of one object.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "client/game/world/SceneObjectWrapper.h"
#include "client/game/world/UniqueId.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "model/world/ISceneRules.h"
#include "model/world/SceneExport.h"
#include "tests/support/engine/TestContext.h"

using namespace MMO::Client::Vantor::World::Objects;
using MMO::Common::PropertyValue;
using MMO::Common::Vec3;
using MMO::Common::World::EGameRules;
using MMO::Common::World::SceneObjectId;
using MMO::Common::World::SOPropertyValue;
using Oradun::Engine::SceneObject;

namespace {

// The int32_t base type matters: the field is exchanged as an Int32, and a uint8_t 1 is refused
// below.
enum class ERule : int32_t { ANY = 0, PLAYERS = 1 };

// Records what the wrapper calls.
class Recorder : public SceneObjectWrapper {
public:
    std::vector<std::string> calls;
    // Only the name is recorded, not the value. The two prefixes let a test check that this
    // callback runs before OnPropertyChanged.
    void OnPropertyChangedWhithValue(const std::string& n, const PropertyValue&) override {
        calls.push_back("value:" + n);
    }
    void OnPropertyChanged(const std::string& n) override { calls.push_back("changed:" + n); }
    void OnEnabledChanged() override { calls.push_back("enabled"); }
    // Reads the flag at the moment of the call, so the text shows whether it was cleared before or
    // after OnStart.
    void OnStart() override { calls.push_back(InReplication ? "start(replicating)" : "start"); }
};

class Crate : public Recorder {
public:
    int32_t hp = 100;
    bool isDead = false;
    Vec3 bound{1, 2, 3};
    std::string label = "crate";
    // Left out of the macro's list on purpose: a member that is not listed cannot be reached by
    // name.
    int32_t notSynchronised = 7;
    // The base named here is SceneObjectWrapper, not Recorder, because Recorder has no field
    // table. The order of the list is the order of export.
    SYNCH_PROPERTIES_OF(Crate, SceneObjectWrapper, hp, isDead, bound, label)
    RC_SCENE_OBJECT(Crate)
};

class Gate : public Crate {
public:
    float speed = 1.5f;
    ERule rule = ERule::ANY;
    std::optional<int32_t> owner;
    // The list and the reference below can be exported, but setting either by name throws.
    std::vector<int32_t> objects{4, 5};
    SceneObjectWrapper* target = nullptr;
    SYNCH_PROPERTIES_OF(Gate, Crate, speed, rule, owner, objects, target)
    RC_SCENE_OBJECT(Gate)
};

// A class with no fields of its own: its base's table, its own name.
class QuietGate : public Gate {
public:
    RC_SCENE_OBJECT(QuietGate)
};

// A component but not a wrapper: it gives the objects below it their mode, yet is never reported
// as their parent.
class FakeRules : public Oradun::Engine::Component, public MMO::Common::World::ISceneRules {
public:
    EGameRules GameRules() const override { return EGameRules::CTF; }
    int32_t State() const override { return 0; }
    void OnRulesPropertyChanged(const std::string&, const PropertyValue&) override {}
};

struct Fixture {
    RcTest::TestContext t;
    Oradun::Engine::Scene& scene = t.ctx.Module<Oradun::Engine::Scene>();
    SceneObject& Node(const std::string& name, SceneObject* parent = nullptr) {
        return scene.CreateObject(name, parent ? &parent->GetTransform() : nullptr);
    }
};

}  // namespace

TEST(SceneObjectWrapper, FieldsByNameAreTypedAndListed) {
    Fixture f;
    Gate& g = f.Node("gate").AddComponent<Gate>();
    struct Case {
        const char* name;
        PropertyValue value;
        bool known;
    };
    // Each known value differs from the field's default, for instance hp 100 against 40, so
    // reading it back proves that it was stored.
    const Case cases[] = {
        {"hp", int32_t(40), true},          // inherited field
        {"isDead", true, true},             // inherited
        {"bound", Vec3(4, 5, 6), true},     // inherited
        {"label", std::string("x"), true},  // inherited
        {"speed", 2.5f, true},              // own
        {"rule", int32_t(1), true},         // enumeration as its number
        {"owner", int32_t(9), true},        // optional, present
        {"notSynchronised", int32_t(1), false},
        {"m_id", int32_t(3), false},  // members of the wrapper are not fields
        {"InReplication", true, false},
        {"", int32_t(0), false},
    };
    for (const auto& c : cases) {
        g.calls.clear();
        EXPECT_EQ(g.IsHaveProperty(c.name), c.known) << c.name;
        EXPECT_EQ(g.SetProperty(c.name, c.value), c.known) << c.name;
        if (c.known) {
            // An enumeration reads back as its number: "rule" gives Int32 1, not an ERule.
            EXPECT_EQ(g.GetProperty(c.name), c.value) << c.name;
            EXPECT_EQ(g.calls, (std::vector<std::string>{std::string("value:") + c.name,
                                                         std::string("changed:") + c.name}));
        } else {
            EXPECT_TRUE(g.calls.empty()) << c.name;
            // An unknown name is answered with false and an empty value; it does not throw, unlike
            // a known name with a value of the wrong kind.
            EXPECT_EQ(g.GetProperty(c.name), PropertyValue{}) << c.name;
        }
    }
    EXPECT_EQ(g.notSynchronised, 7);
    EXPECT_EQ(g.rule, ERule::PLAYERS);
    // The optional field takes the absent value.
    EXPECT_TRUE(g.SetProperty("owner", PropertyValue{}));
    // The empty value clears the 9 that the loop stored.
    EXPECT_FALSE(g.owner.has_value());
    EXPECT_EQ(g.Type(), "Gate");
    EXPECT_EQ(f.Node("q").AddComponent<QuietGate>().Type(), "QuietGate");
    // QuietGate declares no table, so the lookup must reach Gate's through inheritance.
    EXPECT_TRUE(f.Node("q2").AddComponent<QuietGate>().IsHaveProperty("speed"));
}

TEST(SceneObjectWrapper, AValueOfAnotherKindIsAnErrorAndStoresNothing) {
    Fixture f;
    Gate& g = f.Node("gate").AddComponent<Gate>();
    // The kind must match exactly, even where the number would fit: 40 as Int64 is refused for an
    // Int32 field. "$enabled" follows the same rule.
    const std::pair<const char*, PropertyValue> wrong[] = {
        {"hp", 40.0f},  // no widening or narrowing
        {"hp", int64_t(40)},     {"speed", int32_t(2)},
        {"isDead", int32_t(1)},  {"label", PropertyValue{}},  // absent is not a text
        {"rule", uint8_t(1)},    {"owner", std::string("9")},
        {"objects", int32_t(4)},  // lists and references have no wire form
        {"target", int32_t(4)},  {SceneObjectWrapper::Prop_Enabled, int32_t(1)},
    };
    for (const auto& [name, value] : wrong) {
        g.calls.clear();
        EXPECT_THROW(g.SetProperty(name, value), PropertyTypeError) << name;
        // The throw comes before any callback, and the checks after the loop show that it also
        // comes before any store.
        EXPECT_TRUE(g.calls.empty()) << name;
    }
    EXPECT_EQ(g.hp, 100);
    EXPECT_EQ(g.speed, 1.5f);
    EXPECT_EQ(g.label, "crate");
    EXPECT_EQ(g.objects, (std::vector<int32_t>{4, 5}));
    EXPECT_TRUE(g.Object().ActiveSelf());
    try {
        g.SetProperty("hp", std::string("lots"));
        FAIL();
    } catch (const PropertyTypeError& e) {
        // The message names the object's own class, Gate, although hp is declared in Crate.
        EXPECT_STREQ(e.what(), "Gate.hp: Int32 expected, got String");
    }
}

TEST(SceneObjectWrapper, EnabledSwitchesOnlyOnAChange) {
    Fixture f;
    SceneObject& parent = f.Node("parent");
    Crate& c = f.Node("crate", &parent).AddComponent<Crate>();
    // The current state: nothing changes, no callback.
    EXPECT_TRUE(c.SetProperty(SceneObjectWrapper::Prop_Enabled, true));
    // SetProperty still returned true: the result says that the name is known, not that something
    // changed.
    EXPECT_TRUE(c.calls.empty());
    EXPECT_TRUE(c.SetProperty(SceneObjectWrapper::Prop_Enabled, false));
    EXPECT_FALSE(c.Object().ActiveSelf());
    EXPECT_FALSE(c.Enabled());
    EXPECT_EQ(c.calls, std::vector<std::string>{"enabled"});  // no property callbacks
    c.calls.clear();
    c.Enabled(false);
    EXPECT_TRUE(c.calls.empty());
    // Under an inactive parent: switched on itself, still not active in the level.
    parent.SetActive(false);
    c.Enabled(true);
    EXPECT_EQ(c.calls, std::vector<std::string>{"enabled"});
    // The getter asks whether the object is active in the level, so the inactive parent makes it
    // false even though the object's own switch is on.
    EXPECT_FALSE(c.Enabled());
    c.calls.clear();
    c.Enabled(true);
    // The setter compares with the object's own switch, not with the getter. The getter still says
    // false here, so comparing with it would fire the callback a second time.
    EXPECT_TRUE(c.calls.empty());
    // A destroyed object is left alone.
    f.scene.Destroy(c.Object());
    // The object's own switch was on, so without the check for destruction this would count as a
    // change and call back.
    c.Enabled(false);
    EXPECT_TRUE(c.calls.empty());
}

TEST(SceneObjectWrapper, IdsParentsAndExportRecord) {
    Fixture f;
    SceneObject& rulesNode = f.Node("rules");
    rulesNode.AddComponent<FakeRules>();
    SceneObject& holder = f.Node("holder", &rulesNode);
    Crate& base = holder.AddComponent<Crate>();
    // The tree is rules, holder, plain, node; the holder carries one Crate, and the node carries a
    // Gate and a Crate that share one UniqueId.
    SceneObject& plain = f.Node("plain", &holder);  // no wrapper: skipped as a parent
    SceneObject& node = f.Node("node", &plain);
    node.GetTransform().SetPosition({1, 2, 3});
    node.GetTransform().SetRotation(Oradun::Engine::Quaternion::Euler(0, 90, 0));
    Gate& gate = node.AddComponent<Gate>();
    Crate& brother = node.AddComponent<Crate>();

    // Without a UniqueId the id stays -1 and the mode is UNDEFINED.
    EXPECT_EQ(gate.Id(), -1);
    // The rules object is already an ancestor here, but the mode is not looked up until RebuildId
    // runs.
    EXPECT_EQ(gate.RulesType(), EGameRules::UNDEFINED);
    // Read once from the UniqueId and kept.
    node.AddComponent<UniqueId>().id = 42;
    // The earlier -1 was not kept as a final answer; a found id is, which is why the change to 43
    // below has no effect.
    EXPECT_EQ(gate.Id(), 42);
    node.GetComponent<UniqueId>()->id = 43;
    EXPECT_EQ(gate.Id(), 42);

    // Authoring ids run on from the run's counter; the mode comes from the
    // nearest ancestor with a rules object.
    const int32_t last = UniqueId::s_oldId();
    base.RebuildId();
    gate.RebuildId();
    brother.RebuildId();  // replaces the node's UniqueId again
    EXPECT_EQ(base.Id(), last + 1);
    // The gate keeps its own number although the brother's rebuild has since replaced the UniqueId
    // on their common node.
    EXPECT_EQ(gate.m_id, last + 2);
    EXPECT_EQ(brother.Id(), last + 3);
    EXPECT_EQ(node.GetComponents<UniqueId>().size(), 1u);
    EXPECT_EQ(UniqueId::s_oldId(), last + 3);
    EXPECT_EQ(MMO::Common::World::SceneExport::LastId(), last + 3);
    EXPECT_EQ(gate.RulesType(), EGameRules::CTF);
    EXPECT_EQ(gate.Parent(), &base);
    // The rules node is above the holder but has no wrapper, so the search ends with null.
    EXPECT_EQ(base.Parent(), nullptr);

    gate.target = &base;
    // A static object is exported with updatable false.
    gate.m_static = true;
    const auto w = gate.ToSerialize();
    EXPECT_EQ(w.id, last + 2);
    EXPECT_EQ(w.type, "Gate");
    EXPECT_EQ(w.rulesType, 1);
    EXPECT_EQ(w.parentId, last + 1);
    EXPECT_FALSE(w.updatable);
    EXPECT_TRUE(w.enabled);
    EXPECT_EQ(w.pos, Vec3(1, 2, 3));
    // The angle passes through a quaternion and back, hence the tolerance, while the position must
    // match exactly.
    EXPECT_NEAR(w.rot.y, 90.0f, 1e-3f);
    // Brothers are the other wrappers on the same node, without the object itself; the brother's
    // own record lists the gate in return.
    EXPECT_EQ(w.brothers, std::vector<int32_t>{last + 3});
    // Own fields first, then the base's, in declaration order.
    std::vector<std::string> names;
    for (const auto& p : w.properties) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"speed", "rule", "owner", "objects", "target", "hp", "isDead",
                                               "bound", "label"}));
    // An empty optional is exported as id -1, the number an object without an id reports. The
    // indexes follow the name list above: 2 is owner, 3 objects, 4 target.
    EXPECT_EQ(w.properties[2].value, SOPropertyValue(SceneObjectId{-1}));
    EXPECT_EQ(w.properties[3].value, SOPropertyValue(std::vector<int32_t>{4, 5}));
    // A reference is exported as the id of its target, so the target needs its id before the
    // export.
    EXPECT_EQ(w.properties[4].value, SOPropertyValue(SceneObjectId{last + 1}));
    EXPECT_EQ(brother.ToSerialize().brothers, std::vector<int32_t>{last + 2});
    // Export works one way only: even the record that this object has just produced is refused.
    EXPECT_THROW(gate.FromSerialize(w), std::logic_error);
}

TEST(SceneObjectWrapper, StartEndsTheReplicationFlag) {
    Fixture f;
    Crate& c = f.Node("crate").AddComponent<Crate>();
    c.InReplication = true;
    f.t.ctx.Loop().RunFrames(1, 0.1f);
    // The plain "start" proves that the flag was already cleared when OnStart ran, not merely by
    // the end of the frame.
    EXPECT_EQ(c.calls, std::vector<std::string>{"start"});
    EXPECT_FALSE(c.InReplication);
}
