/*
 * Checks how Event keeps, runs and drops its listeners. A listener lives as long as the
 * Subscription from AddListener, or as long as a tracked owner, and Invoke runs those still live.
 * The cases let listeners throw, remove one another, outlive the event and destroy it during a
 * raise.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

TEST(Event, AThrowingListenerIsLoggedAndTheOthersRun) {
    RcTest::TestContext t;
    // Makes t.ctx current, so the fault caught inside Invoke is logged where t.log can see it.
    CurrentContextScope scope(t.ctx);
    Event<int> e;
    std::string out;
    auto a = e.AddListener([&](int v) { out += "a" + std::to_string(v); });
    auto b = e.AddListener([&](int) { throw std::runtime_error("listener broke"); });
    auto c = e.AddListener([&](int v) { out += "c" + std::to_string(v); });
    e.Invoke(7);
    EXPECT_EQ(out, "a7c7");
    ASSERT_EQ(t.log.Lines().size(), 1u);
    EXPECT_EQ(t.log.Lines()[0].message, "listener broke");
}

TEST(Event, ListenersEndWithTheirSubscription) {
    Event<> e;
    int n = 0;
    {
        auto s = e.AddListener([&] { ++n; });
        e.Invoke();
        EXPECT_EQ(e.ListenerCount(), 1u);
    }
    e.Invoke();
    EXPECT_EQ(n, 1);
    EXPECT_EQ(e.ListenerCount(), 0u);
    auto moved = e.AddListener([&] { ++n; });
    Subscription holder = std::move(moved);
    // The move leaves the source empty, so ending holder is enough to end the listener.
    EXPECT_FALSE(moved.Active());
    e.Invoke();
    e.RemoveListener(holder);
    e.Invoke();
    EXPECT_EQ(n, 2);
}

TEST(Event, TrackedListenersEndWhenTheSubscriberDies) {
    RcTest::TestContext t;
    Event<> e;
    int n = 0;
    auto subscriber = std::make_shared<int>(0);
    // The returned value is dropped on purpose: subscriber's lifetime holds this listener. The
    // first raise gives 1 + 10 = 11, the second adds nothing.
    e.AddListener(subscriber, [&] { ++n; });
    auto owner = std::make_unique<OwnerToken>(t.ctx);
    e.AddListener(owner->Lifetime(), [&] { n += 10; });
    e.Invoke();
    subscriber.reset();
    owner.reset();
    e.Invoke();
    EXPECT_EQ(n, 11);
    EXPECT_EQ(e.ListenerCount(), 0u);
}

// A listener may remove itself or another during a raise; one added during a
// raise first runs in the next.
TEST(Event, ChangesDuringARaise) {
    Event<> e;
    std::string out;
    Subscription self, victim, added;
    self = e.AddListener([&] {
        out += "S";
        self.Reset();
    });
    auto adder = e.AddListener([&] {
        out += "A";
        victim.Reset();
        // The Active check stops a second add in the second raise. Order -5 puts N ahead of the
        // default order.
        if (!added.Active()) added = e.AddListenerOrdered(-5, [&] { out += "N"; });
    });
    victim = e.AddListener([&] { out += "V"; });
    e.Invoke();
    EXPECT_EQ(out, "SA");
    e.Invoke();
    EXPECT_EQ(out, "SANA");  // the new one sorted to the front by its order
}

TEST(Event, SubscriptionOutlivingTheEventIsHarmless) {
    Subscription s;
    {
        Event<int> e;
        s = e.AddListener([](int) {});
    }
    EXPECT_FALSE(s.Active());
    s.Reset();
}

TEST(Event, AListenerMayDestroyTheEvent) {
    auto e = std::make_unique<Event<>>();
    int n = 0;
    auto a = e->AddListener([&] {
        ++n;
        e.reset();
    });
    auto b = e->AddListener([&] { ++n; });
    // Taken before the raise because the first listener empties e; raw dangles once Invoke
    // returns.
    Event<>* raw = e.get();
    raw->Invoke();
    // No crash; destroying the event removed the listeners not yet called.
    EXPECT_EQ(n, 1);
}

TEST(Event, WithoutAContextAFaultGoesToStderr) {
    Event<> e;
    int n = 0;
    // An int is not a std::exception, so catching that type alone would let it escape Invoke.
    auto a = e.AddListener([] { throw 42; });
    auto b = e.AddListener([&] { ++n; });
    e.Invoke();
    EXPECT_EQ(n, 1);
}

}  // namespace
