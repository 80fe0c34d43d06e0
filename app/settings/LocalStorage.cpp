/*
 * Moves the listed members between memory and two stores, with one table of member pointers
 * driving both loading and saving. The type of the visited pointer picks the matching settings
 * call, while a protected string takes the separate secret path. Loading also carries a plain copy
 * of a secret over to the protected storage. Both stores are held by reference and must outlive
 * the object, and later changes to the members reach them only through Save.
 */
#include "app/settings/LocalStorage.h"

#include "engine/services/ClientServices.h"

using Oradun::Engine::Services::LogLevel;
using Oradun::Engine::Services::Report;

// The name is the storage key, so renaming an entry leaves values saved under the old name unread.
// The protected flag is consulted for strings only, so a secret has to be a string field.
std::span<const LocalStorage::Field> LocalStorage::Fields() {
    static const Field kFields[] = {
        {"DEF_VEHICLE", &LocalStorage::DEF_VEHICLE, false},
        {"m_accessToken", &LocalStorage::m_accessToken, true},
    };
    return kFields;
}

LocalStorage& LocalStorage::Instance() {
    return Oradun::Engine::Services::ClientServices::Current().Get<LocalStorage>();
}

LocalStorage::LocalStorage(Oradun::Engine::Services::ClientServices& services)
    : LocalStorage(services.Settings(), services.Protected(), services.Log()) {
    // The delegated constructor has bound the stores by now, which Load depends on.
    Load();
}

LocalStorage::LocalStorage(Oradun::Engine::Services::SettingsStore& settings,
                           Oradun::Engine::Services::ProtectedStorage& secrets,
                           Oradun::Engine::Services::LogSink log)
    : m_settings(settings), m_secrets(secrets), m_log(std::move(log)) {}

// A protected value wins over a plain one, and with neither the member keeps what it had. The
// plain copy is deleted only after the protected storage has the value, so a failure in between
// loses nothing.
void LocalStorage::LoadSecret(const Field& field, std::string& value) {
    std::optional<std::string> plain = m_settings.TryGetString(field.name);
    if (std::optional<std::string> kept = m_secrets.Get(field.name)) {
        value = std::move(*kept);
    } else if (plain) {
        // Assigned before the move is tried, so this run has the value even if the protected
        // storage refuses it.
        value = *plain;
        if (!m_secrets.Set(field.name, *plain)) {
            // Keep the plain copy rather than lose the account; the next
            // load tries again.
            Report(m_log, LogLevel::Warning,
                   "LocalStorage: " + std::string(field.name) + " stays in the plain settings for now");
            return;
        }
        Report(m_log, LogLevel::Log,
               "LocalStorage: " + std::string(field.name) + " moved to protected storage");
    }
    // The plain copy goes once the protected one holds the value, also when
    // an earlier run could not save its deletion.
    if (m_settings.HasKey(field.name)) {
        m_settings.DeleteKey(field.name);
        m_settings.Save();
    }
}

void LocalStorage::Load() {
    for (const Field& f : Fields()) {
        std::visit(
            [&](auto member) {
                auto& value = this->*member;
                using T = std::remove_reference_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    if (f.isProtected) {
                        LoadSecret(f, value);
                        // Leaves only the lambda; the loop goes on with the next field.
                        return;
                    }
                    if (auto v = m_settings.TryGetString(f.name)) value = std::move(*v);
                } else if constexpr (std::is_same_v<T, int32_t>) {
                    if (auto v = m_settings.TryGetInt(f.name)) value = *v;
                } else {
                    if (auto v = m_settings.TryGetFloat(f.name)) value = *v;
                }
            },
            f.member);
    }
}

bool LocalStorage::Save() {
    bool ok = true;
    for (const Field& f : Fields()) {
        std::visit(
            [&](auto member) {
                const auto& value = this->*member;
                using T = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    if (f.isProtected) {
                        // A missing entry compares unequal even to an empty string and is written,
                        // while an unchanged secret is not written again. Set stands before ok so
                        // that an earlier failure cannot skip it.
                        if (m_secrets.Get(f.name) != value) ok = m_secrets.Set(f.name, value) && ok;
                        return;
                    }
                    ok = m_settings.SetString(f.name, value) && ok;
                } else if constexpr (std::is_same_v<T, int32_t>) {
                    ok = m_settings.SetInt(f.name, value) && ok;
                } else {
                    ok = m_settings.SetFloat(f.name, value) && ok;
                }
            },
            f.member);
    }
    // Flushes even after a refused value, so the accepted ones still get written.
    return m_settings.Save() && ok;
}
