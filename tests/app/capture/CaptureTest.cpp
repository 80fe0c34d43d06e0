// Screen capture on the recording device: the local-time names, the share
// button's file and its desktop share folder (whose paths nothing from
// outside steers), the store screenshots of one "q" press.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "app/capture/BlurBackground.h"
#include "app/capture/CaptureFiles.h"
#include "app/capture/CaptureSetup.h"
#include "app/capture/NativeScreenshotShare.h"
#include "app/capture/ScreenShotMaker.h"
#include "engine/input/Input.h"
#include "engine/render/RecordingRenderDevice.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "tests/support/engine/TestContext.h"
#include "tests/support/services/TempFolder.h"

namespace Oradun::Capture {
namespace {

namespace fs = std::filesystem;
using namespace Engine;
using namespace Engine::Render;

// Adds the time of day to midnight of the given date as whole seconds: 13, 5, 9 gives 46800 + 300
// + 9 = 47109 seconds. The cast on the hour makes the sum 64-bit, so the product with the ticks
// per second is not worked out in int.
Vorb::DateTime At(int y, int mo, int d, int h, int mi, int s) {
    Vorb::DateTime t = Vorb::DateTime::FromDate(y, mo, d);
    t.ticks += (static_cast<int64_t>(h) * 3600 + mi * 60 + s) * Vorb::DateTime::TicksPerSecond;
    return t;
}

// Both stamps come from the same time and differ only in their separators.
TEST(CaptureNames, LocalTimeStampsAndGuids) {
    struct Case {
        Vorb::DateTime time;
        const char* share;
        const char* shot;
    };
    // The dates sit on calendar edges: a leap day, the last second of a leap year, the day after
    // February in 1900, which had no 29th, and the first day of year 1, whose year must be padded
    // to four digits.
    const Case cases[] = {
        {At(2026, 12, 28, 13, 5, 9), "2026-12-28-130509", "2026-12-28_13-05-09"},
        {At(2024, 2, 29, 0, 0, 0), "2024-02-29-000000", "2024-02-29_00-00-00"},
        {At(2000, 12, 31, 23, 59, 59), "2000-12-31-235959", "2000-12-31_23-59-59"},
        {At(1900, 3, 1, 1, 2, 3), "1900-03-01-010203", "1900-03-01_01-02-03"},
        {At(1, 1, 1, 0, 0, 0), "0001-01-01-000000", "0001-01-01_00-00-00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShareStamp(c.time), c.share);
        EXPECT_EQ(ScreenshotStamp(c.time), c.shot);
    }
    // One seeded generator gives both texts, so the run is repeatable and the second must differ
    // because the generator has moved on. The pattern wants lower-case hex, a 4 at the start of
    // the third group and 8, 9, a or b at the start of the fourth.
    Random r(7);
    const std::string a = NewGuidText(r), b = NewGuidText(r);
    const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(a, guid)) << a;
    EXPECT_NE(a, b);
}

// Wires the capture setup to a temporary folder, a recording device and a settable clock, so
// names, files and device calls can be compared exactly. Each test gets its own folder and
// context.
class CaptureTest : public ::testing::Test {
protected:
    // Makes the persistent and data folders but not "shared", which is left to the share sheet.
    CaptureTest() {
        device.SetDefaultFramebufferSize(32, 16);
        rs.SetDevice(&device);
        rs.SetShaderDirectory(std::string(RC_CONTENT_DIR) + "/shaders");
        setup.persistentDataPath = folder.Path() / "persistent";
        setup.dataPath = folder.Path() / "data";
        fs::create_directories(setup.persistentDataPath);
        fs::create_directories(setup.dataPath);
        sheet = std::make_shared<FolderShareSheet>(folder.Path() / "shared");
        setup.shareSheet = sheet;
        // Path-like text on purpose: the share test expects it word for word inside the note,
        // while the file names stay the plain time stamp.
        setup.shareMessage = "Play ../../etc/passwd #robots";
        // 13:05:09 UTC with an offset of 3600 seconds is 14:05:09 local time, the hour that the
        // file names below must carry.
        t.wall->SetUtc(At(2026, 12, 28, 13, 5, 9).ticks);
        t.wall->SetLocalOffsetSeconds(3600);
    }
    // This body runs before the members are destroyed, so the render scene lets go of the device
    // while both still exist.
    ~CaptureTest() override { rs.SetDevice(nullptr); }

    // Returns a set because a directory is listed in no fixed order. A folder that does not exist
    // throws here and so fails the test instead of reading as empty.
    static std::set<std::string> Names(const fs::path& dir) {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    }

    // The order of the members matters: the references below bind to modules of the context and
    // must come after it. Destruction runs in reverse, so the device and the folder outlive the
    // context.
    Tests::TempFolder folder;
    RecordingRenderDevice device;
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    RenderScene& rs = RenderScene::Of(t.ctx);
    CaptureSetup& setup = t.ctx.Module<CaptureSetup>();
    // Shared with the setup, so a test can still look at the sheet after the setup has dropped it.
    std::shared_ptr<FolderShareSheet> sheet;
};

TEST_F(CaptureTest, ShareWritesTheScreenByLocalTimeAndCopiesItToTheShareFolder) {
    auto& share = scene.CreateObject("ShareButton").AddComponent<NativeScreenshotShare>();
    share.OnShareButtonClick();
    EXPECT_EQ(share.shareSubject, "Tessaron 3D");
    EXPECT_EQ(share.shareMessage, setup.shareMessage);
    // A GUID text is 36 characters with its dashes. This field is not the name on disk, which
    // comes from the time stamp.
    EXPECT_TRUE(std::regex_match(share.screenshotName, std::regex("[0-9a-f-]{36}\\.png")));
    EXPECT_TRUE(share.LastFile().empty());  // written at the end of a frame
    t.ctx.Loop().RunFrames(2, 0.02f);
    // Local time: 14:05:09 in an hour east of UTC.
    const fs::path file = setup.persistentDataPath / "2026-12-28-140509.png";
    EXPECT_EQ(share.LastFile(), file.string());
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(Names(sheet->Folder()),
              (std::set<std::string>{"2026-12-28-140509.png", "2026-12-28-140509.txt"}));
    std::ifstream note(sheet->Folder() / "2026-12-28-140509.txt");
    const std::string text((std::istreambuf_iterator<char>(note)), std::istreambuf_iterator<char>());
    // The link line is written even though this test sets no store link.
    EXPECT_EQ(text, "subject: Tessaron 3D\nmessage: Play ../../etc/passwd #robots\nlink: \n");

    // A second share within the same second writes the same name over it.
    device.SetDefaultFramebufferSize(8, 8);
    // The screen is now 8 wide instead of 32, so the new picture can be told from the old one
    // under the same name.
    share.OnShareButtonClick();
    t.ctx.Loop().RunFrames(2, 0.02f);
    EXPECT_EQ(Names(setup.persistentDataPath), (std::set<std::string>{"2026-12-28-140509.png"}));
    // The list keeps one entry per share, so it holds two although the folder still has a single
    // picture.
    EXPECT_EQ(sheet->Shared().size(), 2u);
    // Both copies are the second screen's picture (8 wide in the PNG header).
    for (const fs::path& p : {file, sheet->Folder() / "2026-12-28-140509.png"}) {
        std::ifstream in(p, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 24u);
        // A PNG starts with 8 signature bytes, then 4 of length and 4 of chunk type, so the width
        // fills bytes 16 to 19, highest byte first. Byte 19 would be 32 for the first picture.
        EXPECT_EQ(static_cast<unsigned char>(bytes[19]), 8u) << p;
    }
}

TEST_F(CaptureTest, ShareFolderTakesOnlyAPlainFileName) {
    std::string error;
    const fs::path real = folder.Path() / "persistent" / "a.png";
    std::ofstream(real) << "png";
    ShareRequest ok;
    ok.file = real;
    EXPECT_TRUE(sheet->Share(ok, error)) << error;
    EXPECT_TRUE(fs::exists(sheet->Folder() / "a.png"));
    // These fail for different reasons: the first ends in "..", the root and the empty path have
    // no file name at all, and the last has a plain name but no file behind it.
    for (const fs::path bad : {folder.Path() / "persistent" / "..", fs::path("/"), fs::path(""),
                               folder.Path() / "persistent" / "missing.png"}) {
        ShareRequest r;
        r.file = bad;
        EXPECT_FALSE(sheet->Share(r, error)) << bad;
    }
    // Nothing but the one file and its note landed anywhere.
    EXPECT_EQ(Names(sheet->Folder()), (std::set<std::string>{"a.png", "a.txt"}));
    // A copy named ".." below the share folder would point at this folder, so its listing must
    // hold just the three known entries.
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"data", "persistent", "shared"}));
}

// Takes away the sheet first and the folder second. The two messages differ, so the one logged
// first cannot satisfy the second check.
TEST_F(CaptureTest, WithoutAShareSheetOrFolderNothingReadsAsShared) {
    setup.shareSheet.reset();
    auto& share = scene.CreateObject("ShareButton").AddComponent<NativeScreenshotShare>();
    share.OnShareButtonClick();
    t.ctx.Loop().RunFrames(2, 0.02f);
    EXPECT_TRUE(t.log.Contains("Share: no share sheet on this platform"));
    setup.persistentDataPath.clear();
    share.OnShareButtonClick();
    t.ctx.Loop().RunFrames(2, 0.02f);
    EXPECT_TRUE(t.log.Contains("Screenshot: no persistent data folder"));
}

// Unlike the share button's file, this one has a fixed name without a time stamp.
TEST_F(CaptureTest, PostScreenshotSharesItsFileWithTheStoreLink) {
    setup.storeLink = "https://example.invalid/store";
    auto& share = scene.CreateObject("ShareButton").AddComponent<NativeScreenshotShare>();
    share.StartPostScreenshot();
    t.ctx.Loop().RunFrames(3, 0.05f);
    EXPECT_TRUE(fs::exists(setup.persistentDataPath / "GPScreen.png"));
    ASSERT_EQ(sheet->Shared(), (std::vector<std::string>{"GPScreen.png"}));
    std::ifstream note(sheet->Folder() / "GPScreen.txt");
    const std::string text((std::istreambuf_iterator<char>(note)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("link: https://example.invalid/store\n"), std::string::npos);
}

TEST_F(CaptureTest, OnePressOfQWritesTheThreeStoreScreenshots) {
    SceneObject& eye = scene.CreateObject("Battle camera");
    eye.SetTag("MainCamera");
    Camera& cam = eye.AddComponent<Camera>();
    cam.rect = {0.5f, 0.0f, 0.5f, 1.0f};  // a split view stays split
    auto& maker = eye.AddComponent<ScreenShotMaker>();
    // Packs width and height into one number, so one comparison checks both: 2208 and 1242 give
    // 22081242. The heights are below 10000 and cannot spill into the width.
    EXPECT_EQ(maker.resWidth1 * 10000 + maker.resHeight1, 2208 * 10000 + 1242);
    EXPECT_EQ(maker.resWidth2 * 10000 + maker.resHeight2, 2732 * 10000 + 2048);
    EXPECT_EQ(maker.resWidth3 * 10000 + maker.resHeight3, 2436 * 10000 + 1125);
    EXPECT_EQ(maker.ScreenShotName(2208, 1242, "_x"),
              (setup.dataPath / "screen_2208x1242_2026-12-28_14-05-09_x.png").string());
    // Small sizes for the test; the names carry the fields.
    maker.resWidth1 = 22, maker.resHeight1 = 12;
    maker.resWidth2 = 27, maker.resHeight2 = 20;
    maker.resWidth3 = 24, maker.resHeight3 = 11;
    Camera* madeActive = nullptr;
    // Records the camera that the maker hands to the hook, which is compared with the tagged one
    // after the press.
    setup.makeActiveCamera = [&](Camera& c) { madeActive = &c; };
    t.ctx.Loop().Step(0.02f);
    EXPECT_TRUE(Names(setup.dataPath).empty());  // no key, no files
    // The window's frame driver pumps the input; here the test does.
    Input& input = t.ctx.Module<Input>();
    // The press must be injected and pumped before the step, so that the maker finds the key going
    // down in that frame.
    input.InjectKeyDown(KeyCode::Q);
    input.Update(0.02f);
    t.ctx.Loop().Step(0.02f);
    // All three carry the same second, so only the size in the name keeps them apart; equal sizes
    // would share one file.
    EXPECT_EQ(Names(setup.dataPath), (std::set<std::string>{"screen_22x12_2026-12-28_14-05-09.png",
                                                            "screen_27x20_2026-12-28_14-05-09.png",
                                                            "screen_24x11_2026-12-28_14-05-09.png"}));
    EXPECT_EQ(madeActive, &cam);
    EXPECT_TRUE(t.log.Contains("Took screenshot to: " +
                               (setup.dataPath / "screen_27x20_2026-12-28_14-05-09.png").string()));
    // The camera draws into its own target again; its render targets are gone.
    EXPECT_EQ(cam.targetTexture, 0u);
    EXPECT_EQ(cam.rect, (ViewportRect{0.5f, 0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(device.LiveTargets(), 0u);
}

// The object does have a camera but lacks the "MainCamera" tag, and the tag is what counts.
TEST_F(CaptureTest, NoMainCameraNoScreenshot) {
    auto& maker = scene.CreateObject("Untagged camera").AddComponent<ScreenShotMaker>();
    maker.Object().AddComponent<Camera>();
    EXPECT_FALSE(maker.ScreenTake(8, 8));
    EXPECT_TRUE(t.log.Contains("Screenshot: no main camera"));
    EXPECT_TRUE(Names(setup.dataPath).empty());
}

TEST_F(CaptureTest, BlurHidesTheContentUntilThePictureIsShownAndGrabsAnewWhenReenabled) {
    SceneObject& dlg = scene.CreateObject("Dialog");
    // Built inactive so that the image and the content group are in place before the blur wakes.
    dlg.SetActive(false);
    auto& image = dlg.AddComponent<RawImage>();
    auto& group = scene.CreateObject("Content").AddComponent<CanvasGroup>();
    auto& blur = dlg.AddComponent<BlurBackground>();
    blur.m_childrens = &group;
    dlg.SetActive(true);
    // Checked before any frame has run: activation alone hides both the image and the content.
    EXPECT_FALSE(image.Enabled());
    EXPECT_FLOAT_EQ(group.alpha, 0.0f);
    t.ctx.Loop().RunFrames(2, 0.02f);
    EXPECT_TRUE(image.Enabled());
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    const TargetId first = blur.Result();
    ASSERT_NE(first, 0u);
    // The result has the full size of the 32 x 16 screen; just the targets in between are a
    // quarter of it, 8 x 4.
    EXPECT_EQ(device.TargetRect(first), (RectInt{0, 0, 32, 16}));
    EXPECT_EQ(image.texture, device.ColorTexture(first));
    // Quarter size, one down-sample and three cone passes.
    size_t quarter = 0;
    for (const RecordedCall& c : device.CallsOf(RenderCall::CreateTarget)) {
        if (c.target.width == 8 && c.target.height == 4) ++quarter;
    }
    EXPECT_GE(quarter, 2u);  // the pool lends two at a time
    // The borrowed targets are all back in the pool, while the result stays with the component.
    EXPECT_EQ(rs.TemporaryTargets().InUse(), 0);

    blur.SetEnabled(false);
    blur.SetEnabled(true);
    EXPECT_FALSE(image.Enabled());
    t.ctx.Loop().RunFrames(2, 0.02f);
    EXPECT_NE(blur.Result(), first);  // grabbed anew; the old picture destroyed
    // Asking the device for the size of a destroyed target throws, which shows that the old
    // picture was released and not merely replaced.
    EXPECT_THROW(device.TargetRect(first), RenderError);
}

}  // namespace
}  // namespace Oradun::Capture
