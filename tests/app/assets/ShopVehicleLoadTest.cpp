// Shop robots: the offer's robot with its shop weapons, assembled once every
// part has arrived; offers the database does not name load nothing.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/assets/AsyncResourceLoader.h"
#include "app/assets/Factory.h"
#include "database/StaticDb.h"
#include "engine/animation/AnimatorComponent.h"
#include "tests/app/assets/PoolFixture.h"
#include "tests/app/assets/TableSwap.h"
#include "tests/support/assets/LoadedViews.h"

using namespace Oradun::Engine;
using namespace ResourceManagment;
using namespace ResourceManagment::ResourceImpl;
namespace SD = MMO::DbProxy::StaticData;

namespace {

// An empty optional becomes a null reference, which is how the rows below leave a column without a
// value.
Zoz2Od::VariantRef<int32_t> Int(std::optional<int32_t> v) {
    return v ? Zoz2Od::MakeInt(*v) : nullptr;
}

// A robot rig whose graph has the weapon-type parameter and two layers.
class RigAnimator : public AnimatorComponent {
public:
    // Two layers are needed because the unarmed pose is checked by their weights: 1 for the first
    // layer and 0 for the second. The state is added to its layer before the layer is copied into
    // the graph, and the graph is complete before SetController receives it.
    RigAnimator() {
        auto graph = std::make_shared<AnimatorController>();
        graph->parameters.push_back({"WeaponType_int", Animator::StringToHash("WeaponType_int"),
                                     AnimatorControllerParameterType::Int, 0, 3});
        for (const char* name : {"Base", "Arms"}) {
            AnimatorControllerLayer layer;
            layer.name = name;
            AnimatorState idle;
            idle.name = "Idle";
            idle.nameHash = Animator::StringToHash("Idle");
            layer.states.push_back(idle);
            graph->layers.push_back(layer);
        }
        SetController(graph);
    }
};

// The live offer and slot tables replaced by the test's rows for its run.
struct ShopLoadTest : ::testing::Test {
    // RigAnimator has to be registered before the template is added, since the template's JSON is
    // parsed against the scene's type registry. The table rows are built first and swapped in
    // last, so the live tables are replaced by complete ones.
    ShopLoadTest() {
        w.store.SetContentRoot(RC_CONTENT_DIR);
        w.scene.Types().Register<RigAnimator>("RigAnimator");
        w.Template(
            R"({"name": "Robots/RiggedTest", "components": [{"type": "TankView"}, {"type": "RigAnimator"}]})");
        auto& factory = w.t.ctx.Module<Battle::Factory>();
        factory.m_vehicles.push_back({"Robots/RiggedTest"});  // vehicle id 2

        auto offers = std::make_shared<SD::TableMap<SD::vehicle_shop_item>>();
        // id, vehicle_id, vehicle_slots_id
        const struct {
            int id;
            // Offers 7 and 8 are loadable, and 11 names the rig added above. Offer 9 names vehicle
            // 5, which the catalogue lacks, and offer 10 has no vehicle at all. Slot set 60 has no
            // rows below, so offers 8 and 11 come without shop weapons.
            std::optional<int> vehicle, slots;
        } offerRows[] = {{7, 0, 50}, {8, 1, 60}, {9, 5, 50}, {10, std::nullopt, 50}, {11, 2, 60}};
        for (const auto& r : offerRows) {
            auto row = std::make_shared<SD::vehicle_shop_item>();
            row->id = Int(r.id);
            row->vehicle_id = Int(r.vehicle);
            row->vehicle_slots_id = Int(r.slots);
            offers->Add(r.id, row);
        }
        auto slots = std::make_shared<SD::TableMap<SD::vehicle_slots>>();
        // id (the robot's slot id), vehicle_id (the offer's vehicle_slots_id), shop_weapon_id
        const struct {
            int id, vehicle;
            // Offer 7 uses set 50, so rows 1 to 5 are its own. Weapon 0 gives the pistol view and
            // weapon 1 the rifle view. Row 5 has no weapon, and row 1001 belongs to set 51, which
            // none of the offers uses.
            std::optional<int> weapon;
        } slotRows[] = {{1, 50, 0}, {2, 50, 1}, {3, 50, 0}, {4, 50, 1}, {5, 50, std::nullopt}, {1001, 51, 0}};
        for (const auto& r : slotRows) {
            auto row = std::make_shared<SD::vehicle_slots>();
            row->id = Int(r.id);
            row->vehicle_id = Int(r.vehicle);
            row->shop_weapon_id = Int(r.weapon);
            slots->Add(r.id, row);
        }
        auto& db = MMO::DbProxy::StaticDb::Instance();
        // The swaps are optionals because their rows exist only once the constructor body has
        // built them. Declared after w, they are destroyed before it, so the live tables are back
        // before the context goes away.
        m_offers.emplace(db.vehicle_shop_item, offers);
        m_slots.emplace(db.vehicle_slots, slots);
    }
    AsyncResourceLoader& loader() { return w.t.ctx.Module<AsyncResourceLoader>(); }
    void Frame() { w.t.ctx.Loop().Step(0.02f); }
    void Delay(std::string name, int frames) { w.Delay(std::move(name), frames); }
    // Returns null both for a slot the robot does not have and for a slot with no weapon view
    // under it, so callers can pass the result of GetWeaponSlot directly.
    static RcTest::WeaponView* ViewIn(RcTest::WeaponSlot* slot) {
        return slot ? slot->Object().GetComponentInChildren<RcTest::WeaponView>() : nullptr;
    }

    RcTest::PoolWorld w;
    SceneObject& parent = w.scene.CreateObject("shop");
    std::optional<RcTest::TableSwap<SD::Table<SD::vehicle_shop_item>>> m_offers;
    std::optional<RcTest::TableSwap<SD::Table<SD::vehicle_slots>>> m_slots;
};

TEST_F(ShopLoadTest, TheRobotCompletesAtTheLoaderStepAfterItsLastShopWeaponArrived) {
    // Holding the rifle view back for three polls separates its arrival from the pistol's, so a
    // robot that completed too early would show.
    Delay("Weapons/RifleView", 3);
    int created = 0;
    auto robot =
        loader().InstanceVehicle([&](ResourceHandle<ITankView>&) { ++created; }, 7, &parent.GetTransform());
    // -1 means not seen yet; each variable keeps the first frame in which its part was found. The
    // loop ends at completion or after 8 frames, so a load that never completes fails the checks
    // instead of hanging.
    int robotArrived = -1, pistolArrived = -1, rifleArrived = -1, completed = -1;
    for (int frame = 1; frame <= 8 && completed < 0; ++frame) {
        Frame();
        SceneObject* scout = w.scene.FindByName("Scout");
        RcTest::TankView* view = scout ? scout->GetComponent<RcTest::TankView>() : nullptr;
        if (view && robotArrived < 0) robotArrived = frame;
        if (view && pistolArrived < 0 && ViewIn(view->GetWeaponSlot(1))) pistolArrived = frame;
        if (view && rifleArrived < 0 && ViewIn(view->GetWeaponSlot(2))) rifleArrived = frame;
        // Read after the arrival checks, so a part that arrives in the same frame as the
        // completion is already recorded.
        if (robot->IsValid) completed = frame;
    }
    ASSERT_EQ(robotArrived, 1);
    ASSERT_GE(pistolArrived, robotArrived);
    // With the pistol in frame 2, for example, the rifle may not be there before frame 5.
    EXPECT_GE(rifleArrived, pistolArrived + 3);
    // The store's completions run first in the loader phase, so the loader's
    // next step is in the frame the last part arrives; never before it.
    EXPECT_EQ(completed, rifleArrived);
    EXPECT_EQ(created, 1);

    RcTest::TankView* view = RcTest::As<RcTest::TankView>(robot->TankView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(&view->Object().GetTransform().Parent()->Object(), &parent);
    RcTest::WeaponView* left = ViewIn(view->GetWeaponSlot(1));
    RcTest::WeaponView* right = ViewIn(view->GetWeaponSlot(2));
    ASSERT_TRUE(left && right);
    // Slot 1 is the left side and slot 2 the right, and the view must have been told which one it
    // is on.
    EXPECT_TRUE(left->m_initialised && !left->m_isRight);
    EXPECT_TRUE(right->m_initialised && right->m_isRight);
    EXPECT_EQ(left->Object().Name(), "PistolView");
    EXPECT_EQ(right->Object().Name(), "RifleView");
    EXPECT_EQ(ViewIn(view->GetWeaponSlot(3)), nullptr);  // hidden slot
    // Row 4 does name a weapon, but the robot has no such slot, so this is logged and the robot
    // still completes.
    EXPECT_TRUE(w.t.log.Contains("Cant find slotId = 4"));
    EXPECT_FALSE(w.t.log.Contains("Cant find slotId = 5"));  // no shop weapon: not looked for
    EXPECT_FALSE(w.t.log.Contains("Cant find slotId = 1001"));
    EXPECT_EQ(loader().LoadingCount(), 0u);
}

TEST_F(ShopLoadTest, AnOfferWithoutShopWeaponsCompletesWithItsOwnInstanceAndIsPosedUnarmed) {
    // Both offers point to slot set 60, which matches no row, so there is no weapon to wait for
    // and a single frame is enough. The calls also show that a null callback and a null parent are
    // accepted.
    auto guard = loader().InstanceVehicle(nullptr, 8, &parent.GetTransform());
    auto rigged = loader().InstanceVehicle(nullptr, 11, nullptr);
    Frame();
    EXPECT_TRUE(guard->IsValid);
    ASSERT_NE(rigged->TankView(), nullptr);
    Animator* animator =
        ResourceManagment::ViewObject(*rigged->TankView()).GetComponent<RigAnimator>()->GetAnimator();
    ASSERT_NE(animator, nullptr);
    // Without a weapon the type parameter is 0 and only the base layer has weight, so the arms
    // layer does not affect the pose.
    EXPECT_EQ(animator->GetInteger(Animator::StringToHash("WeaponType_int")), 0);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0.0f);
}

TEST_F(ShopLoadTest, AnOfferTheDatabaseDoesNotNameIsLoggedAndInstantiatesNothing) {
    const struct {
        int shopItemId;
        const char* error;
    } cases[] = {
        {404, "Invalid shop item ID! - 404"},  // no row
        {-1, "Invalid shop item ID! - -1"},
        {10, "Invalid shop item ID! - 10"},  // row without a vehicle
        {9, "Invalid vehicle ID! - 5"},      // vehicle the catalogue lacks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shopItemId);
        bool called = false;
        auto h = loader().InstanceVehicle([&](ResourceHandle<ITankView>&) { called = true; }, c.shopItemId,
                                          &parent.GetTransform());
        // Checked before a frame has run: the offer is rejected inside the call itself, and no
        // request reaches the store. For offer 9 the message carries the vehicle id 5, not the
        // offer id.
        EXPECT_TRUE(w.t.log.Contains(c.error));
        EXPECT_EQ(w.store.PendingCount(), 0u);
        // These frames give a late callback or instance the chance to appear.
        w.t.ctx.Loop().RunFrames(3, 0.02f);
        EXPECT_FALSE(called);
        EXPECT_FALSE(h->IsValid);
        EXPECT_EQ(parent.GetTransform().Children().size(), 0u);
        // Unload must also work on a handle that never loaded; the loader's count is read after
        // one more frame.
        h->Unload();
        Frame();
        EXPECT_EQ(loader().LoadingCount(), 0u);
    }
}

TEST_F(ShopLoadTest, UnloadingBeforeTheWeaponsArriveCallsNothingAndLeavesNoInstance) {
    Delay("Weapons/RifleView", 3);
    bool called = false;
    auto robot = loader().InstanceVehicle([&](ResourceHandle<ITankView>&) { called = true; }, 7,
                                          &parent.GetTransform());
    // Completion can be heard through the creation callback and through onLoad, so both set the
    // same flag.
    robot->onLoad.Add([&](ITankView*) { called = true; });
    w.t.ctx.Loop().RunFrames(2, 0.02f);  // robot and pistol view arrived, rifle view pending
    ASSERT_NE(w.scene.FindByName("Scout"), nullptr);
    robot->Unload();
    // Six frames are more than the three polls the rifle view was held back, so a request that
    // outlived the unload would have delivered its view by now.
    w.t.ctx.Loop().RunFrames(6, 0.02f);
    EXPECT_FALSE(called);
    EXPECT_TRUE(robot->IsUnloaded);
    // The parts that had already arrived must go as well, not just the pending one.
    EXPECT_EQ(w.scene.FindByName("Scout"), nullptr);
    EXPECT_EQ(w.scene.FindByName("PistolView"), nullptr);
    EXPECT_EQ(w.scene.FindByName("RifleView"), nullptr);
    EXPECT_EQ(w.store.PendingCount(), 0u);
    EXPECT_EQ(loader().LoadingCount(), 0u);
}

}  // namespace
