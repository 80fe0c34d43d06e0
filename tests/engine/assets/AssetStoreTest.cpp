/*
 * Exercises the asset store against a real temporary folder: looking templates up by name, keeping
 * lookups inside the content root, and creating instances asynchronously through the frame loop.
 * The fixture joins a test context, a folder of JSON files, and the store and scene taken from
 * that context. A request stays pending until the loop is stepped, and an instantiator callback
 * can hold, finish or fail it, so the tests drive time by hand with Step and RunFrames.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/AssetStore.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "tests/support/engine/TestContext.h"
#include "tests/support/services/TempFolder.h"

using namespace Oradun::Engine;

namespace {

// A fresh folder of its own (test processes run side by side).
class ContentFolder {
public:
    // Effects is made up front because Write opens files without creating missing parent
    // directories.
    ContentFolder() : root(m_temp.Path()) { std::filesystem::create_directories(root / "Effects"); }
    void Write(const std::string& rel, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the store reads it.
        std::ofstream(root / rel, std::ios::binary) << text;
    }

private:
    // Must stay above root: members are initialised in declaration order, and root is built from
    // m_temp.Path().
    Tests::TempFolder m_temp;

public:
    std::filesystem::path root;
};

struct StoreFixture : ::testing::Test {
    StoreFixture() {
        store.SetContentRoot(folder.root);
        folder.Write("Effects/Spark.json", R"({"name": "Spark", "children": [{"name": "Glow"}]})");
        // Well-formed JSON, yet LoadTemplate is expected to refuse it. The key "colour" is the
        // only one that Spark.json does not use.
        folder.Write("Broken.json", R"({"name": "B", "colour": 1})");
    }
    // Declared before store and scene, whose references are bound from its context.
    RcTest::TestContext t;
    ContentFolder folder;
    AssetStore& store = t.ctx.Module<AssetStore>();
    Scene& scene = t.ctx.Module<Scene>();
};

TEST_F(StoreFixture, TemplatesByNameAreParsedOnceAndConfinedToTheFolder) {
    const auto spark = store.LoadTemplate("Effects/Spark");
    ASSERT_NE(spark, nullptr);
    // The root object Spark plus its child Glow.
    EXPECT_EQ(spark->ObjectCount(), 2u);
    EXPECT_EQ(store.LoadTemplate("Effects\\Spark"), store.LoadTemplate("Effects\\Spark"));
    EXPECT_EQ(store.LoadTemplate("Missing"), nullptr);
    // A missing template gives null without logging an error. The count has to be read here,
    // before Broken is loaded and its refusal reaches the log.
    EXPECT_EQ(t.log.Count(ELogType::Error), 0u);
    EXPECT_EQ(store.LoadTemplate("Broken"), nullptr);
    EXPECT_TRUE(t.log.Contains("Template refused"));
    // Empty, climbing, climbing after a valid folder, and absolute. "Effects/../../x" steps into
    // Effects, back to the root and then one level above it.
    for (const char* bad : {"", "../etc/passwd", "Effects/../../x", "/etc/passwd"}) {
        EXPECT_FALSE(store.Resolve(bad, ".json").has_value()) << bad;
        EXPECT_FALSE(store.LoadText(bad).has_value()) << bad;
    }
}

// As plain text these names stay inside the folder, so the refusal has to come from where the
// links lead.
TEST_F(StoreFixture, ALinkLeadingOutsideTheFolderIsRefused) {
    Tests::TempFolder outside;
    std::ofstream(outside.Path() / "Secret.json") << R"({"name": "Secret"})";
    std::filesystem::create_directories(outside.Path() / "Dir");
    std::ofstream(outside.Path() / "Dir" / "Spark.json") << R"({"name": "Spark"})";
    namespace fs = std::filesystem;
    fs::create_symlink(outside.Path() / "Secret.json", folder.root / "Secret.json");
    // Here the parent directory is the link and Spark.json itself is a regular file, so looking at
    // the last path component alone would not catch it.
    fs::create_symlink(outside.Path() / "Dir", folder.root / "Linked");
    // Relative links that climb out, and one that stays inside.
    fs::create_symlink("../" + outside.Path().filename().string() + "/Secret.json", folder.root / "Up.json");
    // A relative target is resolved from the folder that holds the link, so this one ends at
    // Effects/Spark.json under the root.
    fs::create_symlink("Effects/Spark.json", folder.root / "Alias.json");
    for (const char* name : {"Secret", "Linked/Spark", "Up"}) {
        EXPECT_FALSE(store.LoadText(name).has_value()) << name;
        EXPECT_EQ(store.LoadTemplate(name), nullptr) << name;
    }
    // Links as such are allowed; what counts is that the target lies inside the root.
    EXPECT_TRUE(store.LoadText("Alias").has_value());
    // Nothing but regular files: a folder named like an asset is no asset.
    fs::create_directories(folder.root / "Folder.json");
    EXPECT_FALSE(store.LoadText("Folder").has_value());
}

TEST_F(StoreFixture, AsyncInstantiationCompletesInTheLoaderPhase) {
    InstantiateRequest req = store.InstantiateAsync({"Effects/Spark"});
    int calls = 0;
    req.Completed([&] { ++calls; });
    EXPECT_TRUE(req.IsValid());
    // InstantiateAsync only queues the work: no result exists and no callback has run until the
    // loop steps.
    EXPECT_FALSE(req.IsDone());
    EXPECT_EQ(req.Result(), nullptr);
    t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(calls, 1);
    ASSERT_NE(req.Result(), nullptr);
    EXPECT_EQ(req.Result()->Name(), "Spark");
    // A callback added after completion runs at once, without another frame, which takes the count
    // from 1 to 2.
    req.Completed([&] { ++calls; });
    EXPECT_EQ(calls, 2);
    SceneObject* made = req.Result();
    // Taken before Release, which removes the instance from the scene. Afterwards the raw pointer
    // must not be followed, but the handle can still be looked up and gives null.
    const ObjectHandle h = made->Handle();
    req.Release();
    EXPECT_FALSE(req.IsValid());
    EXPECT_EQ(scene.Find(h), nullptr);
}

// One script for the instantiator, the number of frames to run it, and the status expected at that
// point.
struct ScriptCase {
    const char* name;
    int waitFrames;  // -1: never
    bool fail;
    int framesRun;
    EInstantiateStatus expected;
};

class ScriptedInstantiator : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptedInstantiator, CompletesAsScripted) {
    const ScriptCase& c = GetParam();
    RcTest::TestContext t;
    ContentFolder folder;
    folder.Write("A.json", R"({"name": "A"})");
    AssetStore& store = t.ctx.Module<AssetStore>();
    store.SetContentRoot(folder.root);
    // fail is tested first, so it wins over any wait. With waitFrames 3 the callback sees
    // framesWaited 0, 1 and 2 in the first three frames and answers Wait, then sees 3 in the
    // fourth and completes. That is why 3 frames leave the request pending and 4 finish it.
    store.SetInstantiator([&](const InstantiateState& s) {
        if (c.fail) return EInstantiateStep::Fail;
        if (c.waitFrames < 0 || s.framesWaited < c.waitFrames) return EInstantiateStep::Wait;
        return EInstantiateStep::Complete;
    });
    InstantiateRequest req = store.InstantiateAsync({"A"});
    int calls = 0;
    req.Completed([&] { ++calls; });
    t.ctx.Loop().RunFrames(c.framesRun, 0.02f);
    EXPECT_EQ(req.Status(), c.expected);
    // Completed callbacks run on failure as well as on success; only a pending request leaves the
    // count at 0.
    EXPECT_EQ(calls, c.expected == EInstantiateStatus::Pending ? 0 : 1);
    EXPECT_EQ(req.Result() != nullptr, c.expected == EInstantiateStatus::Succeeded);
}

// The last argument turns each case's name into the test name suffix, so names must be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Steps, ScriptedInstantiator,
    ::testing::Values(ScriptCase{"now", 0, false, 1, EInstantiateStatus::Succeeded},
                      ScriptCase{"threeLaterNotYet", 3, false, 3, EInstantiateStatus::Pending},
                      ScriptCase{"threeLater", 3, false, 4, EInstantiateStatus::Succeeded},
                      ScriptCase{"never", -1, false, 50, EInstantiateStatus::Pending},
                      ScriptCase{"fails", 0, true, 1, EInstantiateStatus::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFixture, ReleaseBeforeArrivalLeavesNoInstanceAndNoCallback) {
    int frames = 0;
    // frames is moved by the test and not by the loop, so the request waits for as long as the
    // test wants.
    store.SetInstantiator([&](const InstantiateState&) {
        return frames >= 2 ? EInstantiateStep::Complete : EInstantiateStep::Wait;
    });
    InstantiateRequest req = store.InstantiateAsync({"Effects/Spark"});
    bool called = false;
    req.Completed([&] { called = true; });
    t.ctx.Loop().Step(0.02f);
    req.Release();
    // From here on the instantiator would answer Complete, so only the earlier Release can keep
    // the instance and the callback away.
    frames = 5;
    t.ctx.Loop().RunFrames(3, 0.02f);
    EXPECT_FALSE(called);
    EXPECT_EQ(scene.FindByName("Spark"), nullptr);
    EXPECT_EQ(store.PendingCount(), 0u);
}

TEST_F(StoreFixture, AMissingTemplateFailsTheRequestLogged) {
    InstantiateRequest req = store.InstantiateAsync({"Nope"});
    t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(req.Status(), EInstantiateStatus::Failed);
    EXPECT_TRUE(t.log.Contains("Instantiation failed: 'Nope'"));
}

}  // namespace
