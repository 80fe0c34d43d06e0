// `roboclient --headless --screenshot`: the PNG of the showcase scene, and
// exit code 2 without GL; `roboclient` in a window (SDL's offscreen driver
// under ctest), and exit code 2 without a video device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/roboclient/ClientProcess.h"
#include "tests/support/services/TempFolder.h"

namespace {

using namespace std::chrono_literals;

using RcProcessTest::ReadAll;
using RcProcessTest::RunClient;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    // Points at the four bytes of a pixel; rows follow one another from the top, without padding.
    // x and y must lie inside the picture. In a picture 200 wide, (1, 1) is at byte (200 + 1) * 4
    // = 804.
    const unsigned char* At(int x, int y) const {
        return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    }
};

// Runs the screenshot command; false (with the reason) when it could not.
bool Shoot(const Tests::TempFolder& dir, const std::vector<std::string>& extra, Picture& out, int& rc,
           std::string& log) {
    const auto err = dir.Path() / "stderr.txt";
    const auto png = dir.Path() / "frame.png";
    // The location lookup is aimed at this machine, so the run depends on no outside service.
    // extra comes last and adds the case's own options.
    std::vector<std::string> args{
        "--headless",        "--screenshot",           png.string(), "--root", (dir.Path() / "data").string(),
        "--ip-location-url", "http://127.0.0.1:1/json"};
    args.insert(args.end(), extra.begin(), extra.end());
    // rc is handed out before any check, since the caller tells 2, no GL, from a real failure by
    // it.
    rc = RunClient(args, err);
    log = ReadAll(err);
    if (rc != 0) return false;
    // The final 4 asks stb for RGBA whatever the file holds, which the stride of At relies on. The
    // buffer is stb's own: it is copied into rgba and then freed.
    unsigned char* data = stbi_load(png.c_str(), &out.width, &out.height, nullptr, 4);
    if (!data) {
        log += stbi_failure_reason();
        return false;
    }
    out.rgba.assign(data, data + size_t(out.width) * size_t(out.height) * 4);
    stbi_image_free(data);
    return true;
}

TEST(ScreenshotProcessTest, WritesAPngOfTheRequestedSizeWithTheLevelsFloorAtTheCentre) {
    struct Case {
        std::vector<std::string> args;
        int width, height;
    };
    // The first case names no size and so pins the default of 256x256. args[1] must stay the frame
    // count, as the log check below reads it from there.
    const Case cases[] = {{{"--frames", "3"}, 256, 256},
                          {{"--frames", "2", "--width", "200", "--height", "120"}, 200, 120}};
    for (const Case& c : cases) {
        Tests::TempFolder dir;
        Picture picture;
        int rc = 0;
        std::string log;
        const bool shot = Shoot(dir, c.args, picture, rc, log);
        // Checked before the assertion, so a machine without GL skips instead of failing. The skip
        // leaves the whole test, not just this case.
        if (rc == 2) GTEST_SKIP() << "no headless GL here: " << log;
        ASSERT_TRUE(shot) << rc << " " << log;
        EXPECT_NE(log.find("roboclient: stopped after " + c.args[1] + " frames"), std::string::npos) << log;
        EXPECT_NE(
            log.find("screenshot " + std::to_string(c.width) + "x" + std::to_string(c.height) + " written"),
            std::string::npos)
            << log;
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        std::set<uint32_t> colours;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const unsigned char* p = picture.At(x, y);
                colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            }
        EXPECT_GT(colours.size(), 8u);
        // The battle camera looks at a ground cell of the level: the middle
        // of the picture is the ground's green (lit, so of any brightness);
        // no other part of the scene, nor the background, is green.
        int green = 0, probes = 0;
        // The loops cover 9 by 9 pixels, so probes ends at 81, and 81 * 3 / 4 is 60 in whole
        // numbers: at least 61 must be green. The others may show something drawn over the ground.
        for (int y = picture.height / 2 - 4; y <= picture.height / 2 + 4; ++y)
            for (int x = picture.width / 2 - 4; x <= picture.width / 2 + 4; ++x, ++probes) {
                const unsigned char* p = picture.At(x, y);
                // Green must lead red and blue by more than 30 each: (40, 90, 50) counts, (90,
                // 100, 80) does not.
                if (p[1] > p[0] + 30 && p[1] > p[2] + 30) ++green;
            }
        EXPECT_GT(green, probes * 3 / 4)
            << "centre " << int(picture.At(picture.width / 2, picture.height / 2)[0]) << ","
            << int(picture.At(picture.width / 2, picture.height / 2)[1]) << ","
            << int(picture.At(picture.width / 2, picture.height / 2)[2]);
        // The corners above the level show the sky: blue, not green.
        const unsigned char* corner = picture.At(1, 1);
        EXPECT_FALSE(corner[1] > corner[0] + 30 && corner[1] > corner[2] + 30);
        EXPECT_GT(int(corner[2]), int(corner[0]) + 30) << int(corner[0]) << "," << int(corner[2]);
        // The UI drawn over it: the white title in the upper left, the
        // yellow bar in the lower left (the picture's first row is its top).
        auto count = [&](int x0, int y0, int x1, int y1, auto&& match) {
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) n += match(picture.At(x, y)) ? 1 : 0;
            return n;
        };
        const auto white = [](const unsigned char* p) { return p[0] > 220 && p[1] > 220 && p[2] > 220; };
        const auto yellow = [](const unsigned char* p) { return p[0] > 200 && p[1] > 150 && p[2] < 90; };
        // Each rectangle leaves out its x1 and y1 and must fit the smaller case too: at 200x120
        // the second covers x 0 to 119 and y 84 to 119. The limits are low, 40 of 6600 and 200 of
        // 4320 pixels, so the exact shapes do not matter.
        EXPECT_GT(count(0, 0, 150, 44, white), 40);
        EXPECT_GT(count(0, picture.height - 36, 120, picture.height, yellow), 200);
    }
}

TEST(ScreenshotProcessTest, ExitsWithTwoAndSaysWhyWithoutAGlContext) {
    Tests::TempFolder dir;
    const auto err = dir.Path() / "stderr.txt";
    const auto png = dir.Path() / "frame.png";
    // glvnd finds no EGL vendor through a vendor file that does not exist.
    const int rc =
        RunClient({"--headless", "--screenshot", png.string(), "--root", (dir.Path() / "data").string()}, err,
                  {{"__EGL_VENDOR_LIBRARY_FILENAMES", (dir.Path() / "no-vendor.json").string()}});
    // The other tests skip on 2, so this one pins that the code comes with its reason in the log.
    EXPECT_EQ(rc, 2) << ReadAll(err);
    EXPECT_NE(ReadAll(err).find("roboclient: no GL context for --screenshot: "), std::string::npos)
        << ReadAll(err);
    EXPECT_FALSE(std::filesystem::exists(png));
}

TEST(WindowProcessTest, RunsItsFramesInAWindowAndQuits) {
    Tests::TempFolder dir;
    const auto err = dir.Path() / "stderr.txt";
    const int rc = RunClient({"--frames", "5", "--width", "128", "--height", "96", "--root",
                              (dir.Path() / "data").string(), "--ip-location-url", "http://127.0.0.1:1/json"},
                             err);
    if (rc == 2) GTEST_SKIP() << "no window with GL here: " << ReadAll(err);
    ASSERT_EQ(rc, 0) << ReadAll(err);
    EXPECT_NE(ReadAll(err).find("roboclient: stopped after 5 frames"), std::string::npos) << ReadAll(err);
}

TEST(WindowProcessTest, SigtermStopsTheWindowedClient) {
    Tests::TempFolder dir;
    const auto err = dir.Path() / "stderr.txt";
    // Forked here and not through RunClient, which gives back an exit code and so returns only
    // after the end; the signal needs the pid of a running client. No --frames is passed, so the
    // client is left to run until the signal.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // One descriptor serves both streams, so they share a file offset and do not overwrite
        // each other.
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::dup2(fd, 1);
        const std::string root = (dir.Path() / "data").string();
        ::execl(RC_ROBOCLIENT_EXE, RC_ROBOCLIENT_EXE, "--width", "64", "--height", "64", "--root",
                root.c_str(), "--ip-location-url", "http://127.0.0.1:1/json", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // Up and drawing frames before the signal (or gone: no window here).
    const auto end = std::chrono::steady_clock::now() + 10s;
    int status = 0;
    bool exited = false;
    // This log line serves as the sign that the client is up. One that ends early is reaped in the
    // loop, which cuts the wait short and keeps its status for the checks below.
    while (ReadAll(err).find("Location: unknown") == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    if (exited && WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "no window with GL here";
    // Also guards the kill below: a reaped pid may no longer be the client's.
    ASSERT_FALSE(exited) << ReadAll(err);
    ::kill(pid, SIGTERM);
    const auto stop = std::chrono::steady_clock::now() + 10s;
    while (!exited && std::chrono::steady_clock::now() < stop) {
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!exited) std::this_thread::sleep_for(20ms);
    }
    // The client must not outlive the test; exited stays false, so the assertion below still
    // fails.
    if (!exited) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(exited);
    // The default action of SIGTERM would end the process by signal and make WIFEXITED false; a
    // status of 0 shows that the client caught it and quit in order.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(err);
    EXPECT_NE(ReadAll(err).find("roboclient: stop signal, quitting"), std::string::npos) << ReadAll(err);
}

TEST(WindowProcessTest, ExitsWithTwoAndSaysWhyWithoutAVideoDevice) {
    Tests::TempFolder dir;
    const auto err = dir.Path() / "stderr.txt";
    // SDL takes its driver's name from this variable; an unknown name makes its video start fail
    // on any machine, even one with a display.
    const int rc = RunClient({"--frames", "5", "--root", (dir.Path() / "data").string()}, err,
                             {{"SDL_VIDEODRIVER", "no-such-driver"}});
    EXPECT_EQ(rc, 2) << ReadAll(err);
    EXPECT_NE(ReadAll(err).find("roboclient: no window with a GL context: "), std::string::npos)
        << ReadAll(err);
    EXPECT_NE(ReadAll(err).find("(run with --headless)"), std::string::npos) << ReadAll(err);
}

TEST(WindowProcessTest, RefusesAScreenshotWithoutHeadless) {
    Tests::TempFolder dir;
    const auto err = dir.Path() / "stderr.txt";
    // 1 and not 2: the options are wrong, and 2 would read as missing GL.
    EXPECT_EQ(
        RunClient({"--screenshot", (dir.Path() / "f.png").string(), "--root", (dir.Path() / "data").string()},
                  err),
        1);
    EXPECT_NE(ReadAll(err).find("--screenshot wants --headless"), std::string::npos) << ReadAll(err);
}

}  // namespace
