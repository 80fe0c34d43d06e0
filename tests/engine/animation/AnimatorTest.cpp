// The state graph: transition tables, trigger consumption, exit times,
// behaviours with normalised time, clip curves, rebind, layers and culling.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorControllerReader.h"

using namespace Oradun::Engine;

namespace {

// Idle (2 s loop) <-> Walk (1 s loop, foot curve) on Speed_f; Idle -> Shoot
// (0.5 s) on the trigger Fire, back at exit time 1; any state -> Dead on Death.
constexpr const char* kGraph = R"({
  "parameters": [
    {"name": "Speed_f", "type": "Float"},
    {"name": "Death", "type": "Bool"},
    {"name": "Fire", "type": "Trigger"},
    {"name": "WeaponType_int", "type": "Int", "default": 2},
    {"name": "IK_left_foot", "type": "Float", "default": 0.5}
  ],
  "clips": [
    {"name": "Idle", "length": 2.0, "loop": true},
    {"name": "Walk", "length": 1.0, "loop": true, "curves": [
      {"parameter": "IK_left_foot", "keys": [
        {"time": 0, "value": 0}, {"time": 0.5, "value": 1}, {"time": 1, "value": 0}]}]},
    {"name": "Shoot", "length": 0.5},
    {"name": "Die", "length": 1.0}
  ],
  "layers": [
    {"name": "Base", "defaultState": "Idle",
     "states": [{"name": "Walk", "clip": "Walk"}, {"name": "Idle", "clip": "Idle"},
                {"name": "Shoot", "clip": "Shoot", "behaviours": ["Probe"]}, {"name": "Dead", "clip": "Die"}],
     "anyState": [{"to": "Dead", "conditions": [{"parameter": "Death", "mode": "If"}]}],
     "transitions": [
       {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Speed_f", "mode": "Greater", "threshold": 0.1}]},
       {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "Speed_f", "mode": "Less", "threshold": 0.1}]},
       {"from": "Idle", "to": "Shoot", "conditions": [{"parameter": "Fire", "mode": "If"}]},
       {"from": "Shoot", "to": "Idle", "exitTime": 1.0},
       {"from": "Dead", "to": "Idle", "conditions": [{"parameter": "Death", "mode": "IfNot"}]}
     ]},
    {"name": "Upper", "weight": 0.25, "states": [{"name": "Aim"}]}
  ]
})";

// Parsed on the first call and then shared by the animators of all tests here. The graph is const,
// so parameter values, layer weights and current states have to live in each Animator, and one
// test cannot disturb the next.
std::shared_ptr<const AnimatorController> Graph() {
    static auto g = AnimatorControllerReader::Read(kGraph);
    return g;
}

// Translates the current state's hash back to its name by searching the layer's states, so
// failures print readable names. The layer must exist in the graph, because it indexes layers
// directly; "?" means that no state of that layer has the hash.
std::string State(const Animator& a, int layer = 0) {
    auto info = a.GetCurrentAnimatorStateInfo(layer);
    for (const auto& s : a.controller().layers[layer].states)
        if (s.nameHash == info.shortNameHash) return s.name;
    return "?";
}

// Writes the calls it receives to a vector owned by the test, which must outlive them. Several
// probes may share one vector, and their entries then appear in call order.
struct Probe : StateMachineBehaviour {
    std::vector<std::string>* log;
    explicit Probe(std::vector<std::string>* l) : log(l) {}
    // to_string rounds to six decimals and substr then cuts to two without rounding: 0.25 becomes
    // "0.250000" and then "0.25", while 0.999 would give "0.99". The tests therefore use times
    // that come out even at two decimals.
    void Put(const char* what, const AnimatorStateInfo& i) {
        log->push_back(std::string(what) + " " + std::to_string(i.normalizedTime).substr(0, 4));
    }
    void OnStateEnter(Animator&, const AnimatorStateInfo& i, int) override { Put("enter", i); }
    void OnStateUpdate(Animator&, const AnimatorStateInfo& i, int) override { Put("update", i); }
    void OnStateExit(Animator&, const AnimatorStateInfo& i, int) override { Put("exit", i); }
};

// GoogleTest builds a new fixture for each test, so each starts with default parameters, an empty
// log and both layers in their default states at time 0.
class AnimatorTest : public ::testing::Test {
protected:
    Animator a{Graph()};
    std::vector<std::string> log;
    void SetUp() override {
        // Called with the behaviour names found in the graph. Only Shoot names one, "Probe", so
        // the log stays empty until a test enters Shoot or adds behaviours of its own.
        a.BindBehaviours([this](const std::string& name) -> std::shared_ptr<StateMachineBehaviour> {
            return name == "Probe" ? std::make_shared<Probe>(&log) : nullptr;
        });
        // The entering step takes no transitions, so doing it here lets the first Update of a test
        // already react to its parameters.
        a.Update(0.0f);  // enters the default states
    }
};

// The rows form one continuous run: state, clip time and parameters carry over, so moving or
// removing a row changes what the later ones should expect. Time advances before transitions are
// checked, which is why Shoot leaves in the very step that brings it to 0.5 s of 0.5 s.
TEST_F(AnimatorTest, TransitionTable) {
    const int32_t speed = Animator::StringToHash("Speed_f"), death = Animator::StringToHash("Death"),
                  fire = Animator::StringToHash("Fire");
    // what names the parameter change made before the step, and an empty string changes nothing;
    // dt is the step in seconds and want the state after it.
    struct Step {
        const char* what;
        float dt;
        const char* want;
    } steps[] = {
        {"", 0.1f, "Idle"},        {"speed 0.05", 0.1f, "Idle"},  // not above the threshold
        {"speed 1", 0.1f, "Walk"}, {"speed 0.1", 0.1f, "Walk"},   // not below
        {"speed 0", 0.1f, "Idle"}, {"fire", 0.1f, "Shoot"},
        {"", 0.2f, "Shoot"},   // entered at 0; 0.2 s of a 0.5 s clip: before exit time
        {"", 0.25f, "Shoot"},  // normalised 0.9
        {"", 0.05f, "Idle"},   // normalised 1.0: exit time reached
        {"", 0.1f, "Idle"},    // the trigger was consumed once
        {"death", 0.1f, "Dead"},   {"", 0.1f, "Dead"},  // any-state does not re-enter itself
        {"alive", 0.1f, "Idle"},
    };
    for (const auto& s : steps) {
        std::string w = s.what;
        // rfind with position 0 matches only at the start, so this is a prefix test. The prefix is
        // six characters long, and "speed 0.05" leaves "0.05" to parse.
        if (w.rfind("speed ", 0) == 0) a.SetFloat(speed, std::stof(w.substr(6)));
        if (w == "fire") a.SetTrigger(fire);
        if (w == "death") a.SetBool(death, true);
        if (w == "alive") a.SetBool(death, false);
        a.Update(s.dt);
        EXPECT_EQ(State(a), s.want) << "after " << (w.empty() ? "(nothing)" : w);
    }
    // GetBool reads triggers as well, and false here means that taking the transition cleared it.
    EXPECT_FALSE(a.GetBool(fire));
}

// A trigger is cleared by the transition that uses it, not by the end of a step, so it can outlast
// several steps and a change of state.
TEST_F(AnimatorTest, TriggerWaitsUntilATransitionReadsIt) {
    a.SetFloat("Speed_f", 1.0f);
    a.Update(0.1f);
    ASSERT_EQ(State(a), "Walk");
    a.SetTrigger("Fire");  // Walk has no transition on Fire: it stays set
    a.Update(0.1f);
    EXPECT_TRUE(a.GetBool("Fire"));
    a.SetFloat("Speed_f", 0.0f);
    // Speed 0 is below 0.1, so Walk goes to Idle. A step takes one transition per layer, so the
    // waiting Fire is not used until the next Update.
    a.Update(0.1f);
    EXPECT_EQ(State(a), "Idle");
    a.Update(0.1f);
    EXPECT_EQ(State(a), "Shoot");
    EXPECT_FALSE(a.GetBool("Fire"));
    // The trigger is already clear; resetting it again only has to return normally.
    a.ResetTrigger(Animator::StringToHash("Fire"));
}

// The steps are binary fractions, so the times are exact: 0.125 s of 0.5 s is 0.25. The last step
// logs an exit and no update, because the exit time is checked after time advances but before the
// update call.
TEST_F(AnimatorTest, BehavioursSeeEnterUpdateExitWithNormalisedTime) {
    a.SetTrigger("Fire");
    a.Update(0.1f);    // Idle -> Shoot: enter at 0, no update in the entering step
    a.Update(0.125f);  // 0.25
    a.Update(0.125f);  // 0.5
    a.Update(0.25f);   // 1.0: exit time, leaves with its final time
    EXPECT_EQ(log, (std::vector<std::string>{"enter 0.00", "update 0.25", "update 0.50", "exit 1.00"}));
}

// Shoot ends up with three behaviours: the probe bound from the graph, the Thrower and a second
// probe. Both probes must log their enter call and the state change must stand, although the
// Thrower fails among them.
TEST_F(AnimatorTest, FailingBehaviourIsReportedAndOthersStillRun) {
    struct Thrower : StateMachineBehaviour {
        void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override {
            throw std::runtime_error("boom");
        }
    };
    std::vector<std::string> errors;
    // The sink gets the exception's own text, compared in full below.
    a.SetErrorSink([&](const std::string& m) { errors.push_back(m); });
    ASSERT_TRUE(a.AddBehaviour(0, "Shoot", std::make_shared<Thrower>()));
    ASSERT_TRUE(a.AddBehaviour(0, "Shoot", std::make_shared<Probe>(&log)));
    // The graph has only layers 0 and 1, so both an unknown state and layer 7 are refused with
    // false and add nothing to the log.
    EXPECT_FALSE(a.AddBehaviour(0, "NoSuchState", std::make_shared<Probe>(&log)));
    EXPECT_FALSE(a.AddBehaviour(7, "Shoot", std::make_shared<Probe>(&log)));
    a.SetTrigger("Fire");
    a.Update(0.1f);
    EXPECT_EQ(errors, std::vector<std::string>{"boom"});
    EXPECT_EQ(log.size(), 2u);  // the bound probe and the added one
    EXPECT_EQ(State(a), "Shoot");
}

TEST_F(AnimatorTest, ClipCurveDrivesItsFloatParameter) {
    EXPECT_EQ(a.GetFloat("IK_left_foot"), 0.5f);  // default while Idle has no curve
    a.SetFloat("Speed_f", 1.0f);
    a.Update(0.1f);  // enters Walk at 0
    // The curve is applied in the entering step already, so its first key's 0 replaces the default
    // 0.5 at once.
    EXPECT_EQ(a.GetFloat("IK_left_foot"), 0.0f);
    a.Update(0.25f);  // s = 0.5 of the first segment: 0.5
    EXPECT_NEAR(a.GetFloat("IK_left_foot"), 0.5f, 1e-6f);
    a.Update(1.0f);  // looped: normalised 1.25 plays at 0.25 s again
    EXPECT_NEAR(a.GetFloat("IK_left_foot"), 0.5f, 1e-6f);
    // The reported time keeps counting loops; only the curve lookup wraps, from 1.25 to 0.25.
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 1.25f, 1e-6f);
}

// Changes an integer, a layer weight and a bool away from their graph defaults (2, 0.25 and
// false), so that each kind of value shows whether Rebind restores it.
TEST_F(AnimatorTest, RebindRestoresDefaultsAndReentersDefaultState) {
    a.SetInteger(Animator::StringToHash("WeaponType_int"), 0);
    a.SetLayerWeight(1, 1.0f);
    a.SetBool("Death", true);
    a.Update(0.1f);
    ASSERT_EQ(State(a), "Dead");
    a.Rebind();
    EXPECT_EQ(a.GetInteger(Animator::StringToHash("WeaponType_int")), 2);
    EXPECT_FALSE(a.GetBool("Death"));
    EXPECT_EQ(a.GetLayerWeight(1), 0.25f);
    EXPECT_EQ(State(a), "Idle");
    // Set after Rebind, so it is not wiped. It has to survive the re-entry step and fire in the
    // one after.
    a.SetTrigger("Fire");
    a.Update(0.1f);  // the re-entry step runs no transitions
    EXPECT_EQ(State(a), "Idle");
    a.Update(0.1f);
    EXPECT_EQ(State(a), "Shoot");
}

// Weights are held within 0 to 1. For a layer that does not exist, writes are dropped and reads
// give 0.
TEST_F(AnimatorTest, LayerWeightsAreClampedAndIndexChecked) {
    EXPECT_EQ(a.layerCount(), 2);
    a.SetLayerWeight(1, 3.0f);
    EXPECT_EQ(a.GetLayerWeight(1), 1.0f);
    a.SetLayerWeight(1, -1.0f);
    EXPECT_EQ(a.GetLayerWeight(1), 0.0f);
    a.SetLayerWeight(5, 1.0f);
    a.SetLayerWeight(-1, 1.0f);
    EXPECT_EQ(a.GetLayerWeight(5), 0.0f);
    // Upper names no default state and starts in Aim, its only state.
    EXPECT_EQ(State(a, 1), "Aim");
    EXPECT_EQ(a.GetCurrentAnimatorStateInfo(9).shortNameHash, 0);
}

TEST_F(AnimatorTest, UnknownOrMistypedParametersAreIgnored) {
    a.SetFloat("NoSuch", 3.0f);
    a.SetBool("Speed_f", true);  // a float written as bool
    a.SetFloat("Death", 1.0f);   // a bool written as float
    EXPECT_EQ(a.GetFloat("NoSuch"), 0.0f);
    EXPECT_EQ(a.GetFloat("Speed_f"), 0.0f);
    EXPECT_FALSE(a.GetBool("Death"));
    // Reading an unknown parameter gives 0, just like a real one that holds 0, so HasParameter is
    // the way to tell them apart.
    EXPECT_TRUE(a.HasParameter(Animator::StringToHash("Death")));
    EXPECT_FALSE(a.HasParameter(Animator::StringToHash("NoSuch")));
}

// Culling takes both the mode and the hidden flag. The animator stays hidden throughout, so
// switching the mode alone starts it again, and 0.5 rather than 1.0 shows that the culled second
// was dropped, not saved up.
TEST_F(AnimatorTest, CullCompletelyStopsAnUnseenAnimator) {
    a.cullingMode = AnimatorCullingMode::CullCompletely;
    a.SetVisible(false);
    a.Update(1.0f);
    EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    a.cullingMode = AnimatorCullingMode::AlwaysAnimate;
    a.Update(1.0f);
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-6f);  // 1 s of a 2 s clip
    a.Update(-3.0f);                                                            // no time travel
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-6f);
}

TEST_F(AnimatorTest, RecordsParameterWrites) {
    a.SetRecording(true);
    a.SetFloat("Speed_f", 2.0f);
    a.SetTrigger("Fire");
    a.SetFloat("NoSuch", 1.0f);
    // The write to NoSuch is ignored and leaves no record, so two of the three calls remain, in
    // call order.
    ASSERT_EQ(a.recordedWrites().size(), 2u);
    EXPECT_EQ(a.recordedWrites()[0].nameHash, Animator::StringToHash("Speed_f"));
    EXPECT_EQ(a.recordedWrites()[0].value, 2.0f);
    EXPECT_EQ(a.recordedWrites()[1].type, AnimatorControllerParameterType::Trigger);
    EXPECT_EQ(a.GetClipLength("Shoot"), 0.5f);
    EXPECT_EQ(a.GetClipLength("Nope"), 0.0f);
}

// The index forms write and read the same values as the forms by id, and
// ignore an index outside the graph or of another type alike.
TEST_F(AnimatorTest, IndexFormsMatchTheFormsById) {
    const int speed = a.ParameterIndex("Speed_f"), death = a.ParameterIndex("Death"),
              fire = a.ParameterIndex("Fire"), weapon = a.ParameterIndex("WeaponType_int");
    // The index is the parameter's position in the graph, so it can be looked up once and reused
    // with any animator on the same graph.
    ASSERT_EQ(speed, a.controller().FindParameter(Animator::StringToHash("Speed_f")));
    EXPECT_EQ(a.ParameterIndex("NoSuch"), -1);
    EXPECT_EQ(a.GetIntegerAt(weapon), 2);
    a.SetRecording(true);
    a.SetFloatAt(speed, 3.0f);
    a.SetIntegerAt(weapon, 5);
    a.SetTriggerAt(fire);
    EXPECT_EQ(a.GetFloat("Speed_f"), 3.0f);
    EXPECT_EQ(a.GetInteger(Animator::StringToHash("WeaponType_int")), 5);
    EXPECT_TRUE(a.GetBoolAt(fire));
    a.ResetTriggerAt(fire);
    EXPECT_FALSE(a.GetBool("Fire"));
    // Resetting the trigger is recorded like setting it: float, integer, set and reset make four.
    ASSERT_EQ(a.recordedWrites().size(), 4u);
    EXPECT_EQ(a.recordedWrites()[1].value, 5.0f);
    // One index below the range, one past the five parameters, and a valid one whose type is bool.
    for (int bad : {-1, 99, death}) {
        a.SetFloatAt(bad, 7.0f);
        EXPECT_EQ(a.GetFloatAt(bad), 0.0f) << bad;
    }
    a.SetBoolAt(speed, true);  // a float written as bool
    a.SetBoolAt(death, true);
    EXPECT_EQ(a.GetFloatAt(speed), 3.0f);
    EXPECT_TRUE(a.GetBool("Death"));
    // Of the writes since the last count only the valid one to Death was added, so the refused
    // ones are not recorded either.
    EXPECT_EQ(a.recordedWrites().size(), 5u);
    // Speed is 3, so Idle's own transition to Walk would fit as well; ending in Dead shows that
    // any-state transitions are tried first.
    a.Update(0.1f);  // any state -> Dead, read through the index form's write
    EXPECT_EQ(State(a), "Dead");
}

// Idle and Walk have no behaviours, so the log holds only Shoot's calls: entered at 0 by the first
// Play and left by the second at the time it had reached, 0.20.
TEST_F(AnimatorTest, PlayJumpsToAStateByNameWithItsBehaviours) {
    a.Update(0.3f);
    EXPECT_TRUE(a.Play("Shoot"));
    EXPECT_EQ(State(a), "Shoot");
    EXPECT_FLOAT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    // Fatal on null, because the next line dereferences the clip.
    ASSERT_NE(a.GetCurrentClip(0), nullptr);
    EXPECT_EQ(a.GetCurrentClip(0)->name, "Shoot");
    a.Update(0.1f);  // time runs from the jump: 0.1 of 0.5 s
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-6f);
    EXPECT_TRUE(a.Play("Walk"));
    EXPECT_EQ(log, (std::vector<std::string>{"enter 0.00", "update 0.20", "exit 0.20"}));
    // A refused Play must leave the layer as it was, which the check for Walk below confirms.
    EXPECT_FALSE(a.Play("Nowhere"));
    EXPECT_FALSE(a.Play("Walk", 5));
    EXPECT_EQ(State(a), "Walk");
    EXPECT_EQ(a.GetCurrentClip(1), nullptr);  // Aim has no clip
}

}  // namespace
