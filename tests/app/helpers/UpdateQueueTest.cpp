/*
 * Pins down the order in which the update queue steps its elements, above all when an element
 * changes the list during its own step. A table of cases drives a bare list through Ring: each
 * case arranges a mutation, runs one pass, compares the remaining order and runs a second pass
 * without mutations. The later tests attach the UpdateQueue component to a scene object and let
 * the frame loop step it, or check how the single instance and its require count behave within a
 * context. In those tests a context must be current before the static queue functions are used.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/helpers/UpdateQueue.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "tests/support/engine/TestContext.h"

using namespace Utils;
using Oradun::Engine::ELogType;
using Oradun::Engine::Scene;

namespace {

struct Element : IUpdatable {
    std::string name;
    std::vector<std::string>* steps = nullptr;
    std::function<void()> action;
    void DoUpdate() override {
        // Recorded before the action runs, so an element that throws or removes itself still
        // appears in the pass.
        steps->push_back(name);
        if (action) action();
    }
};

// A standalone list of named elements, A, B, C, ... in that order.
struct Ring {
    IUpdateQueue list;
    // Owns the elements, while the list links them by raw pointer. An element taken out of the
    // list therefore stays alive and can be added again.
    std::map<std::string, std::unique_ptr<Element>> elements;
    std::vector<std::string> steps;

    // Creates the element on first use but does not link it. A case can name r["D"] in an action,
    // and it joins the list when that action calls Add or Insert.
    Element& operator[](const std::string& n) {
        auto& e = elements[n];
        if (!e) {
            e = std::make_unique<Element>();
            e->name = n;
            e->steps = &steps;
        }
        return *e;
    }
    explicit Ring(const std::vector<std::string>& names) {
        for (const auto& n : names) list.Add(&(*this)[n]);
    }
    std::vector<std::string> Order() const {
        std::vector<std::string> out;
        // An empty list has a null head, which the loop below could not start from.
        if (!list.head) return out;
        const IUpdatable* e = list.head;
        // The list is a ring, so the walk ends when it meets the head again and must take one
        // element before testing for that. The bound of 100 ends the walk if broken links never
        // lead back to the head.
        do {
            out.push_back(static_cast<const Element*>(e)->name);
            EXPECT_EQ(e->next->prev, e);  // the ring stays consistent
            e = e->next;
        } while (e != list.head && out.size() < 100);
        return out;
    }
    std::vector<std::string> Pass() {
        // Cleared first, so the result holds this pass alone.
        steps.clear();
        UpdateQueue::StepUpdateQueue(list);
        return steps;
    }
};

struct MutationCase {
    const char* name;
    std::vector<std::string> initial;
    // Runs before the first pass. It either sets actions that change the list while the pass is
    // running, or changes the list right away.
    std::function<void(Ring&)> arrange;
    std::vector<std::string> firstPass;
    // Order of the list once the first pass is over, head first; the second pass, run without
    // actions, must match it.
    std::vector<std::string> after;
    std::vector<std::string> secondPass;
};

class UpdateQueueMutation : public ::testing::TestWithParam<MutationCase> {};

TEST_P(UpdateQueueMutation, StepsInTheExactSequence) {
    const MutationCase& c = GetParam();
    RcTest::TestContext t;  // the log of a throwing element
    Oradun::Engine::CurrentContextScope scope(t.ctx);
    Ring r(c.initial);
    c.arrange(r);
    EXPECT_EQ(r.Pass(), c.firstPass);
    EXPECT_EQ(r.Order(), c.after);
    // Without this the second pass would repeat the mutations, and an added or removed element
    // would blur what the first pass left behind.
    for (auto& [n, e] : r.elements) e->action = nullptr;
    EXPECT_EQ(r.Pass(), c.secondPass);
    // Holds after all cases, including those where the list was cleared or its stepped element
    // removed in mid-pass.
    EXPECT_EQ(r.list.current, nullptr);
}

// The cases together fix these rules. An element removed before its turn is skipped: A removes B,
// so the pass is A, C. A new element placed ahead of the pass runs in the same pass, whether added
// at the tail or inserted before C. No element runs twice: when B moves itself before A, the ring
// is B, A, C, yet the pass goes on with C. Clear ends the pass at once, and a throw does not.
const MutationCase kMutationCases[] = {
    {"Plain", {"A", "B", "C"}, [](Ring&) {}, {"A", "B", "C"}, {"A", "B", "C"}, {"A", "B", "C"}},
    {"Empty", {}, [](Ring&) {}, {}, {}, {}},
    {"SingleRemovesItself",
     {"A"},
     [](Ring& r) { r["A"].action = [&r] { r.list.Remove(&r["A"]); }; },
     {"A"},
     {},
     {}},
    {"FirstRemovesItself",
     {"A", "B", "C"},
     [](Ring& r) { r["A"].action = [&r] { r.list.Remove(&r["A"]); }; },
     {"A", "B", "C"},
     {"B", "C"},
     {"B", "C"}},
    {"MiddleRemovesItself",
     {"A", "B", "C"},
     [](Ring& r) { r["B"].action = [&r] { r.list.Remove(&r["B"]); }; },
     {"A", "B", "C"},
     {"A", "C"},
     {"A", "C"}},
    {"LastRemovesItself",
     {"A", "B", "C"},
     [](Ring& r) { r["C"].action = [&r] { r.list.Remove(&r["C"]); }; },
     {"A", "B", "C"},
     {"A", "B"},
     {"A", "B"}},
    {"RemovesTheNextOne",
     {"A", "B", "C"},
     [](Ring& r) { r["A"].action = [&r] { r.list.Remove(&r["B"]); }; },
     {"A", "C"},
     {"A", "C"},
     {"A", "C"}},
    {"LastRemovesTheHead",
     {"A", "B", "C"},
     [](Ring& r) { r["C"].action = [&r] { r.list.Remove(&r["A"]); }; },
     {"A", "B", "C"},
     {"B", "C"},
     {"B", "C"}},
    {"AddsDuringThePass",
     {"A", "B", "C"},
     [](Ring& r) { r["B"].action = [&r] { r.list.Add(&r["D"]); }; },
     {"A", "B", "C", "D"},
     {"A", "B", "C", "D"},
     {"A", "B", "C", "D"}},
    {"LastAddsAnother",
     {"A", "B"},
     [](Ring& r) { r["B"].action = [&r] { r.list.Add(&r["D"]); }; },
     {"A", "B", "D"},
     {"A", "B", "D"},
     {"A", "B", "D"}},
    {"ThrowsAndTheOthersStillRun",
     {"A", "B", "C"},
     [](Ring& r) { r["B"].action = [] { throw std::runtime_error("broken shot"); }; },
     {"A", "B", "C"},
     {"A", "B", "C"},
     {"A", "B", "C"}},
    // Mended: re-adding itself during its own step does not step it again.
    {"FirstRemovesAndReaddsItself",
     {"A", "B", "C"},
     [](Ring& r) {
         // A moves to the tail, leaving B, C, A. A new element at the tail would be stepped in
         // this pass, but A has had its turn, so the pass ends after C.
         r["A"].action = [&r] {
             r.list.Remove(&r["A"]);
             r.list.Add(&r["A"]);
         };
     },
     {"A", "B", "C"},
     {"B", "C", "A"},
     {"B", "C", "A"}},
    {"MiddleRemovesAndReaddsItself",
     {"A", "B", "C"},
     [](Ring& r) {
         // B ends up behind C, still ahead of the pass, and must not be reached a second time.
         r["B"].action = [&r] {
             r.list.Remove(&r["B"]);
             r.list.Add(&r["B"]);
         };
     },
     {"A", "B", "C"},
     {"A", "C", "B"},
     {"A", "C", "B"}},
    {"SingleRemovesAndReaddsItself",
     {"A"},
     [](Ring& r) {
         // The list is empty between the two calls, so A becomes the head anew while its own step
         // is still running. One step is expected, not an endless repeat.
         r["A"].action = [&r] {
             r.list.Remove(&r["A"]);
             r.list.Add(&r["A"]);
         };
     },
     {"A"},
     {"A"},
     {"A"}},
    {"MovesItselfBeforeTheHead",
     {"A", "B", "C"},
     [](Ring& r) { r["B"].action = [&r] { r.list.Insert(&r["B"], &r["A"]); }; },
     {"A", "B", "C"},
     {"B", "A", "C"},
     {"B", "A", "C"}},
    {"InsertsANewOneAhead",
     {"A", "B", "C"},
     [](Ring& r) { r["A"].action = [&r] { r.list.Insert(&r["D"], &r["C"]); }; },
     {"A", "B", "D", "C"},
     {"A", "B", "D", "C"},
     {"A", "B", "D", "C"}},
    {"InsertOfTheHeadChangesNothing",
     {"A", "B", "C"},
     [](Ring& r) { r.list.Insert(&r["A"], &r["C"]); },
     {"A", "B", "C"},
     {"A", "B", "C"},
     {"A", "B", "C"}},
    {"InsertWhereItIsChangesNothing",
     {"A", "B", "C"},
     [](Ring& r) { r.list.Insert(&r["B"], &r["C"]); },
     {"A", "B", "C"},
     {"A", "B", "C"},
     {"A", "B", "C"}},
    {"InsertBeforeTheHeadMakesANewHead",
     {"A", "B"},
     [](Ring& r) { r.list.Insert(&r["C"], &r["A"]); },
     {"C", "A", "B"},
     {"C", "A", "B"},
     {"C", "A", "B"}},
    {"ClearDuringThePass",
     {"A", "B", "C"},
     [](Ring& r) { r["B"].action = [&r] { r.list.Clear(); }; },
     {"A", "B"},
     {},
     {}},
    {"AddTwiceAndRemoveUnlinkedAreIgnored",
     {"A", "B"},
     [](Ring& r) {
         // A must keep its place at the front instead of moving to the tail. Z is created by this
         // very lookup and has never been linked, so Remove meets an element with no neighbours.
         r.list.Add(&r["A"]);
         r.list.Remove(&r["Z"]);
     },
     {"A", "B"},
     {"A", "B"},
     {"A", "B"}},
};

INSTANTIATE_TEST_SUITE_P(UpdateQueue, UpdateQueueMutation, ::testing::ValuesIn(kMutationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateQueue, ThrowingElementIsLogged) {
    RcTest::TestContext t;
    Oradun::Engine::CurrentContextScope scope(t.ctx);
    Ring r({"A", "B"});
    r["A"].action = [] { throw std::runtime_error("broken shot"); };
    EXPECT_EQ(r.Pass(), (std::vector<std::string>{"A", "B"}));
    // The pass catches the exception itself, logs it under the Exception type and goes on to B.
    ASSERT_EQ(t.log.Count(ELogType::Exception), 1u);
    EXPECT_TRUE(t.log.Contains("broken shot"));
}

// Late and Fixed count their steps through a pointer, so the test reads the totals from its own
// local variables.
struct Late : ILateUpdatable {
    int* count;
    explicit Late(int* c) : count(c) {}
    void DoLateUpdate() override { ++*count; }
};
struct Fixed : IFixedUpdatable {
    int* count;
    explicit Fixed(int* c) : count(c) {}
    void DoFixedUpdate() override { ++*count; }
};

TEST(UpdateQueue, ComponentStepsItsListsInTheFrame) {
    // The elements outlive the context: its end clears the lists.
    Ring r({});
    Element& a = r["A"];
    int late = 0, fixed = 0;
    Late l(&late);
    Fixed f(&fixed);
    RcTest::TestContext t;
    Oradun::Engine::CurrentContextScope scope(t.ctx);
    Scene& scene = Scene::Current();
    scene.CreateObject("UpdateQueue").AddComponent<UpdateQueue>();
    ASSERT_NE(UpdateQueue::Instance(), nullptr);
    UpdateQueue::AddToUpdateQueue(&a);
    UpdateQueue::AddToLateUpdateQueue(&l);
    UpdateQueue::AddToFixedUpdateQueue(&f);
    EXPECT_TRUE(UpdateQueue::IsUpdating(&a));
    // With frames of 0.02 s each of the three lists is stepped once per frame, the fixed one
    // included.
    t.ctx.Loop().RunFrames(3, 0.02f);
    EXPECT_EQ(r.steps.size(), 3u);
    EXPECT_EQ(late, 3);
    EXPECT_EQ(fixed, 3);
    UpdateQueue::RemoveFromUpdateQueue(&a);
    EXPECT_FALSE(UpdateQueue::IsUpdating(&a));
    // It survives a scene load.
    scene.AddScene("Start", nullptr);
    scene.LoadScene("Start");
    t.ctx.Loop().Step(0.02f);
    EXPECT_NE(UpdateQueue::Instance(), nullptr);
    // The late element was never removed, so its fourth step shows that the lists kept their
    // content through the scene load, not just that the component still exists.
    EXPECT_EQ(late, 4);
}

TEST(UpdateQueue, SecondQueueDestroysItsObjectAndDestroyUnlinksAll) {
    Ring r({});
    RcTest::TestContext t;
    Oradun::Engine::CurrentContextScope scope(t.ctx);
    Scene& scene = Scene::Current();
    auto& first = scene.CreateObject("UpdateQueue").AddComponent<UpdateQueue>();
    // The first queue is already the instance, so attaching another destroys the new one's object
    // and leaves the instance unchanged.
    auto& second = scene.CreateObject("UpdateQueue copy").AddComponent<UpdateQueue>();
    EXPECT_TRUE(second.Object().Destroyed());
    EXPECT_EQ(UpdateQueue::Instance(), &first);
    for (const char* n : {"A", "B", "C"}) UpdateQueue::AddToUpdateQueue(&r[n]);
    scene.Destroy(first.Object());
    EXPECT_EQ(UpdateQueue::Instance(), nullptr);
    for (const char* n : {"A", "B", "C"}) {
        EXPECT_FALSE(UpdateQueue::IsUpdating(&r[n]));
        // A null link, besides IsUpdating being false, shows that the element itself was reset and
        // keeps no pointer into the old ring.
        EXPECT_EQ(r[n].next, nullptr);
    }
    // Without a queue the static operations log and do nothing.
    UpdateQueue::AddToUpdateQueue(&r["A"]);
    EXPECT_FALSE(UpdateQueue::IsUpdating(&r["A"]));
    EXPECT_TRUE(t.log.Contains("AddToUpdateQueue: no UpdateQueue exists"));
}

// A queue built without AddComponent never becomes the instance, and its destructor has to cope
// with having no scene object.
TEST(UpdateQueue, NeverAttachedQueueDiesQuietly) {
    RcTest::TestContext t;
    Oradun::Engine::CurrentContextScope scope(t.ctx);
    { UpdateQueue loose; }
    EXPECT_EQ(UpdateQueue::Instance(), nullptr);
}

TEST(UpdateQueue, RequireMakesOneQueueAndReleaseKeepsIt) {
    RcTest::TestContext t;
    Oradun::Engine::CurrentContextScope scope(t.ctx);
    UpdateQueue::Require();
    UpdateQueue::Require();
    EXPECT_EQ(UpdateQueue::RequireCount(), 2);
    ASSERT_NE(UpdateQueue::Instance(), nullptr);
    EXPECT_EQ(UpdateQueue::Instance()->Object().Name(), "UpdateQueue");
    // Two Require calls share one scene object; the second raises the count and creates nothing.
    EXPECT_EQ(Scene::Current().LiveObjectCount(), 1u);
    UpdateQueue::Release();
    UpdateQueue::Release();
    // The count falling to zero does not destroy the queue.
    EXPECT_EQ(UpdateQueue::RequireCount(), 0);
    EXPECT_NE(UpdateQueue::Instance(), nullptr);
}

TEST(UpdateQueue, EachClientHasItsOwnQueue) {
    RcTest::TestContext a, b;
    {
        // This scope closes before the one for b opens. Context a still holds its queue then, so
        // the null instance and zero count seen in b show that both are kept per context.
        Oradun::Engine::CurrentContextScope scope(a.ctx);
        UpdateQueue::Require();
    }
    Oradun::Engine::CurrentContextScope scope(b.ctx);
    EXPECT_EQ(UpdateQueue::Instance(), nullptr);
    EXPECT_EQ(UpdateQueue::RequireCount(), 0);
}

}  // namespace
