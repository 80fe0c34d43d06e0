/*
 * Works out where the client keeps its config, data and state, either below one given root or from
 * the environment, and creates folders on request. Choosing the paths touches no disk; only
 * EnsurePrivateFolder does.
 */
#include "engine/services/AppFolders.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace Oradun::Engine::Services {
namespace {

constexpr const char* kAppFolder = "roboclient";

std::filesystem::path XdgBase(const char* var, const char* homeRelative) {
    if (const char* v = std::getenv(var); v && *v) {
        std::filesystem::path p(v);
        if (p.is_absolute()) return p;
    }
    const char* home = std::getenv("HOME");
    std::filesystem::path base = (home && *home) ? std::filesystem::path(home) : std::filesystem::path(".");
    return base / homeRelative;
}

}  // namespace

AppFolders AppFolders::FromEnvironment() {
    return {XdgBase("XDG_CONFIG_HOME", ".config") / kAppFolder,
            XdgBase("XDG_DATA_HOME", ".local/share") / kAppFolder,
            XdgBase("XDG_STATE_HOME", ".local/state") / kAppFolder};
}

AppFolders AppFolders::Under(const std::filesystem::path& root) {
    return {root / "config", root / "data", root / "state"};
}

AppFolders AppFolders::Resolve(const std::optional<std::filesystem::path>& root) {
    return root ? Under(*root) : FromEnvironment();
}

bool EnsurePrivateFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    // Ends the recursion at the nearest existing ancestor. Folders already there keep their mode.
    if (std::filesystem::is_directory(dir, ec)) return true;
    // A root path is its own parent, so comparing the two stops the recursion there.
    if (dir.has_parent_path() && dir.parent_path() != dir && !EnsurePrivateFolder(dir.parent_path()))
        return false;
    if (::mkdir(dir.c_str(), 0700) == 0) return true;
    // Another process may have made the folder in the meantime, which also counts as success; a
    // plain file of that name does not.
    return std::filesystem::is_directory(dir, ec);
}

}  // namespace Oradun::Engine::Services
