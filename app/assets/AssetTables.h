#pragma once
// The four presentation tables (data assets of the content folder, JSON):
// boxes, vehicle images, weapons and weapon skins by game id. Each is loaded
// once per client on first use and kept. Sprites, textures and materials are
// resource names; controller and view templates are asset references.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/assets/BaseResource.h"
#include "base/EnumList.h"
#include "engine/assets/AssetRef.h"

namespace Oradun::Engine {
class EngineContext;
class ObjectTemplate;
}  // namespace Oradun::Engine

namespace ResourceManagment {

#define RC_WEAPON_FILTER_TYPE_LIST(X) \
    X(PISTOL, 0)                      \
    X(UMP, 1)                         \
    X(RIFLE, 2)                       \
    X(SHOTGUN, 3)                     \
    X(SNIPER, 4)                      \
    X(MELEE, 5)                       \
    X(GRENADE, 6)
RC_ENUM(EWeaponFilterType, int32_t, RC_WEAPON_FILTER_TYPE_LIST)

struct BoxInfoAsset {
    int id = 0;
    std::string sprite;
    std::string openSprite;
};

struct VehicleAsset {
    int id = 0;
    std::string sprite;
    std::string texture;
    std::string textureHands;
};

struct WeaponInfoAsset {
    int id = 0;
    Oradun::Engine::AssetRef controller;
    std::string icon;
    EWeaponFilterType filterType = EWeaponFilterType::PISTOL;
    float scatter = 0.0f;
    Oradun::Engine::AssetRef view;
};

// One loaded skin; belongs to its caller.
struct WeaponSkinInfo : BaseResource {
    int id = 0;
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> viewPrefab;
    // Resource name of the loaded material; empty: none.
    std::string overrideMaterial;
    std::string icon;
    void UnLoad() {}
};

class WeaponSkinInfoAsset {
public:
    int id = -1;
    std::string viewPrefab;
    std::string overrideMaterial;
    std::string icon;
    // A new skin each call; unknown or empty paths give none.
    std::shared_ptr<WeaponSkinInfo> Load(Oradun::Engine::EngineContext& ctx) const;
};

class WeaponSkinsAsset {
public:
    int id = 0;
    std::vector<WeaponSkinInfoAsset> skins;
};

template <class Row>
struct AssetTable {
    std::vector<Row> db;
};

struct BoxInfoDb : AssetTable<BoxInfoAsset> {
    static constexpr std::string_view BASE_PATH = "Assets\\Resources\\Export\\BoxInfo.asset";
    static constexpr std::string_view kResourceName = "Export\\BoxInfo";
    // Null when the table cannot be loaded.
    static std::shared_ptr<const BoxInfoDb> Instance(Oradun::Engine::EngineContext& ctx);
};
struct VehicleImagesDb : AssetTable<VehicleAsset> {
    static constexpr std::string_view BASE_PATH = "Assets\\Resources\\Export\\VehicleImages.asset";
    static constexpr std::string_view kResourceName = "Export\\VehicleImages";
    static std::shared_ptr<const VehicleImagesDb> Instance(Oradun::Engine::EngineContext& ctx);
};
// Row n describes weapon id n.
struct WeaponsDb : AssetTable<WeaponInfoAsset> {
    static constexpr std::string_view BASE_PATH = "Assets\\Resources\\Export\\Weapons.asset";
    static constexpr std::string_view kResourceName = "Export\\Weapons";
    static std::shared_ptr<const WeaponsDb> Instance(Oradun::Engine::EngineContext& ctx);
    // This client reads the table from that asset from now on (the product:
    // the generated table); the table loaded before is dropped.
    static void UseResource(Oradun::Engine::EngineContext& ctx, std::string name);
};
struct WeaponSkinsDb : AssetTable<WeaponSkinsAsset> {
    static constexpr std::string_view BASE_PATH = "Assets\\Resources\\Export\\WeaponSkins.asset";
    static constexpr std::string_view kResourceName = "Export\\WeaponSkins";
    static std::shared_ptr<const WeaponSkinsDb> Instance(Oradun::Engine::EngineContext& ctx);
};

// Authoring helper: a project path to a resource name
// ("Assets/Resources/Export/Weapons.asset" -> "Export/Weapons").
std::string ValidPath(Oradun::Engine::EngineContext& ctx, const std::string& path);

}  // namespace ResourceManagment
