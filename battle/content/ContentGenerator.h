#pragma once
// The stand-in battle content made from the database's rows
// (docs/content-generator.md): a procedural robot per vehicle row, a weapon
// controller and view per weapon row, a projectile per bullet row, an
// interactor view per interactor row, the turret visual, the effects, the
// camera, the animation graphs, and the tables that index them by id.
// The output is a pure function of the rows: the same rows give the same
// bytes.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/StaticDataEnums.h"

namespace MMO::DbProxy::StaticData {
class Data;
struct bullet;
struct vehicle_slots;
struct weapon;
}  // namespace MMO::DbProxy::StaticData

namespace Battle::Content {

// The folder of the content root that holds every generated file.
inline constexpr std::string_view kRoot = "Generated";

// The battle's physics layers the templates stand on.
inline constexpr int kHitBoxLayer = 18;
inline constexpr int kShieldLayer = 17;
inline constexpr int kHiddenPartLayer = 9;
inline constexpr int kShownPartLayer = 30;

using MMO::DbProxy::StaticData::EChunks;
// A collider without a hit box.
inline constexpr EChunks kNoChunk = EChunks{0};
// "TOWER", "BODY", ...: the hit box objects are named "HitBox.<name>".
std::string_view ChunkName(EChunks chunk);

enum class EWeaponShootType : int32_t { RAY = 0, BULLET = 1, GUIDED_BULLET = 2 };

// What the mapping table gives a weapon (by its bullet's type and
// trajectory, its weapon type and its slot type).
struct WeaponKind {
    // "WeaponController", "MLRS" or "Patriot".
    std::string controllerClass;
    EWeaponShootType shootType = EWeaponShootType::RAY;
    // "", "MinePlaceTargeting", "SelfTargetMissile", "SniperTargeting",
    // "UpTowerTargeting".
    std::string targeting;
    // "Cone" (the controller's own scatter) or "Pattern" (a ScatterController).
    std::string scatter;
    // EWeaponFilterType value.
    int32_t filterType = 0;
};
WeaponKind ClassifyWeapon(const MMO::DbProxy::StaticData::weapon& w,
                          const MMO::DbProxy::StaticData::bullet* b);

// Where a vehicle slot row's mount stands on the tower, from its slot type
// and the side its name ends with ("_left", "_right", else the middle).
struct SlotPlacement {
    float x = 0, y = 0, z = 0;
    bool isRight = false;
    // Armour slots carry no weapon view.
    bool visual = true;
    // kNoChunk: the mount has no hit box.
    EChunks chunk = kNoChunk;
};
// Throws ContentError for a slot type the table does not know.
SlotPlacement PlaceSlot(const MMO::DbProxy::StaticData::vehicle_slots& slot);

class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct GeneratedFile {
    // Relative to the content root, '/' separated, with ".json".
    std::string path;
    std::string text;
};

// Every generated file, sorted by path. Throws ContentError for rows it
// cannot place (an absent key column, an unknown slot type, a negative id).
std::vector<GeneratedFile> GenerateContent(const MMO::DbProxy::StaticData::Data& db);

}  // namespace Battle::Content
