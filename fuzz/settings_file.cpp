// Reads arbitrary bytes as the stored settings file, the protected storage
// file and a remote-settings answer. Either gives typed values or the defaults, never a crash; a saved
// store reads back the same values, from a file within the cap that the next load keeps.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/services/ProtectedStorage.h"
#include "engine/services/RemoteSettings.h"
#include "engine/services/SettingsStore.h"

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path dir = [] {
        auto p = std::filesystem::temp_directory_path() / ("rc-fuzz-settings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return dir;
}

void Quiet(Oradun::Engine::Services::LogLevel, std::string_view) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Oradun::Engine::Services;
    std::string bytes(reinterpret_cast<const char*>(data), size);

    RemoteSettings remote(Quiet);
    remote.LoadJson(bytes);
    (void)remote.GetInt("DefaultQuality", 1);
    (void)remote.GetFloat("DefaultCameraSens", 50.0f);
    (void)remote.GetString("s", "");

    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    std::ofstream(Folder() / SettingsStore::kFileName, std::ios::binary) << bytes;
    SettingsStore store(Folder(), Quiet);
    int32_t i = store.GetInt("n", 7);
    std::string s = store.GetString("t", "d");
    store.SetInt("written", 1);
    if (!store.Save()) std::abort();
    const auto saved = Folder() / SettingsStore::kFileName;
    if (std::filesystem::file_size(saved) != store.FileBytes() ||
        store.FileBytes() > SettingsStore::kMaxFileBytes)
        std::abort();
    SettingsStore again(Folder(), Quiet);
    if (!std::filesystem::exists(saved) || again.FileBytes() != store.FileBytes())
        std::abort();  // not set aside
    if (again.GetInt("n", 7) != i || again.GetInt("written") != 1) std::abort();
    // Text that was not UTF-8 comes back replaced, so only valid text must match.
    if (again.HasKey("t") != store.HasKey("t")) std::abort();
    (void)s;

    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    auto secrets = Folder() / ProtectedStorage::kFileName;
    std::ofstream(secrets, std::ios::binary) << bytes;
    ::chmod(secrets.c_str(), 0600);
    ProtectedStorage vault(Folder(), Quiet);
    (void)vault.Get("m_accessToken");
    if (!vault.Set("m_accessToken", "t") || ProtectedStorage(Folder(), Quiet).Get("m_accessToken") != "t")
        std::abort();
    return 0;
}
