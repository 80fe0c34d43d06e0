/*
 * Reads the player's options from the stored settings, with remote or fixed defaults, and passes
 * them on to the running client. The getters read the settings anew on each call and keep no copy,
 * so a choice must be stored before its Apply method runs. The quality and sound appliers drive
 * the engine outputs themselves, while those for distance, automatic firing and sensitivity just
 * raise an event and leave the work to its listeners.
 */
#include "app/settings/GameSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/services/ClientServices.h"

namespace {

using Oradun::Engine::Event;
using Oradun::Engine::Services::ClientServices;
using Oradun::Engine::Services::LogLevel;

// The four change events of one client.
struct GameSettingsEvents {
    explicit GameSettingsEvents(ClientServices&) {}
    Event<> maxDist{"GameSettings.onChangeMaxDist listener"};
    Event<> autoAttack{"GameSettings.onChangeAutoAttack listener"};
    Event<> cameraSens{"GameSettings.onChangeCameraSens listener"};
    Event<> quality{"GameSettings.onChangeQuality listener"};
};

GameSettingsEvents& Events() {
    return ClientServices::Current().Get<GameSettingsEvents>();
}

// Engine quality levels the client chooses between.
constexpr int32_t kLowestQuality = 2;

// Cuts toward zero, so 49.9 gives 49. The negated comparison is also true for NaN, which therefore
// ends as INT32_MIN instead of reaching a cast that would be undefined.
int32_t TruncateToInt(float v) {
    // A remote value is finite; clamp so that a huge one cannot overflow.
    if (!(v > -2147483648.0f)) return INT32_MIN;
    // The bound is INT32_MAX plus one, since a float cannot hold INT32_MAX exactly; every float
    // below it fits the cast.
    if (!(v < 2147483648.0f)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

}  // namespace

Event<>& GameSettings::onChangeMaxDist() {
    return Events().maxDist;
}
Event<>& GameSettings::onChangeAutoAttack() {
    return Events().autoAttack;
}
Event<>& GameSettings::onChangeCameraSens() {
    return Events().cameraSens;
}
Event<>& GameSettings::onChangeQuality() {
    return Events().quality;
}

float GameSettings::GetCameraSens() {
    auto& s = ClientServices::Current();
    int32_t def = TruncateToInt(s.Remote().GetFloat("DefaultCameraSens", 50.0f));
    return static_cast<float>(s.Settings().GetInt(SensKey, def));
}

float GameSettings::GetMaxFar() {
    switch (ClientServices::Current().Settings().GetInt(MaxDistKey, 0)) {
        case 1:
            return 1300.0f;
        case 2:
            return 1000.0f;
        default:
            return 1500.0f;
    }
}

bool GameSettings::AutoAttackEnable() {
    return ClientServices::Current().Settings().GetInt(AutoAttackKey, 1) == 0;
}

int32_t GameSettings::GetDefaultRenderQuality() {
    auto& s = ClientServices::Current();
    // The comparison is strict: with the default limit, a screen 1280 wide takes the low-device
    // level 2 and one 1920 wide takes level 1.
    if (s.System().screenWidth > s.Remote().GetInt("LowDevices_Width", 1280))
        return s.Remote().GetInt("DefaultQuality", 1);
    return s.Remote().GetInt("DefaultQuality_LowDevices", 2);
}

int32_t GameSettings::GetRenderQuality() {
    // A stored 7 comes out as 2 and a stored -1 as 0; the stored number itself is not corrected.
    const int32_t level =
        ClientServices::Current().Settings().GetInt(RenderQualityKey, GetDefaultRenderQuality());
    // A stored or remote level outside the engine's levels is held to them.
    return std::clamp<int32_t>(level, 0, kLowestQuality);
}

void GameSettings::ApplyRenderQuality() {
    auto& s = ClientServices::Current();
    const int32_t level = GetRenderQuality();
    Oradun::Engine::Services::Report(s.Log(), LogLevel::Log, "ApplyRenderQuality:" + std::to_string(level));
    s.Quality().SetQualityLevel(level);
    // The level is already clamped, so stored numbers above 2 land here as well. Both branches set
    // both keywords, because a change of level has to undo what the previous one enabled.
    if (level == kLowestQuality) {
        Oradun::Engine::Services::Report(s.Log(), LogLevel::Log, "Change shaders to low");
        s.Quality().EnableShaderKeyword("ZEM_LOW_SHADER");
        s.Quality().DisableShaderKeyword("_NORMALMAP");
    } else {
        Oradun::Engine::Services::Report(s.Log(), LogLevel::Log, "Change shaders to hight");
        s.Quality().DisableShaderKeyword("ZEM_LOW_SHADER");
        s.Quality().EnableShaderKeyword("_NORMALMAP");
    }
    // Raised last, so that listeners run with the new level and keywords in place.
    Events().quality.Invoke();
}

void GameSettings::ApplySound() {
    auto& s = ClientServices::Current();
    bool off = s.Settings().GetInt(SoundKey, 0) != 0;
    // The setting is a plain switch, so sound comes back at full volume and not at some earlier
    // level.
    s.Audio().SetVolume(off ? 0.0f : 1.0f);
    s.Audio().SetPaused(off);
}

void GameSettings::ApplyMaxDist() {
    Events().maxDist.Invoke();
}
void GameSettings::ApplyAutoAttack() {
    Events().autoAttack.Invoke();
}
void GameSettings::ApplyCameraSens() {
    Events().cameraSens.Invoke();
}
