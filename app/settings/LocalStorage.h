#pragma once
// A few per-install values of the account kept between runs: every field
// listed in Fields() is one stored value under the field's own name. The
// access token goes to the protected storage, never to the plain settings
// and never to a log.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "engine/services/ProtectedStorage.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/SettingsStore.h"

namespace Oradun::Engine::Services {
class ClientServices;
}

class LocalStorage {
public:
    int32_t DEF_VEHICLE = 0;
    std::string m_accessToken;

    // One stored value: its key (the field's name), the field, and whether
    // it is a secret kept in the protected storage.
    struct Field {
        std::string_view name;
        std::variant<int32_t LocalStorage::*, float LocalStorage::*, std::string LocalStorage::*> member;
        bool isProtected = false;
    };
    // Adding a field here adds a stored value.
    static std::span<const Field> Fields();

    // The running client's, made on first use and loaded at once.
    static LocalStorage& Instance();

    // Loads at once from the client's stores.
    explicit LocalStorage(Oradun::Engine::Services::ClientServices& services);
    // Over the given stores; not loaded until Load().
    LocalStorage(Oradun::Engine::Services::SettingsStore& settings,
                 Oradun::Engine::Services::ProtectedStorage& secrets,
                 Oradun::Engine::Services::LogSink log = {});

    // Reads every field that has a stored value of its type; the others keep
    // their defaults. A token found only among the plain settings (an older
    // install) moves to the protected storage and the plain key is deleted.
    void Load();
    // Writes every field and flushes the settings; false when a value was
    // refused or a write failed.
    bool Save();

private:
    void LoadSecret(const Field& field, std::string& value);

    Oradun::Engine::Services::SettingsStore& m_settings;
    Oradun::Engine::Services::ProtectedStorage& m_secrets;
    Oradun::Engine::Services::LogSink m_log;
};
