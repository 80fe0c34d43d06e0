/*
 * Pins down the exact order in which components receive their lifecycle calls. Recorders append a
 * line per call to a shared Journal, and a table of small scenarios compares the whole journal
 * with an expected list. Frame markers in the journal show which calls happen directly inside a
 * scene call and which wait for the next frame. Separate tests after the table cover what a
 * journal alone does not show, such as pass membership, logged exceptions, the delayed free and
 * timed destruction.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/EngineContext.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;
using RcTest::Journal;
using RcTest::Recorder;

namespace {

struct World {
    Journal journal;  // outlives the context: its end still writes OnDestroy
    RcTest::TestContext t;
    // Initialized from t, so it has to stay declared after it.
    Scene& scene = t.ctx.Module<Scene>();

    // One frame of 0.02 s (one fixed step), marked in the journal.
    void Frame() {
        journal.push_back("-- frame");
        t.ctx.Loop().Step(0.02f);
    }
    // On an active object Awake and OnEnable run before this returns, so an action assigned to the
    // returned recorder is too late for them. To hook Awake, add the component while the object is
    // inactive.
    Recorder& Add(SceneObject& o, const std::string& name, int order = 0) {
        return o.AddComponent<Recorder>(journal, name, order);
    }
};

struct LifecycleCase {
    const char* name;
    std::function<void(World&)> run;
    // The full journal as it stands when run returns. Calls made later by the end of the context
    // are not part of it.
    std::vector<std::string> expected;
};

class Lifecycle : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(Lifecycle, CallsInOrder) {
    World w;
    GetParam().run(w);
    EXPECT_EQ(w.journal, GetParam().expected);
}

// Each entry runs in a fresh World. The actions capture locals of run by reference, so any frame
// that triggers them has to be stepped before run returns.
const LifecycleCase kLifecycleCases[] = {
    {"AddedThenTwoFrames",
     [](World& w) {
         // Start does not run on adding. It waits for the first frame and comes right before the
         // first Update.
         w.Add(w.scene.CreateObject("o"), "a");
         w.Frame();
         w.Frame();
     },
     {"a.Awake", "a.OnEnable", "-- frame", "a.Start", "a.Update", "a.LateUpdate", "-- frame", "a.Update",
      "a.LateUpdate"}},
    {"InactiveObjectWakesOnActivation",
     [](World& w) {
         SceneObject& o = w.scene.CreateObject("o");
         // With the object inactive, adding the component writes nothing. Awake and OnEnable then
         // both run inside SetActive(true), ahead of the second frame marker.
         o.SetActive(false);
         w.Add(o, "a");
         w.Frame();
         o.SetActive(true);
         w.Frame();
     },
     {"-- frame", "a.Awake", "a.OnEnable", "-- frame", "a.Start", "a.Update", "a.LateUpdate"}},
    {"DisabledComponentWakesButIsNotEnabled",
     [](World& w) {
         SceneObject& o = w.scene.CreateObject("o");
         auto& a = w.Add(o, "a");
         // Add has already run Awake and OnEnable on the active object, so disabling it here
         // writes OnDisable. Start stays pending through the first frame and runs in the first
         // frame where the component is enabled.
         a.SetEnabled(false);
         w.Frame();
         a.SetEnabled(true);
         w.Frame();
     },
     {"a.Awake", "a.OnEnable", "a.OnDisable", "-- frame", "a.OnEnable", "-- frame", "a.Start", "a.Update",
      "a.LateUpdate"}},
    {"DeactivateAndReactivateWithoutSecondAwakeOrStart",
     [](World& w) {
         SceneObject& o = w.scene.CreateObject("o");
         w.Add(o, "a");
         w.Frame();
         // OnDisable and OnEnable run on every switch, while Awake and Start run once in the life
         // of the component.
         o.SetActive(false);
         w.Frame();
         o.SetActive(true);
         w.Frame();
     },
     {"a.Awake", "a.OnEnable", "-- frame", "a.Start", "a.Update", "a.LateUpdate", "a.OnDisable", "-- frame",
      "a.OnEnable", "-- frame", "a.Update", "a.LateUpdate"}},
    {"ParentDeactivationReachesChildrenParentFirst",
     [](World& w) {
         SceneObject& p = w.scene.CreateObject("p");
         SceneObject& c = w.scene.CreateObject("c", &p.GetTransform());
         w.Add(p, "p");
         w.Add(c, "c");
         c.SetActive(false);  // stays inactive when the parent comes back
         c.SetActive(true);
         // The child is disabled along with its parent but keeps its own active flag, so
         // reactivating the parent brings both back, parent first.
         p.SetActive(false);
         p.SetActive(true);
     },
     {"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable", "c.OnDisable", "c.OnEnable", "p.OnDisable",
      "c.OnDisable", "p.OnEnable", "c.OnEnable"}},
    {"DestroyInsideOwnUpdate",
     [](World& w) {
         SceneObject& o = w.scene.CreateObject("o");
         auto& a = w.Add(o, "a");
         // OnDisable and OnDestroy run inside the Destroy call, so they follow a.Update directly
         // and the object gets no LateUpdate in that frame.
         a.onUpdate = [&] { w.scene.Destroy(o); };
         w.Frame();
         w.Frame();
     },
     {"a.Awake", "a.OnEnable", "-- frame", "a.Start", "a.Update", "a.OnDisable", "a.OnDestroy", "-- frame"}},
    {"DestroyedLaterInThePassIsSkipped",
     [](World& w) {
         SceneObject& o1 = w.scene.CreateObject("o1");
         SceneObject& o2 = w.scene.CreateObject("o2");
         auto& a = w.Add(o1, "a");
         // Order 5 puts b after a in the pass, so a can destroy o2 before b has had its turn.
         w.Add(o2, "b", 5);
         w.Frame();
         // Set after the first frame, so that both components have started and updated normally
         // once.
         a.onUpdate = [&] { w.scene.Destroy(o2); };
         w.Frame();
     },
     {"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "-- frame", "a.Start", "b.Start", "a.Update",
      "b.Update", "a.LateUpdate", "b.LateUpdate", "-- frame", "a.Update", "b.OnDisable", "b.OnDestroy",
      "a.LateUpdate"}},
    {"AddedDuringAPassRunsFromTheNextPass",
     [](World& w) {
         SceneObject& o = w.scene.CreateObject("o");
         auto& a = w.Add(o, "a");
         a.onUpdate = [&w, &o, added = false]() mutable {
             // exchange returns the old flag, so the first update adds n and later ones return
             // early. Without the guard every update would add another component.
             if (std::exchange(added, true)) return;
             // n also misses the LateUpdate of this frame. In the next one it starts and then,
             // with order -5, updates ahead of a.
             w.Add(o, "n", -5);  // a lower order still waits for the next pass
         };
         w.Frame();
         w.Frame();
     },
     {"a.Awake", "a.OnEnable", "-- frame", "a.Start", "a.Update", "n.Awake", "n.OnEnable", "a.LateUpdate",
      "-- frame", "n.Start", "n.Update", "a.Update", "n.LateUpdate", "a.LateUpdate"}},
    {"DisabledEarlierInThePassIsSkipped",
     [](World& w) {
         SceneObject& o = w.scene.CreateObject("o");
         auto& a = w.Add(o, "a");
         // Order 1 makes b run after a, so disabling it from a's Update takes away its Update and
         // its LateUpdate in the same frame.
         auto& b = w.Add(o, "b", 1);
         w.Frame();
         a.onUpdate = [&] { b.SetEnabled(false); };
         w.Frame();
     },
     {"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "-- frame", "a.Start", "b.Start", "a.Update",
      "b.Update", "a.LateUpdate", "b.LateUpdate", "-- frame", "a.Update", "b.OnDisable", "a.LateUpdate"}},
    {"ExecutionOrderThenOrderAdded",
     [](World& w) {
         SceneObject& o = w.scene.CreateObject("o");
         // Start follows the order of adding, even for a component with order 11000. Update and
         // LateUpdate sort by order, and the two components with order 0 keep the order in which
         // they were added.
         w.Add(o, "late", 11000);
         w.Add(o, "eleven", 11);
         w.Add(o, "first");
         w.Add(o, "second");
         // Drops the Awake and OnEnable lines so that the expected list shows only the frame.
         w.journal.clear();
         w.Frame();
     },
     {"-- frame", "late.Start", "eleven.Start", "first.Start", "second.Start", "first.Update",
      "second.Update", "eleven.Update", "late.Update", "first.LateUpdate", "second.LateUpdate",
      "eleven.LateUpdate", "late.LateUpdate"}},
    {"DestroyTreeDisablesAllBeforeDestroyingParentsFirst",
     [](World& w) {
         SceneObject& p = w.scene.CreateObject("p");
         SceneObject& c = w.scene.CreateObject("c", &p.GetTransform());
         w.Add(p, "p");
         w.Add(c, "c");
         w.journal.clear();
         // No frame is needed, as all four calls happen inside Destroy. The child is disabled
         // before the parent gets OnDestroy, so no component is still enabled when the first
         // OnDestroy runs.
         w.scene.Destroy(p);
     },
     {"p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"}},
    {"DestroyInsideAwake",
     [](World& w) {
         SceneObject& o = w.scene.CreateObject("o");
         auto& a = w.Add(o, "a");
         (void)a;
         SceneObject& o2 = w.scene.CreateObject("o2");
         // Keeps Awake from running in Add, which leaves time to set the action on b.
         o2.SetActive(false);
         auto& b = w.Add(o2, "b");
         w.Add(o2, "c");
         // The object is destroyed halfway through its activation. b has woken but was not
         // enabled, so it gets OnDestroy without OnDisable, and c, which has not woken yet, gets
         // no call at all.
         b.onAwake = [&] { w.scene.Destroy(o2); };
         o2.SetActive(true);
         w.Frame();
     },
     {"a.Awake", "a.OnEnable", "b.Awake", "b.OnDestroy", "-- frame", "a.Start", "a.Update", "a.LateUpdate"}},
    {"NeverActiveIsDestroyedWithoutCallbacks",
     [](World& w) {
         SceneObject& o = w.scene.CreateObject("o");
         o.SetActive(false);
         w.Add(o, "a");
         // OnDestroy is paired with Awake: a component that never woke goes without a call.
         w.scene.Destroy(o);
         w.Frame();
     },
     {"-- frame"}},
    {"DestroyOneComponent",
     [](World& w) {
         SceneObject& o = w.scene.CreateObject("o");
         auto& a = w.Add(o, "a");
         w.Add(o, "b");
         w.Frame();
         // Destroys the component and not its object, so b on the same object keeps updating.
         w.scene.Destroy(a);
         w.Frame();
     },
     {"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "-- frame", "a.Start", "b.Start", "a.Update",
      "b.Update", "a.LateUpdate", "b.LateUpdate", "a.OnDisable", "a.OnDestroy", "-- frame", "b.Update",
      "b.LateUpdate"}},
    {"DeactivatedBeforeStartStartsWhenBack",
     [](World& w) {
         SceneObject& o = w.scene.CreateObject("o");
         w.Add(o, "a");
         // A Start still pending is not lost. It runs in the first frame after the object is
         // active again.
         o.SetActive(false);
         w.Frame();
         o.SetActive(true);
         w.Frame();
     },
     {"a.Awake", "a.OnEnable", "a.OnDisable", "-- frame", "a.OnEnable", "-- frame", "a.Start", "a.Update",
      "a.LateUpdate"}},
};

// The case name becomes part of the test name, so it must be unique and use only characters that
// GoogleTest accepts there, which rules out spaces.
INSTANTIATE_TEST_SUITE_P(Scene, Lifecycle, ::testing::ValuesIn(kLifecycleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneLifecycle, FixedStepsRunStartFirstAndOncePerStep) {
    World w;
    SceneObject& o = w.scene.CreateObject("o");
    // Joins the fixed pass alone, so the update pass of this frame adds nothing to the journal.
    // Start must come before the first fixed step and not be repeated for the second.
    o.AddComponent<Recorder>(w.journal, "f", 0, kPassFixedUpdate);
    w.journal.clear();
    w.t.ctx.Loop().Step(0.04f);  // two fixed steps, then the update pass
    EXPECT_EQ(w.journal, (Journal{"f.Start", "f.FixedUpdate", "f.FixedUpdate"}));
}

// Overrides Update alone, so the other passes would only call the empty base versions.
class UpdateOnly : public Component {
public:
    int updates = 0;

protected:
    void Update() override { ++updates; }
};

TEST(SceneLifecycle, PassesWithoutAnOverrideAreLeftAfterTheFirstCall) {
    World w;
    auto& u = w.scene.CreateObject("o").AddComponent<UpdateOnly>();
    // Before the first frame the component is still listed for LateUpdate. One frame later it is
    // gone from that pass and from the fixed one, and only Update keeps it.
    EXPECT_EQ(w.scene.PassCount(kPassLateUpdate), 1u);
    w.Frame();
    EXPECT_EQ(w.scene.PassCount(kPassUpdate), 1u);
    EXPECT_EQ(w.scene.PassCount(kPassLateUpdate), 0u);
    EXPECT_EQ(w.scene.PassCount(kPassFixedUpdate), 0u);
    w.Frame();
    EXPECT_EQ(u.updates, 2);
}

TEST(SceneLifecycle, ThrowingHookIsLoggedAndTheOthersRun) {
    World w;
    SceneObject& o = w.scene.CreateObject("o");
    auto& a = w.Add(o, "a");
    w.Add(o, "b");
    // Thrown from inside the recorder's Update, in both frames. Two logged faults show that a
    // throw does not take the component out of the pass, and b must still update twice.
    a.onUpdate = [] { throw std::runtime_error("broken part"); };
    w.Frame();
    w.Frame();
    int faults = 0;
    for (const auto& line : w.t.log.Lines())
        if (line.type == ELogType::Exception && line.message == "broken part") {
            ++faults;
            // The logged stack has to name the hook and the component type, so that a fault can be
            // traced to its source.
            EXPECT_NE(line.stack.find("Update of RcTest::Recorder"), std::string::npos) << line.stack;
        }
    EXPECT_EQ(faults, 2);
    EXPECT_EQ(std::count(w.journal.begin(), w.journal.end(), "b.Update"), 2);
}

TEST(SceneLifecycle, DestroyedObjectIsFreedAtTheEndOfTheFrame) {
    World w;
    SceneObject& o = w.scene.CreateObject("o");
    auto& a = w.Add(o, "a");
    // -1 tells a hook that never ran apart from one that saw a count of 0.
    int freedSeen = -1;
    auto endHook = w.t.ctx.Loop().AddPhaseHook(
        EFramePhase::EndOfFrame, [&] { freedSeen = int(w.scene.HeldObjectCount()); }, 0);
    a.onUpdate = [&] {
        // The running action is stored in the component being destroyed, so freeing at once would
        // destroy the closure while it executes. The live count therefore drops here and the held
        // count only at the end of the frame.
        w.scene.Destroy(o);
        // Marked at once, memory still held: the component is still callable.
        EXPECT_TRUE(a.Destroyed());
        EXPECT_EQ(w.scene.LiveObjectCount(), 0u);
        EXPECT_EQ(w.scene.HeldObjectCount(), 1u);
    };
    w.Frame();
    EXPECT_EQ(freedSeen, 1);  // other end-of-frame hooks run before the free
    EXPECT_EQ(w.scene.HeldObjectCount(), 0u);
}

TEST(SceneLifecycle, DestroyStopsTheObjectsRoutinesAndTimedCalls) {
    World w;
    SceneObject& o = w.scene.CreateObject("o");
    int calls = 0;
    // With no delay and a zero interval the call runs once per frame, not in a loop within one
    // frame. It is tied to the object's owner, which is how Destroy stops it.
    w.t.ctx.Timers().InvokeRepeating(o.Owner(), "tick", 0.0f, 0.0f, [&] { ++calls; });
    w.Frame();
    EXPECT_EQ(calls, 1);
    w.scene.Destroy(o);
    w.Frame();
    EXPECT_EQ(calls, 1);
}

TEST(SceneLifecycle, DestroyAfterSeconds) {
    World w;
    SceneObject& o = w.scene.CreateObject("o");
    const ObjectHandle h = o.Handle();
    // Due after 0.09 s. Four frames of 0.02 s reach 0.08, so the object is still alive, and the
    // fifth reaches 0.10 and destroys it.
    w.scene.Destroy(h, 0.09f);
    w.t.ctx.Loop().RunFrames(4, 0.02f);
    EXPECT_TRUE(w.scene.IsAlive(h));
    w.t.ctx.Loop().RunFrames(1, 0.02f);
    EXPECT_FALSE(w.scene.IsAlive(h));
    // Destroyed before its time: the later call finds a stale handle.
    SceneObject& o2 = w.scene.CreateObject("o2");
    w.scene.Destroy(o2.Handle(), 0.1f);
    w.scene.Destroy(o2);
    // Ten frames make 0.2 s, well past the 0.1 s delay, so the timed call would have come due
    // within them.
    w.t.ctx.Loop().RunFrames(10, 0.02f);
    EXPECT_EQ(w.scene.LiveObjectCount(), 0u);
}

TEST(SceneLifecycle, ContextEndDestroysEveryObjectWithCallbacks) {
    // Has to outlive the block, because the end of the context writes the last two lines. There is
    // no Start among the lines since no frame was stepped.
    Journal journal;
    {
        RcTest::TestContext t;
        Scene& scene = t.ctx.Module<Scene>();
        scene.CreateObject("o").AddComponent<Recorder>(journal, "a");
    }
    EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
}

}  // namespace
