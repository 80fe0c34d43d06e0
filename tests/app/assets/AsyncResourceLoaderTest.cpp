/*
 * Checks the loader that turns weapon and vehicle ids into views placed in the scene. A request
 * returns a handle at once, the view arrives in a later frame, and the tests step the loop by hand
 * to look at the moments between. Delay holds a chosen asset back for some frames, which lets a
 * test unload, replace or compare handles while a load is still under way. A vehicle waits for the
 * weapon views in its slots before its own handle becomes valid. The last test ends with loads
 * unfinished, to cover teardown.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/assets/AsyncResourceLoader.h"
#include "app/assets/Factory.h"
#include "tests/app/assets/PoolFixture.h"
#include "tests/support/assets/LoadedViews.h"

using namespace Oradun::Engine;
using namespace ResourceManagment;
using namespace ResourceManagment::ResourceImpl;

namespace {

struct LoaderTest : ::testing::Test {
    LoaderTest() {
        // Set before the Factory is requested, which takes its catalogue from this folder.
        w.store.SetContentRoot(RC_CONTENT_DIR);
        w.t.ctx.Module<Battle::Factory>();
    }
    AsyncResourceLoader& loader() { return w.t.ctx.Module<AsyncResourceLoader>(); }
    void Frame() { w.t.ctx.Loop().Step(0.02f); }
    void Delay(std::string name, int frames) { w.Delay(std::move(name), frames); }
    // A right-hand slot of its own.
    RcTest::WeaponSlot& Slot() {
        // A new holder for each call keeps two slots from sharing one object.
        SceneObject& holder = w.scene.CreateObject("slotHolder");
        auto& slot = holder.AddComponent<RcTest::WeaponSlot>();
        slot.m_isRight = true;
        return slot;
    }
    RcTest::PoolWorld w;
    SceneObject& parent = w.scene.CreateObject("hangar");
};

TEST_F(LoaderTest, AwaitCallBeforeAndAfterCompletion) {
    std::string order;
    auto h =
        loader().InstanceWeaponView([&](ResourceHandle<IWeaponView>&) { order += "created,"; }, 0, Slot());
    // Registered before the view exists, so it waits and runs after the creation callback; the
    // later AwaitCall, on a finished handle, runs at once.
    h->AwaitCall([&](IWeaponView* v) { order += v ? "await-before," : "null,"; });
    EXPECT_FALSE(h->IsValid);
    EXPECT_EQ(h->WeaponView(), nullptr);
    Frame();
    EXPECT_TRUE(h->IsValid);
    ASSERT_NE(h->WeaponView(), nullptr);
    auto* view = RcTest::As<RcTest::WeaponView>(h->WeaponView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->m_initialised);
    EXPECT_TRUE(view->m_isRight);
    h->AwaitCall([&](IWeaponView* v) { order += v ? "await-after," : "null,"; });
    EXPECT_EQ(order, "created,await-before,await-after,");
    EXPECT_TRUE(w.t.log.Contains("WeaponViewPostLoadProcessor: start:0"));
    EXPECT_TRUE(w.t.log.Contains("WeaponViewPostLoadProcessor: success: 0"));
    EXPECT_EQ(loader().LoadingCount(), 0u);
}

TEST_F(LoaderTest, TwoRequestsOfOneWeaponGiveTwoViews) {
    RcTest::WeaponSlot& slot = Slot();
    auto a = loader().InstanceWeaponView(nullptr, 1, slot);
    auto b = loader().InstanceWeaponView(nullptr, 1, slot);
    Frame();
    ASSERT_TRUE(a->WeaponView() && b->WeaponView());
    EXPECT_NE(a->WeaponView(), b->WeaponView());
}

TEST_F(LoaderTest, ARobotWithTwoShownFilledSlotsCompletesOneFrameAfterBothViews) {
    // Holding the rifle back spreads the arrivals, so the robot has to wait for the slower view.
    Delay("Weapons/RifleView", 2);
    // Pairs of slot number and weapon id: slot 3 is filled but hidden and gets no view, slot 4 is
    // empty and unknown to the vehicle, which is logged.
    VehicleLoadout loadout{0, {{1, 0}, {2, 1}, {3, 0}, {4, std::nullopt}}};
    int robotFrame = -1, frame = 0;
    auto robot = loader().InstanceVehicle([&](ResourceHandle<ITankView>&) { robotFrame = frame; }, loadout,
                                          &parent.GetTransform(), true);
    std::shared_ptr<ResourceWeaponView> left, right;
    int viewsFrame = -1;
    for (frame = 1; frame <= 8 && robotFrame < 0; ++frame) {
        Frame();
        // Leaves before the sampling below, so viewsFrame can only be set in a frame where the
        // robot is not yet valid.
        if (robot->IsValid) break;
        RcTest::TankView* view = nullptr;
        if (SceneObject* scout = w.scene.FindByName("Scout")) view = scout->GetComponent<RcTest::TankView>();
        if (view && !left) {
            left = view->GetWeaponSlot(1)->Attached();
            right = view->GetWeaponSlot(2)->Attached();
            EXPECT_EQ(view->GetWeaponSlot(3)->Attached(), nullptr);  // hidden slot
        }
        if (left && right && left->IsValid && right->IsValid && viewsFrame < 0) viewsFrame = frame;
    }
    ASSERT_GE(viewsFrame, 0);
    EXPECT_EQ(robotFrame, viewsFrame + 1);
    auto* tank = RcTest::As<RcTest::TankView>(robot->TankView());
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->VehicleId, 0);
    EXPECT_EQ(&tank->Object().GetTransform().Parent()->Object(), &parent);
    EXPECT_TRUE(w.t.log.Contains("slot not found: 4"));
    EXPECT_TRUE(w.t.log.Contains("VehiclePostLoadProcessor: success:0"));
}

TEST_F(LoaderTest, UnloadBeforeArrivalCallsNothingAndLeavesNoInstance) {
    Delay("Weapons/PistolView", 2);
    bool called = false;
    auto h = loader().InstanceWeaponView([&](ResourceHandle<IWeaponView>&) { called = true; }, 0, Slot());
    // Both the creation callback and a later listener are watched, as unloading has to silence the
    // two.
    h->onLoad.Add([&](IWeaponView*) { called = true; });
    Frame();
    h->Unload();
    // Longer than the delay of 2, so a late arrival would have shown itself by now.
    w.t.ctx.Loop().RunFrames(5, 0.02f);
    EXPECT_FALSE(called);
    EXPECT_FALSE(h->IsValid);
    EXPECT_TRUE(h->IsUnloaded);
    EXPECT_EQ(w.scene.FindByName("PistolView"), nullptr);
    EXPECT_EQ(loader().LoadingCount(), 0u);
    EXPECT_EQ(w.store.PendingCount(), 0u);
}

TEST_F(LoaderTest, AThrowingCreationCallbackIsLoggedAndItsListenersAreNotCalled) {
    RcTest::WeaponSlot& slot = Slot();
    auto h = loader().InstanceWeaponView(
        [](ResourceHandle<IWeaponView>&) { throw std::runtime_error("creation broke"); }, 0, slot);
    bool heard = false;
    h->onLoad.Add([&](IWeaponView*) { heard = true; });
    // A tree waiting for it is not told either.
    auto waiting = loader().InstanceWeaponView(nullptr, 1, slot);
    // Makes the second handle depend on the broken one; it stays invalid after three frames, since
    // the first never reports completion.
    waiting->WaitResource(h);
    w.t.ctx.Loop().RunFrames(3, 0.02f);
    EXPECT_FALSE(heard);
    EXPECT_TRUE(w.t.log.Contains("creation broke | Message:creation broke"));
    EXPECT_FALSE(waiting->IsValid);
}

TEST_F(LoaderTest, ARobotWhoseViewTreeIsReplacedWhileLoadingStillCompletes) {
    Delay("Weapons/PistolView", 3);
    VehicleLoadout loadout{0, {{1, 0}}};
    auto robot = loader().InstanceVehicle(nullptr, loadout, &parent.GetTransform(), true);
    w.t.ctx.Loop().RunFrames(1, 0.02f);
    SceneObject* scout = w.scene.FindByName("Scout");
    ASSERT_NE(scout, nullptr);
    RcTest::WeaponSlot* slot = scout->GetComponent<RcTest::TankView>()->GetWeaponSlot(1);
    auto first = slot->Attached();
    ASSERT_NE(first, nullptr);
    auto second = slot->Attach(1);  // replaces the loading pistol view
    // The robot was waiting for this handle, which now will never arrive, and must still finish
    // with what the slot holds.
    EXPECT_TRUE(first->IsUnloaded);
    w.t.ctx.Loop().RunFrames(6, 0.02f);
    EXPECT_TRUE(robot->IsValid);
    EXPECT_TRUE(second->IsValid);
    EXPECT_EQ(w.scene.FindByName("PistolView"), nullptr);
}

}  // namespace

namespace {

TEST(LoaderTeardown, ViewsInTheSceneOutliveTheStoreSafely) {
    // The context destroys the loader and store before the scene, whose
    // slots still hold their weapon-view handles.
    RcTest::TestContext t;
    t.ctx.Module<Oradun::Engine::AssetStore>().SetContentRoot(RC_CONTENT_DIR);
    t.ctx.Module<Battle::Factory>();
    RcTest::RegisterLoadedViews(t.ctx.Module<Oradun::Engine::Scene>().Types());
    auto& loader = t.ctx.Module<ResourceManagment::AsyncResourceLoader>();
    ResourceManagment::VehicleLoadout loadout{0, {{1, 0}, {2, 1}}};
    // The robot handle is declared after t and therefore released first; then the context goes
    // with loads unfinished. Nothing is asserted about the teardown itself: the test passes if it
    // runs through.
    auto robot = loader.InstanceVehicle(nullptr, loadout, nullptr, true);
    t.ctx.Loop().RunFrames(1, 0.02f);
    EXPECT_FALSE(robot->IsValid);  // views still loading at teardown
}

}  // namespace
