#pragma once
// The folders a desktop client keeps its files in, after the XDG base
// directories: settings under $XDG_CONFIG_HOME/roboclient, persistent data
// under $XDG_DATA_HOME/roboclient, logs under $XDG_STATE_HOME/roboclient.
// A command-line option or a test gives a root that replaces all three
// (root/config, root/data, root/state).
#include <filesystem>
#include <optional>

namespace Oradun::Engine::Services {

struct AppFolders {
    std::filesystem::path config;
    std::filesystem::path data;
    std::filesystem::path state;

    // From the environment; an unset, empty or relative XDG variable falls
    // back to its default under $HOME (the XDG rule). Without HOME the
    // current folder stands in.
    static AppFolders FromEnvironment();
    // Everything under one folder: root/config, root/data, root/state.
    static AppFolders Under(const std::filesystem::path& root);
    // Under(*root) when given, FromEnvironment() otherwise.
    static AppFolders Resolve(const std::optional<std::filesystem::path>& root);
};

// Creates dir and its parents with mode 0700 where missing; false on error.
bool EnsurePrivateFolder(const std::filesystem::path& dir);

}  // namespace Oradun::Engine::Services
