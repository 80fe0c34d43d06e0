/*
 * Sending and removing do nothing here; only the id counter has an effect, through the settings of
 * the current client.
 */
#include "app/achievements/Local.h"

#include "engine/services/ClientServices.h"

int Local::Send(int64_t, const std::string&, const std::string&, int64_t) {
    return 0;
}
void Local::Remove(int) {}
void Local::RemoveAll() {}

int Local::GenUnicId() {
    auto& settings = Oradun::Engine::Services::ClientServices::Current().Settings();
    const int id = settings.GetInt(IdKey, 1) + 1;
    settings.SetInt(IdKey, id);
    settings.Save();
    return id;
}
