/*
 * Checks that handles to destroyed scene objects go stale, that scene loads replace what is not
 * kept, and that components of different sizes keep their data while others are freed. Every test
 * builds its own TestContext and reaches the Scene through it, so nothing carries over between
 * tests. Destruction has two stages that the tests rely on: Destroy takes effect for lookups and
 * root lists at once, while the memory goes at the end of a frame, which is why several tests step
 * the loop before checking reuse or counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

class Marker : public Component {};

TEST(ObjectHandle, StaleAfterDestroyEvenWhenTheSlotIsReused) {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    SceneObject& a = scene.CreateObject("a");
    SceneObject& child = scene.CreateObject("child", &a.GetTransform());
    // Handles are copied out while both objects are alive, because the references must not be used
    // once the frame below has freed the objects.
    const ObjectHandle ha = a.Handle(), hc = child.Handle();
    EXPECT_EQ(scene.Find(ha), &a);
    scene.Destroy(a);
    // At once, before the free: the handle reads destroyed, the child too.
    EXPECT_EQ(scene.Find(ha), nullptr);
    EXPECT_EQ(scene.Find(hc), nullptr);
    EXPECT_TRUE(a.Destroyed());
    EXPECT_EQ(scene.FindByName("a"), nullptr);
    // The end of this frame frees both objects and gives their slots back, which the reuse check
    // below needs.
    t.ctx.Loop().Step(0.02f);
    SceneObject& b = scene.CreateObject("b");
    // Either freed slot will do. Without this check the stale lookups that follow could pass
    // simply because no slot had been reused.
    EXPECT_TRUE(b.Handle().index == ha.index || b.Handle().index == hc.index);
    EXPECT_EQ(scene.Find(ha), nullptr);
    EXPECT_EQ(scene.Find(hc), nullptr);
    // A default handle and one that was never handed out must both give null.
    EXPECT_EQ(scene.Find(ObjectHandle{}), nullptr);
    EXPECT_EQ(scene.Find(ObjectHandle{999, 1}), nullptr);
}

TEST(ObjectHandle, LookupsSkipDestroyedComponents) {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    SceneObject& o = scene.CreateObject("o");
    Marker& m1 = o.AddComponent<Marker>();
    Marker& m2 = o.AddComponent<Marker>();
    // Only the first of two components of the same type goes, so a lookup that still counted it
    // would return m1 instead of m2.
    scene.Destroy(m1);
    EXPECT_EQ(o.GetComponent<Marker>(), &m2);
    EXPECT_EQ(o.GetComponents<Marker>().size(), 1u);
    t.ctx.Loop().Step(0.02f);
    // The full component list is checked only after the frame, when the destroyed component has
    // been freed.
    EXPECT_EQ(o.Components().size(), 1u);
}

TEST(ObjectHandle, LayersOutsideTheRangeAreRefused) {
    RcTest::TestContext t;
    SceneObject& o = t.ctx.Module<Scene>().CreateObject("o");
    // 31 is the highest layer accepted. 32 and -1 each log one error and leave the layer at 31,
    // hence two errors in all.
    o.SetLayer(31);
    o.SetLayer(32);
    o.SetLayer(-1);
    EXPECT_EQ(o.Layer(), 31);
    EXPECT_EQ(t.log.Count(ELogType::Error), 2u);
}

// Lists roots only, in the order the scene holds them, so a child shows up here only after it has
// moved to the root.
std::vector<std::string> RootNames(const Scene& scene) {
    std::vector<std::string> out;
    for (Transform* r : scene.Roots()) out.push_back(r->Object().Name());
    return out;
}

TEST(SceneLoad, ReplacesEveryObjectNotKept) {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    const ObjectTemplate entry =
        ObjectTemplate::Parse(R"({"name":"Entry","keepOnLoad":true})", scene.Types());
    scene.AddScene("Boot", [&](Scene& s) {
        Instantiate(s, entry);
        s.CreateObject("BootUi");
    });
    scene.AddScene("Start", [](Scene& s) { s.CreateObject("StartUi"); });
    std::vector<std::string> loaded;
    auto sub = scene.sceneLoaded.AddListener(
        [&](const std::string& n, int i) { loaded.push_back(n + "#" + std::to_string(i)); });

    ASSERT_TRUE(scene.LoadScene(0));
    // The holder itself is not marked as kept, so the next load destroys it. Its child survives
    // only because it leaves the holder first.
    SceneObject& kept = scene.CreateObject("KeptChildHolder");
    SceneObject& keptChild = scene.CreateObject("Kept", &kept.GetTransform());
    keptChild.GetTransform().SetLocalPosition({1, 0, 0});
    kept.GetTransform().SetPosition({5, 0, 0});
    scene.DontDestroyOnLoad(keptChild);  // moves to the root, world pose kept
    // An object that moves to the root goes to the end of the list, so Kept comes after its former
    // parent.
    EXPECT_EQ(RootNames(scene), (std::vector<std::string>{"Entry", "BootUi", "KeptChildHolder", "Kept"}));
    // The parent at x = 5 plus the local offset of 1 gives 6, which must not change when the
    // parent is dropped.
    EXPECT_EQ(keptChild.GetTransform().Position(), (Vector3{6, 0, 0}));

    ASSERT_TRUE(scene.LoadScene("Start"));
    // BootUi and the holder are gone. The kept roots stay in their old order, ahead of what the
    // new scene creates.
    EXPECT_EQ(RootNames(scene), (std::vector<std::string>{"Entry", "Kept", "StartUi"}));
    EXPECT_EQ(scene.ActiveSceneName(), "Start");
    EXPECT_EQ(scene.ActiveSceneIndex(), 1);
    // Loading the boot scene again brings a second kept entry only when
    // the template is not single-instance (it is not here).
    ASSERT_TRUE(scene.LoadScene(0));
    EXPECT_EQ(RootNames(scene), (std::vector<std::string>{"Entry", "Kept", "Entry", "BootUi"}));
    EXPECT_EQ(loaded, (std::vector<std::string>{"Boot#0", "Start#1", "Boot#0"}));
}

// Many roots destroyed in every order (past the point where the list
// closes its holes): the roots read in order with the destroyed ones gone,
// also from a callback while a load destroys the others, and sibling
// indexes stay right.
TEST(SceneLoad, ManyRootsDestroyedKeepTheirOrder) {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    std::vector<SceneObject*> objects;
    for (int i = 0; i < 300; ++i) objects.push_back(&scene.CreateObject(std::to_string(i)));
    std::vector<std::string> want;
    for (int i = 0; i < 300; ++i)
        if (i % 3 == 0) want.push_back(std::to_string(i));
    // Two thirds of the roots go, 100 from the back to the front and then 100 from the front to
    // the back. The multiples of three remain.
    for (int i = 299; i >= 0; --i)
        if (i % 3 == 2) scene.Destroy(*objects[size_t(i)]);
    for (int i = 0; i < 300; ++i)
        if (i % 3 == 1) scene.Destroy(*objects[size_t(i)]);
    EXPECT_EQ(RootNames(scene), want);
    // Object 150 is the 51st multiple of three counting from 0, so its index is 150 / 3 = 50.
    EXPECT_EQ(objects[150]->GetTransform().GetSiblingIndex(), 50);
    // After this move and the destruction of object 0 the order is 150, 3, 6 and so on, which puts
    // object 3 at index 1.
    objects[150]->GetTransform().SetSiblingIndex(0);
    scene.Destroy(*objects[0]);
    EXPECT_EQ(RootNames(scene).front(), "150");
    EXPECT_EQ(objects[3]->GetTransform().GetSiblingIndex(), 1);

    // A load destroys the rest in order; each one destroyed sees the later
    // ones still there and the earlier ones gone.
    std::vector<size_t> seen;
    // Declared after the context, so it dies first. The load and the frame below must leave no
    // recorder alive that could still write to it.
    RcTest::Journal journal;
    for (Transform* r : scene.Roots()) {
        auto& rec = r->Object().AddComponent<RcTest::Recorder>(journal, r->Object().Name());
        rec.onDestroy = [&] { seen.push_back(scene.Roots().size()); };
    }
    const size_t before = scene.Roots().size();
    // A scene without a build function is valid and loads as an empty one.
    scene.AddScene("Empty", nullptr);
    ASSERT_TRUE(scene.LoadScene(0));
    ASSERT_EQ(seen.size(), before);
    // 99 roots are left before the load, so the counts seen run from 98 down to 0. An object has
    // already left the list when its own OnDestroy runs.
    for (size_t k = 0; k < seen.size(); ++k) EXPECT_EQ(seen[k], before - k - 1) << k;
    EXPECT_TRUE(scene.Roots().empty());
    t.ctx.Loop().Step(0.1f);
    EXPECT_EQ(scene.HeldObjectCount(), 0u);
}

TEST(SceneLoad, UnknownSceneChangesNothing) {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    scene.AddScene("Start", [](Scene& s) { s.CreateObject("StartUi"); });
    ASSERT_TRUE(scene.LoadScene("Start"));
    EXPECT_FALSE(scene.LoadScene("Hangar"));
    // With one scene registered, index 1 is just past the end. Each of the three refused loads
    // logs one error and leaves the current objects alone.
    EXPECT_FALSE(scene.LoadScene(1));
    EXPECT_FALSE(scene.LoadScene(-1));
    EXPECT_EQ(RootNames(scene), (std::vector<std::string>{"StartUi"}));
    EXPECT_EQ(t.log.Count(ELogType::Error), 3u);
    EXPECT_TRUE(t.log.Contains("Scene 'Hangar' is not in the build list"));
}

TEST(SceneLoad, EachContextHasItsOwnScene) {
    RcTest::TestContext a, b;
    a.ctx.Module<Scene>().CreateObject("only in a");
    {
        // Scene::Current() follows the innermost scope, so the same call finds b's scene here and
        // a's scene after the block.
        CurrentContextScope scope(b.ctx);
        EXPECT_EQ(Scene::Current().FindByName("only in a"), nullptr);
    }
    CurrentContextScope scope(a.ctx);
    EXPECT_NE(Scene::Current().FindByName("only in a"), nullptr);
}

}  // namespace

namespace {

// N sets the size of the component, and joining no pass keeps it out of the frame updates. The
// fill byte lets a test notice when another component has written over it.
template <size_t N>
class Sized : public Component {
public:
    explicit Sized(uint8_t fill) : Component(0, kPassNone) {
        std::fill(std::begin(bytes), std::end(bytes), fill);
    }
    bool Intact(uint8_t fill) const {
        return std::all_of(std::begin(bytes), std::end(bytes), [fill](uint8_t b) { return b == fill; });
    }
    uint8_t bytes[N];
};

// Components of several sizes (slab classes and the general heap) made and
// freed interleaved keep their contents.
TEST(ComponentStorage, InterleavedLivesKeepTheirBytes) {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    std::vector<std::pair<SceneObject*, uint8_t>> live;
    for (int round = 0; round < 50; ++round) {
        SceneObject& o = scene.CreateObject("o");
        const uint8_t fill = uint8_t(round);
        o.AddComponent<Sized<1>>(fill);
        o.AddComponent<Sized<100>>(fill);
        o.AddComponent<Sized<700>>(fill);
        live.emplace_back(&o, fill);
        // Every third round destroys the oldest object and steps a frame, so later rounds allocate
        // among freed blocks. Round 0 destroys the object it has just made. 17 of the 50 go this
        // way and 33 are left to check.
        if (round % 3 == 0) {
            scene.Destroy(*live.front().first);
            // The entry must go before the frame frees the object, or the final loop would read
            // through a dangling pointer.
            live.erase(live.begin());
            t.ctx.Loop().Step(0.02f);
        }
    }
    for (auto& [o, fill] : live) {
        EXPECT_TRUE(o->GetComponent<Sized<1>>()->Intact(fill));
        EXPECT_TRUE(o->GetComponent<Sized<100>>()->Intact(fill));
        EXPECT_TRUE(o->GetComponent<Sized<700>>()->Intact(fill));
    }
}

}  // namespace
