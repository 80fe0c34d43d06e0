// Injected input reaching pointer handlers: hover, press, drag threshold,
// deltas, release, and the order of handlers on top of each other.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/EventSystem.h"

using namespace Oradun::Engine;

namespace {

// Turns each handler call into one line of text, such as "stick down id=4 d=0,0". All recorders of
// a test write to one log, so the order of calls across handlers shows too. The log is not owned
// and must outlive the recorder.
struct Recorder : PointerHandler {
    std::string name;
    std::vector<std::string>* log;
    Recorder(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void Put(const char* what, const PointerEventData& e) {
        // The casts cut deltas toward zero, so a move of 0.5 px is written as 0.
        log->push_back(name + " " + what + " id=" + std::to_string(e.pointerId) +
                       " d=" + std::to_string(int(e.delta.x)) + "," + std::to_string(int(e.delta.y)));
    }
    void OnPointerDown(const PointerEventData& e) override { Put("down", e); }
    void OnPointerUp(const PointerEventData& e) override { Put("up", e); }
    void OnPointerEnter(const PointerEventData& e) override { Put("enter", e); }
    void OnPointerExit(const PointerEventData& e) override { Put("exit", e); }
    void OnBeginDrag(const PointerEventData& e) override { Put("begin", e); }
    void OnDrag(const PointerEventData& e) override { Put("drag", e); }
    void OnEndDrag(const PointerEventData& e) override { Put("end", e); }
};

// Two overlapping handlers on a fresh input and event system. The fixture's shared pointers own
// the handlers, and a test can drop one to see what happens when a target goes away.
class EventSystemTest : public ::testing::Test {
protected:
    Input in;
    EventSystem es;
    std::vector<std::string> log;
    std::shared_ptr<Recorder> stick = std::make_shared<Recorder>("stick", &log);
    std::shared_ptr<Recorder> button = std::make_shared<Recorder>("button", &log);
    void SetUp() override {
        // Without a mouse, the touch tests get no entries from the mouse pointer.
        in.SetMousePresent(false);
        es.AddTarget(stick, {0, 0, 400, 400});
        // The button covers 300 to 400 on both axes. The last argument places it above the stick,
        // which was added without one.
        es.AddTarget(button, {300, 300, 100, 100}, 1);  // over the stick's corner
    }
    // Input injected before this call becomes visible in Update, so Update has to run before
    // Process reads it.
    void Frame() {
        in.Update(0.016f);
        es.Process(in);
    }
    // Empties the log as it returns it, so each check sees only what came since the last one.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
};

TEST_F(EventSystemTest, DragBeginsAtTheThresholdWithPerFrameDeltas) {
    es.pixelDragThreshold = 10;
    in.InjectTouchBegin(4, {100, 100});
    Frame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"stick enter id=4 d=0,0", "stick down id=4 d=0,0"}));
    in.InjectTouchMove(4, {106, 100});  // 6 px from the press: below the threshold
    Frame();
    EXPECT_TRUE(Take().empty());
    // The distance counts from the press: 6 across and 8 down make sqrt(36 + 64) = 10, which
    // reaches the threshold. The reported delta is only the step from the last frame, 0,8.
    in.InjectTouchMove(4, {106, 108});  // 10 px: the drag begins and this frame's move is a drag step
    Frame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"stick begin id=4 d=0,8", "stick drag id=4 d=0,8"}));
    Frame();  // no movement: no drag step
    EXPECT_TRUE(Take().empty());
    in.InjectTouchMove(4, {90, 100});
    Frame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"stick drag id=4 d=-16,-8"}));
    in.InjectTouchEnd(4);
    Frame();
    // The order is fixed: up, then the end of the drag, then exit, since a lifted finger no longer
    // hovers over anything.
    EXPECT_EQ(Take(), (std::vector<std::string>{"stick up id=4 d=0,0", "stick end id=4 d=0,0",
                                                "stick exit id=4 d=0,0"}));
}

TEST_F(EventSystemTest, ThresholdTable) {
    struct Case {
        int threshold;
        float move;
        // Reaching the threshold is enough, so 10.0 drags at 10 and 9.9 does not. With a threshold
        // of zero or below, the small moves here already drag.
        bool drags;
    } cases[] = {{10, 9.9f, false}, {10, 10.0f, true}, {0, 0.5f, true}, {30, 29.0f, false}, {-5, 1.0f, true}};
    int finger = 20;
    for (const auto& c : cases) {
        es.pixelDragThreshold = c.threshold;
        in.InjectTouchBegin(finger, {50, 50});
        Frame();
        in.InjectTouchMove(finger, {50 + c.move, 50});
        Frame();
        bool began = false;
        for (const auto& l : Take()) began |= l.find("begin") != std::string::npos;
        EXPECT_EQ(began, c.drags) << "threshold " << c.threshold << " move " << c.move;
        in.InjectTouchEnd(finger++);
        Frame();
        // Throws away the release entries, so that the next case searches only its own.
        Take();
    }
}

TEST_F(EventSystemTest, TopmostHandlerTakesThePressAndKeepsTheDrag) {
    es.pixelDragThreshold = 5;
    in.InjectTouchBegin(1, {350, 350});  // the button is on top of the stick
    Frame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"button enter id=1 d=0,0", "button down id=1 d=0,0"}));
    // Hover follows the finger to the stick, while the drag stays with the button that took the
    // press. The move of 150 px passes the threshold at once, so begin and drag come in the same
    // frame.
    in.InjectTouchMove(1, {200, 350});  // leaves the button while held
    Frame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"button exit id=1 d=-150,0", "stick enter id=1 d=-150,0",
                                                "button begin id=1 d=-150,0", "button drag id=1 d=-150,0"}));
    in.InjectTouchEnd(1);
    Frame();
    // The release goes to the button although the finger is over the stick, which gets nothing but
    // the exit.
    EXPECT_EQ(Take(), (std::vector<std::string>{"button up id=1 d=0,0", "button end id=1 d=0,0",
                                                "stick exit id=1 d=0,0"}));
}

TEST_F(EventSystemTest, TwoFingersAreSeparatePointers) {
    in.InjectTouchBegin(0, {10, 10});
    in.InjectTouchBegin(1, {350, 350});
    Frame();
    Take();
    in.InjectTouchEnd(0);
    in.InjectTouchMove(1, {351, 350});
    Frame();
    // Lifting finger 0 must not release finger 1. Finger 1's move of 1 px leaves no entry, as it
    // stays on the button and starts no drag.
    EXPECT_EQ(Take(), (std::vector<std::string>{"stick up id=0 d=0,0", "stick exit id=0 d=0,0"}));
}

TEST_F(EventSystemTest, MousePointerHoversPressesAndDrags) {
    in.SetMousePresent(true);
    es.pixelDragThreshold = 3;
    in.InjectMouseMove({500, 500});  // over nothing
    Frame();
    in.InjectMouseMove({50, 50});
    Frame();
    // The mouse is pointer -1. The frame at (500, 500) logged nothing, or its entries would show
    // here.
    EXPECT_EQ(Take(), (std::vector<std::string>{"stick enter id=-1 d=-450,-450"}));
    in.InjectMouseButton(0, true);
    Frame();
    in.InjectMouseMove({54, 50});
    Frame();
    in.InjectMouseButton(0, false);
    Frame();
    // No exit follows the release: unlike a lifted finger, the mouse stays over the stick.
    EXPECT_EQ(Take(), (std::vector<std::string>{"stick down id=-1 d=0,0", "stick begin id=-1 d=4,0",
                                                "stick drag id=-1 d=4,0", "stick up id=-1 d=0,0",
                                                "stick end id=-1 d=0,0"}));
}

TEST_F(EventSystemTest, GoneOrRemovedHandlersAreSkippedAndThrowsReported) {
    struct Thrower : PointerHandler {
        void OnPointerDown(const PointerEventData&) override { throw std::runtime_error("bad handler"); }
    };
    auto thrower = std::make_shared<Thrower>();
    std::vector<std::string> errors;
    es.SetErrorSink([&](const std::string& m) { errors.push_back(m); });
    // Order 5 puts the thrower above the stick at (10, 10), so it is the one that gets the press.
    auto id = es.AddTarget(thrower, {0, 0, 50, 50}, 5);
    in.InjectTouchBegin(2, {10, 10});
    Frame();
    // The exception must not leave Process; its text reaches the sink once.
    EXPECT_EQ(errors, std::vector<std::string>{"bad handler"});
    in.InjectTouchEnd(2);
    Frame();
    es.RemoveTarget(id);
    // Registration alone must not keep a handler alive. The press at (350, 350) then falls through
    // to the stick below.
    button.reset();  // the button's owner let it go
    in.InjectTouchBegin(3, {350, 350});
    Frame();
    EXPECT_EQ(Take().back(), "stick down id=3 d=0,0");
}

}  // namespace
