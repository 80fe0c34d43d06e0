// `roboclient --headless --screenshot`: the PNG, and exit code 2 without GL.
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

#include "tests/support/services/TempFolder.h"

namespace {

using namespace std::chrono_literals;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs roboclient with args (stderr to errFile, extra environment set in the
// child) and returns its exit code, or -1 when it did not end within 20 s.
int RunClient(const std::vector<std::string>& args, const std::filesystem::path& errFile,
              const std::vector<std::pair<std::string, std::string>>& env = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::dup2(fd, 1);
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(RC_ROBOCLIENT_EXE)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(RC_ROBOCLIENT_EXE, argv.data());
        ::_exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + 20s;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

TEST(ScreenshotProcessTest, WritesAPngOfTheFrameSizeThatIsNotOneFlatColour) {
    Tests::TempFolder dir;
    const auto err = dir.Path() / "stderr.txt";
    const auto png = dir.Path() / "frame.png";
    const int rc = RunClient({"--headless", "--screenshot", png.string(), "--frames", "3", "--root",
                              (dir.Path() / "data").string(), "--ip-location-url", "http://127.0.0.1:1/json"},
                             err);
    if (rc == 2) GTEST_SKIP() << "no headless GL here: " << ReadAll(err);
    ASSERT_EQ(rc, 0) << ReadAll(err);
    EXPECT_NE(ReadAll(err).find("roboclient: stopped after 3 frames"), std::string::npos) << ReadAll(err);
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(png.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(data, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 256);
    std::set<uint32_t> colours;
    for (int i = 0; i < w * h; ++i) {
        const unsigned char* p = data + size_t(i) * 4;
        colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
    stbi_image_free(data);
    EXPECT_GT(colours.size(), 2u);
}

TEST(ScreenshotProcessTest, ExitsWithTwoAndSaysWhyWithoutAGlContext) {
    Tests::TempFolder dir;
    const auto err = dir.Path() / "stderr.txt";
    const auto png = dir.Path() / "frame.png";
    // glvnd finds no EGL vendor through a vendor file that does not exist.
    const int rc =
        RunClient({"--headless", "--screenshot", png.string(), "--root", (dir.Path() / "data").string()}, err,
                  {{"__EGL_VENDOR_LIBRARY_FILENAMES", (dir.Path() / "no-vendor.json").string()}});
    EXPECT_EQ(rc, 2) << ReadAll(err);
    EXPECT_NE(ReadAll(err).find("roboclient: no GL context for --screenshot: "), std::string::npos)
        << ReadAll(err);
    EXPECT_FALSE(std::filesystem::exists(png));
}

}  // namespace
