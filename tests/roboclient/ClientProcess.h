#pragma once
// Runs the roboclient executable (RC_ROBOCLIENT_EXE of the test target) as a
// child process, with bounded waits.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace RcProcessTest {

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts roboclient with args: stderr (and stdout with alsoStdout) to
// errFile, env set in the child, OpenAL on its null output. Returns the pid.
inline pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& errFile,
                   const std::vector<std::pair<std::string, std::string>>& env = {},
                   bool alsoStdout = false) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        if (alsoStdout) ::dup2(fd, 1);
        // No real sound device: a machine's sound server would be opened
        // (and its threads raced under ThreadSanitizer) for nothing.
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        for (const auto& entry : env) ::setenv(entry.first.c_str(), entry.second.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(RC_ROBOCLIENT_EXE)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(RC_ROBOCLIENT_EXE, argv.data());
        ::_exit(127);
    }
    return pid;
}

// The exit status (128 when it did not exit normally), or -1 when it did not
// end within bound (it is killed).
inline int WaitBounded(pid_t pid, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// Runs roboclient to its end (stdout and stderr to errFile) within 20 s.
inline int RunClient(const std::vector<std::string>& args, const std::filesystem::path& errFile,
                     const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return WaitBounded(Spawn(args, errFile, env, true), std::chrono::seconds(20));
}

}  // namespace RcProcessTest
