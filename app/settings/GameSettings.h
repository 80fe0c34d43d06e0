#pragma once
// The player's options: their stored-setting keys, the getters the battle
// world reads and the appliers the options dialog calls after storing a
// choice. Everything acts on the running client (its stored and remote
// settings, its quality and audio outputs, its change events).
//
// The connection-settings half (the base NetSettings with ApplicationName
// "MMO", WorldName "Start") joins when the reception client's settings
// exist.
#include <cstdint>

#include "engine/core/Event.h"

class GameSettings {
public:
    static constexpr const char* RegionKey = "Op2.Region";  // reserved; nothing reads or writes it
    static constexpr const char* RenderQualityKey = "Op2.RenderQuality";
    static constexpr const char* ControlIdKey = "Op2.ControlId";
    static constexpr const char* SoundKey = "Op2.Sound";
    static constexpr const char* AutoAttackKey = "Op2.AutoAttack";
    static constexpr const char* MaxDistKey = "Op2.MaxDist";
    static constexpr const char* SensKey = "Op2.Sens";

    // Raised by the matching Apply; subscribers re-read through the getters.
    static Oradun::Engine::Event<>& onChangeMaxDist();
    static Oradun::Engine::Event<>& onChangeAutoAttack();
    static Oradun::Engine::Event<>& onChangeCameraSens();
    static Oradun::Engine::Event<>& onChangeQuality();

    // The stored "Op2.Sens"; without it the remote "DefaultCameraSens" (50
    // when absent) cut to a whole number.
    static float GetCameraSens();
    // Far view distance by "Op2.MaxDist": 1 gives 1300, 2 gives 1000, any
    // other value or none 1500. [Units: scene units]
    static float GetMaxFar();
    // Automatic firing: on only when "Op2.AutoAttack" is 0 (missing reads 1).
    static bool AutoAttackEnable();
    // Remote "DefaultQuality" (1) on a screen wider than the remote
    // "LowDevices_Width" (1280), else "DefaultQuality_LowDevices" (2).
    static int32_t GetDefaultRenderQuality();
    // The stored "Op2.RenderQuality" (GetDefaultRenderQuality without it),
    // held to the levels 0..2; what ApplyRenderQuality sets.
    static int32_t GetRenderQuality();

    // Sets the stored quality level (0..2; 2 is low) and its shader keywords,
    // then raises onChangeQuality.
    static void ApplyRenderQuality();
    // "Op2.Sound" not 0 mutes and pauses the listener, 0 restores it.
    static void ApplySound();
    static void ApplyMaxDist();
    static void ApplyAutoAttack();
    static void ApplyCameraSens();
};
