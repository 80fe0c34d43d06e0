// Property<T>: when listeners are told, in what order, and what SetValue accepts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/world/Property.h"

using namespace MMO::Common;
using namespace MMO::Common::World;

namespace {

using Calls = std::vector<std::string>;

// Checks a named value that reports its changes to a list of listeners. A write is first compared
// with the stored value; if it differs, it is stored and then the listeners are called one after
// another with the name and the new value. The untyped SetValue adds a check of the value's kind
// before that. The tests record calls in local variables that the listeners capture by reference,
// so both the number and the order of calls can be compared. Building a property calls nobody and
// leaves its list empty.
TEST(PropertyTest, ConstructionTellsNobody) {
    Property<int32_t> p("hp", 5);
    EXPECT_EQ(p.Name(), "hp");
    EXPECT_EQ(p.Value(), 5);
    EXPECT_EQ(p.ListenerCount(), 0u);
}

// Each write is compared with the current value only, so going back to 5 after 7 is a change and
// is reported.
TEST(PropertyTest, EqualWritesAreSilent) {
    Property<int32_t> p("hp", 5);
    Calls calls;
    p.AddListener(
        [&](const std::string& n, const int32_t& v) { calls.push_back(n + "=" + std::to_string(v)); });
    p.Value(5);
    p.Value(7);
    p.Value(7);
    p.Value(5);
    EXPECT_EQ(calls, (Calls{"hp=7", "hp=5"}));
}

TEST(PropertyTest, ListenersInOrderAfterTheStore) {
    Property<int32_t> p("hp", 0);
    Calls calls;
    // The part before the slash is the argument and the part after it is read back from the
    // property during the call, so the two agree only if the store came first.
    p.AddListener([&](const std::string&, const int32_t& v) {
        calls.push_back("a" + std::to_string(v) + "/" + std::to_string(p.Value()));
    });
    p.AddListener([&](const std::string&, const int32_t& v) { calls.push_back("b" + std::to_string(v)); });
    p.Value(3);
    EXPECT_EQ(calls, (Calls{"a3/3", "b3"}));  // the value is stored before anyone hears
}

TEST(PropertyTest, InitCall) {
    Property<int32_t> p("hp", 5);
    Calls calls;
    p.AddListener([&](const std::string&, const int32_t& v) { calls.push_back("old" + std::to_string(v)); });
    // Passing true calls the new listener at once with the current value. Listeners added earlier
    // hear nothing, because the value did not change.
    p.AddListener([&](const std::string& n, const int32_t& v) { calls.push_back(n + std::to_string(v)); },
                  true);
    EXPECT_EQ(calls, (Calls{"hp5"}));  // only the new listener, once
    p.AddListener([&](const std::string&, const int32_t&) { calls.push_back("silent"); }, false);
    EXPECT_EQ(calls.size(), 1u);
}

TEST(PropertyTest, RemoveTakesTheLastOccurrence) {
    Property<int32_t> p("hp", 0);
    Calls calls;
    // AddListener returns a handle, and removal goes by that handle. The same handle can be added
    // again and is then called once for each entry.
    auto a = p.AddListener(
        [&](const std::string&, const int32_t& v) { calls.push_back("a" + std::to_string(v)); });
    auto b = p.AddListener(
        [&](const std::string&, const int32_t& v) { calls.push_back("b" + std::to_string(v)); });
    p.AddListener(a);  // a, b, a
    p.Value(1);
    EXPECT_EQ(calls, (Calls{"a1", "b1", "a1"}));
    calls.clear();
    // Order tells which entry went: removing the last leaves a, b, while removing the first would
    // leave b, a.
    p.RemoveListener(a);  // a, b
    p.Value(2);
    EXPECT_EQ(calls, (Calls{"a2", "b2"}));
    calls.clear();
    p.RemoveListener(b);
    p.RemoveListener(b);  // not there any more: nothing happens
    p.Value(3);
    EXPECT_EQ(calls, (Calls{"a3"}));
    p.RemoveListener(a);
    EXPECT_EQ(p.ListenerCount(), 0u);
}

// The exception leaves through the write, the listeners after the thrower are skipped, and the new
// value stays stored. Writing 9 again would therefore count as equal and would not reach the
// skipped listener.
TEST(PropertyTest, ThrowingListenerStopsTheRest) {
    Property<int32_t> p("hp", 0);
    Calls calls;
    p.AddListener([&](const std::string&, const int32_t&) { throw std::runtime_error("boom"); });
    p.AddListener([&](const std::string&, const int32_t&) { calls.push_back("second"); });
    EXPECT_THROW(p.Value(9), std::runtime_error);
    EXPECT_EQ(p.Value(), 9);
    EXPECT_TRUE(calls.empty());
}

TEST(PropertyTest, ListenersChangingTheListDuringACall) {
    Property<int32_t> p("hp", 0);
    Calls calls;
    // Declared before the lambda so that it can be captured by reference; it is filled by the time
    // the first change calls the listener.
    Property<int32_t>::ListenerHandle self;
    self = p.AddListener([&](const std::string&, const int32_t&) {
        calls.push_back("once");
        // The listener goes on using its captures after removing itself, so the property must keep
        // it alive until the call returns.
        p.RemoveListener(self);
        p.AddListener([&](const std::string&, const int32_t&) { calls.push_back("late"); });
    });
    p.Value(1);
    EXPECT_EQ(calls, (Calls{"once"}));  // the added listener hears from the next change on
    p.Value(2);
    EXPECT_EQ(calls, (Calls{"once", "late"}));
}

TEST(PropertyTest, SetValueKinds) {
    Property<int32_t> i("i", 1);
    i.SetValue(int32_t(4));
    EXPECT_EQ(i.Value(), 4);
    // The kind must match exactly. Even a number equal to 4 is refused in another type, and a
    // refused write leaves the old value in place.
    for (const PropertyValue& bad :
         {PropertyValue(4.0f), PropertyValue(int64_t(4)), PropertyValue(uint8_t(4)),
          PropertyValue(std::string("4")), PropertyValue()}) {
        EXPECT_THROW(i.SetValue(bad), InvalidPropertyCastError);
        EXPECT_EQ(i.Value(), 4);
    }

    Property<Vec3> v("pos", Vec3::ZERO);
    v.SetValue(Vec3(1, 2, 3));
    EXPECT_EQ(v.Value(), Vec3(1, 2, 3));

    // An optional kind takes the absent value; absent equals absent, and
    // differs from every present value.
    Property<std::optional<std::string>> s("name", std::nullopt);
    int calls = 0;
    s.AddListener([&](const std::string&, const std::optional<std::string>&) { ++calls; });
    s.SetValue(PropertyValue());
    EXPECT_EQ(calls, 0);
    s.SetValue(std::string(""));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.Value(), std::optional<std::string>(""));
    // Going from present to absent is a change just like the way back, so the three writes make
    // two calls.
    s.SetValue(PropertyValue());
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(s.Value().has_value());
    EXPECT_THROW(s.SetValue(int32_t(1)), InvalidPropertyCastError);

    // The same object reached through its untyped interface: the write lands in the typed
    // property.
    IProperty& untyped = i;
    untyped.SetValue(int32_t(8));
    EXPECT_EQ(i.Value(), 8);
}

}  // namespace
