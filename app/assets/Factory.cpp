/*
 * Holds the catalogue of battle content and creates scene objects from it. Load fills the lists
 * from the "ObjectsFactory" JSON text, and Init then builds the name index and fresh object pools.
 * Bullets and effects come from pools, while named objects and interactors are instantiated
 * directly in the scene. Weapon, skin, vehicle image and box lookups go to the per-client tables
 * instead, and weapon names to the static database. Many lists are addressed by position, so an
 * entry's index is its id and the loaders keep a place even for unusable entries.
 */
#include "app/assets/Factory.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "app/assets/ObjectInPool.h"
#include "base/JsonTreeBuilder.h"
#include "base/QuotePrefix.h"
#include "client/game/ItemView.h"
#include "database/StaticDb.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

using nlohmann::json;
using namespace Oradun::Engine;
using namespace ResourceManagment;
namespace StaticData = MMO::DbProxy::StaticData;

namespace Battle {

namespace {

// Content tables nest a few levels; anything deeper is not ours.
constexpr int kMaxJsonDepth = 32;
std::string Str(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// Gives a missing or mistyped key as an empty array, so the loops in Load simply do nothing. The
// empty value is static because a reference to it is returned.
const json& Array(const json& j, const char* key) {
    static const json empty = json::array();
    auto it = j.find(key);
    return it != j.end() && it->is_array() ? *it : empty;
}
// Elements that are not numbers are left out and the later ones move up: [1, "x", 0.5] gives two
// values. The result can have any length, so users must check its size.
std::vector<float> Color(const json& arr) {
    std::vector<float> rgba;
    if (arr.is_array())
        for (const json& c : arr)
            if (c.is_number()) rgba.push_back(c.get<float>());
    return rgba;
}
std::string Name(const Zoz2Od::VariantRef<Oradun::Vorb::NString>& v) {
    return v && !v->IsNull() && v->Value() ? *v->Value() : std::string();
}
}  // namespace

Factory::Factory(EngineContext& ctx) : m_ctx(ctx) {
    // Registered before any template is instantiated, so the scene's type registry knows the pool
    // component when one asks for it.
    ObjectInPool::Register(ctx.Module<Scene>().Types());
    // Without the text the lists stay empty, yet Init must still run, as the spawn methods use the
    // pools without a null check.
    if (auto text = ctx.Module<AssetStore>().LoadText("ObjectsFactory"))
        Load(*text);
    else
        Init();
}

Factory& Factory::Instance() {
    return EngineContext::Current().Module<Factory>();
}

// Replaces the whole catalogue. Everything is cleared first, so nothing of an earlier text
// survives, even when the new one is refused.
void Factory::Load(const std::string& text) {
    m_myTeamColor.clear();
    m_enemyTeamColor.clear();
    m_arObjects.clear();
    m_weaponInLevelView = m_hitEffectBody = m_hitEffectHead = nullptr;
    m_hats.clear();
    m_missingHitsSound.clear();
    m_squadColors.clear();
    m_weaponUpgradesInfo.clear();
    m_bullets.clear();
    m_interactors.clear();
    m_emoji.clear();
    m_vehicles.clear();
    m_grades.clear();
    m_levelIcons.clear();
    m_bundleimages.clear();
    m_priceSprites.clear();
    try {
        // A parse error names a short prefix of the text, never all of it.
        Oradun::JsonTree::ParseFailure failure;
        const std::optional<json> parsed = Oradun::JsonTree::Parse<json>(text, kMaxJsonDepth, &failure);
        if (!parsed) throw std::runtime_error(failure.reason);
        const json& doc = *parsed;
        AssetStore& store = m_ctx.Module<AssetStore>();
        // An empty name gives a null template instead of asking the store for it. The entry is
        // still added, which keeps the index of those behind it: for ["a", 5, "b"] the second
        // bullet is null and "b" stays bullet 2.
        auto tmpl = [&](const std::string& name) {
            return name.empty() ? nullptr : store.LoadTemplate(name);
        };
        auto color = [&](const char* key) {
            auto it = doc.find(key);
            return it != doc.end() ? Color(*it) : std::vector<float>{};
        };
        m_myTeamColor = color("m_myTeamColor");
        m_enemyTeamColor = color("m_enemyTeamColor");
        for (const json& o : Array(doc, "m_arObjects"))
            m_arObjects.push_back({Str(o, "m_strName"), tmpl(Str(o, "m_prefab"))});
        for (const json& b : Array(doc, "m_bullets"))
            m_bullets.push_back(tmpl(b.is_string() ? b.get<std::string>() : ""));
        for (const json& i : Array(doc, "m_interactors"))
            m_interactors.push_back(tmpl(i.is_string() ? i.get<std::string>() : ""));
        // Unlike Str, json's value() throws when the element is not an object or the key has
        // another type. Such an entry ends the reading: lists filled so far stay, and those still
        // to come remain empty. The bundle images and weapon upgrades below behave the same way.
        for (const json& e : Array(doc, "m_emoji"))
            m_emoji.push_back({Str(e, "m_tag"), Str(e, "m_sprite"), e.value("m_useCloud", false),
                               e.value("m_visible2Enamy", false)});
        m_weaponInLevelView = tmpl(Str(doc, "m_weaponInLevelView"));
        m_hitEffectBody = tmpl(Str(doc, "m_hitEffectBody"));
        m_hitEffectHead = tmpl(Str(doc, "m_hitEffectHead"));
        for (const json& h : Array(doc, "m_hats"))
            m_hats.push_back(tmpl(h.is_string() ? h.get<std::string>() : ""));
        for (const json& v : Array(doc, "m_vehicles"))
            m_vehicles.push_back({v.is_string() ? v.get<std::string>() : ""});
        for (const json& g : Array(doc, "m_grades")) {
            m_grades.push_back({Str(g, "m_name"), Color(Array(g, "m_color"))});
        }
        for (const json& s : Array(doc, "m_levelIcons"))
            m_levelIcons.push_back(s.is_string() ? s.get<std::string>() : "");
        for (const json& b : Array(doc, "m_bundleimages"))
            m_bundleimages.push_back({b.value("id", 0), Str(b, "sprite")});
        for (const json& s : Array(doc, "m_priceSprites"))
            m_priceSprites.push_back(s.is_string() ? s.get<std::string>() : "");
        for (const json& s : Array(doc, "m_missingHitsSound"))
            m_missingHitsSound.push_back(s.is_string() ? s.get<std::string>() : "");
        for (const json& c : Array(doc, "m_squadColors")) m_squadColors.push_back(Color(c));
        for (const json& u : Array(doc, "m_weaponUpgradesInfo")) {
            const int id = u.value("id", 0);
            m_weaponUpgradesInfo.push_back(
                {StaticData::EWeaponUpgradeType(id), Str(u, "sprite"), Str(u, "name")});
        }
    } catch (const std::exception& e) {
        m_ctx.Log().LogError(std::string("ObjectsFactory refused: ") + e.what());
    }
    // Runs after a refused text as well, so pools and name index match whatever was read.
    Init();
}

// Replaces the pools without cleaning up the old ones; Cleanup does that before it calls this.
void Factory::NewPools() {
    Scene& scene = m_ctx.Module<Scene>();
    AssetStore& store = m_ctx.Module<AssetStore>();
    m_effectsPool = std::make_shared<ObjectsPool>(scene, store);
    m_bulletsPool = std::make_shared<ObjectsPool>(scene, store);
    m_uiPool = std::make_shared<ObjectsPool>(scene, store);
}

void Factory::Init() {
    NewPools();
    m_arName2Obj.clear();
    for (const ObjectInfo& info : m_arObjects) {
        // emplace keeps the entry already there, so of two objects with one name the first in the
        // list wins and the second is only logged.
        if (!m_arName2Obj.emplace(info.m_strName, info).second)
            m_ctx.Log().LogError("Dublicate object name! - " + Oradun::QuotePrefix(info.m_strName));
    }
}

// Index check for the lists where position is the id; valid values run from 0 to size - 1. It logs
// each failure, so lookups that are meant to miss quietly test the range themselves.
bool Factory::InRange(size_t size, int index, std::string_view what) const {
    if (index >= 0 && size_t(index) < size) return true;
    m_ctx.Log().LogError("Invalid " + std::string(what) + " ID! - " + std::to_string(index));
    return false;
}

// Makes a new scene object on each call, outside the pools. An unknown name and a known one whose
// template did not load are both logged and give null.
Transform* Factory::InstanceObject(std::string_view strName, const Vector3& vPos, const Quaternion& qRol) {
    auto it = m_arName2Obj.find(strName);
    if (it == m_arName2Obj.end() || !it->second.m_prefab) {
        m_ctx.Log().LogError("Invalid object name! - " + Oradun::QuotePrefix(strName));
        return nullptr;
    }
    // The game singleton, its one caller, puts it under the battle-mode view.
    InstantiateParams params;
    params.position = vPos;
    params.rotation = qRol;
    SceneObject* obj = Instantiate(m_ctx.Module<Scene>(), *it->second.m_prefab, params);
    return obj ? &obj->GetTransform() : nullptr;
}

Transform* Factory::InstanceObject(std::string_view strName, const Vector3& vPos) {
    return InstanceObject(strName, vPos, Quaternion::Identity());
}

// Takes the bullet from the bullet pool. The id may be in range and still hold a null template,
// which is passed on to the pool; a null from the pool is returned as null.
Transform* Factory::InstanceBullet(int iBulletId, const Vector3& vPos, const Quaternion& qRol) {
    if (!InRange(m_bullets.size(), iBulletId, "bullet")) return nullptr;
    ObjectInPool* p = m_bulletsPool->Instantiate(m_bullets[size_t(iBulletId)], vPos, qRol, true);
    return p ? &p->Object().GetTransform() : nullptr;
}

Transform* Factory::InstanceBullet(int iBulletId, const Vector3& vPos) {
    return InstanceBullet(iBulletId, vPos, Quaternion::Identity());
}

// Places the new object at the parent's position and rotation and under the parent. A bad id or an
// empty entry gives null without a log line; the instance id is ignored.
SceneObject* Factory::InstanceInteractor(int iInteratorId, int /*iInstanceId*/, Transform& parent) {
    if (iInteratorId < 0 || size_t(iInteratorId) >= m_interactors.size() ||
        !m_interactors[size_t(iInteratorId)])
        return nullptr;
    InstantiateParams params;
    params.position = parent.Position();
    params.rotation = parent.Rotation();
    params.parent = &parent;
    return Instantiate(m_ctx.Module<Scene>(), *m_interactors[size_t(iInteratorId)], params);
}

ObjectInPool* Factory::SpawnEffect(const TemplatePtr& tmpl, const Vector3& vPos, const Quaternion& qRol,
                                   float fNotUseTime) {
    ObjectInPool* p = m_effectsPool->Instantiate(tmpl, vPos, qRol, true);
    if (!p) return nullptr;
    // The longer of the requested time and the object's own delete time wins: 2 and 5 give 5. When
    // neither is above zero SetNoUse is not called, and the caller must see to the object's
    // return.
    const float delay = std::max(fNotUseTime, p->m_fAvtoDeleteTime);
    if (delay > 0.0f) p->SetNoUse(delay);
    return p;
}

// Spawns at a transform and sets no release time here, unlike the overload with a position.
ObjectInPool* Factory::SpawnEffect(const TemplatePtr& tmpl, const Transform& where) {
    return m_effectsPool->Instantiate(tmpl, where);
}

ObjectInPool* Factory::SpawnEffect(std::string_view strPrefabName, const Transform& where) {
    return m_effectsPool->Instantiate(strPrefabName, where);
}

// An entry that was not a string in the JSON is still returned, as a reference with an empty name;
// only an index out of range gives nullopt.
std::optional<AssetRef> Factory::GetVehicleResourceRef(int vehicleId) const {
    if (!InRange(m_vehicles.size(), vehicleId, "vehicle")) return std::nullopt;
    return m_vehicles[size_t(vehicleId)];
}

// Returns a pointer into the client's weapon table. It stays valid after the local share ends
// because the table slot holds another, until WeaponsDb::UseResource drops that table, so it
// should be used at once and not stored.
const WeaponInfoAsset* Factory::GetWeaponInfoAsset(int iWeaponId) const {
    const auto table = WeaponsDb::Instance(m_ctx);
    if (!table || !InRange(table->db.size(), iWeaponId, "weapon")) return nullptr;
    return &table->db[size_t(iWeaponId)];
}

std::optional<AssetRef> Factory::GetWeaponViewResourceRef(int weaponId) const {
    if (const WeaponInfoAsset* row = GetWeaponInfoAsset(weaponId)) return row->view;
    return std::nullopt;
}

std::optional<AssetRef> Factory::GetWeaponControllerResourceRef(int weaponId) const {
    if (const WeaponInfoAsset* row = GetWeaponInfoAsset(weaponId)) return row->controller;
    return std::nullopt;
}

// Does its own range test so that an unknown weapon gives an empty name without an error in the
// log.
std::string Factory::GetWeaponSprite(int iWeaponId) const {
    const auto table = WeaponsDb::Instance(m_ctx);
    if (!table || iWeaponId < 0 || size_t(iWeaponId) >= table->db.size()) return {};
    return table->db[size_t(iWeaponId)].icon;
}

// Copies the full table on each call, so the result is independent of a later table change but not
// meant for use in a loop.
std::vector<WeaponInfoAsset> Factory::GetAllWeapons() const {
    const auto table = WeaponsDb::Instance(m_ctx);
    return table ? table->db : std::vector<WeaponInfoAsset>{};
}

std::vector<WeaponSkinInfoAsset> Factory::GetWeaponSkinsAll(int weaponId) const {
    if (const auto table = WeaponSkinsDb::Instance(m_ctx))
        for (const auto& entry : table->db)
            if (entry.id == weaponId) return entry.skins;
    return {};
}

// Searches the skins of all weapons, as custom item ids are not tied to one here. An id of -1
// would match the first default skin of any weapon, so that case belongs to FindDefaultSkin. The
// pointer lives as long as the kept skin table.
const WeaponSkinInfoAsset* Factory::FindSkin(int customItemId) const {
    if (const auto table = WeaponSkinsDb::Instance(m_ctx))
        for (const auto& entry : table->db)
            for (const auto& skin : entry.skins)
                if (skin.id == customItemId) return &skin;
    return nullptr;
}

// The default skin is the one with id -1, which is also what a skin row without an id reads as.
// Null when the weapon has no such row.
const WeaponSkinInfoAsset* Factory::FindDefaultSkin(int weaponId) const {
    if (const auto table = WeaponSkinsDb::Instance(m_ctx))
        for (const auto& entry : table->db)
            if (entry.id == weaponId)
                for (const auto& skin : entry.skins)
                    if (skin.id == -1) return &skin;
    return nullptr;
}

std::string Factory::GetWeaponSkinIcon(int customItemId) const {
    const auto* skin = FindSkin(customItemId);
    return skin ? skin->icon : std::string();
}

// Each call loads a new skin object that belongs to the caller; null for an unknown id.
std::shared_ptr<WeaponSkinInfo> Factory::GetWeaponSkin(int customItemId) const {
    const auto* skin = FindSkin(customItemId);
    return skin ? skin->Load(m_ctx) : nullptr;
}

std::string Factory::GetWeaponDefaultSkinIcon(int weaponId) const {
    const auto* skin = FindDefaultSkin(weaponId);
    return skin ? skin->icon : std::string();
}

std::shared_ptr<WeaponSkinInfo> Factory::GetWeaponDefaultSkin(int weaponId) const {
    const auto* skin = FindDefaultSkin(weaponId);
    return skin ? skin->Load(m_ctx) : nullptr;
}

// Matches on the row's id, not its position, so the image table may have gaps and any order. A
// table that failed to load ends in the same error line as an unknown id, as it does in the three
// lookups below.
std::string Factory::FindVehicleSprite(int id) const {
    if (const auto table = VehicleImagesDb::Instance(m_ctx))
        for (const auto& row : table->db)
            if (row.id == id) return row.sprite;
    m_ctx.Log().LogError("Invalid vehicle ID! - " + std::to_string(id));
    return {};
}

std::string Factory::FindVehicleHands(int id) const {
    if (const auto table = VehicleImagesDb::Instance(m_ctx))
        for (const auto& row : table->db)
            if (row.id == id) return row.textureHands;
    m_ctx.Log().LogError("Invalid vehicle ID! - " + std::to_string(id));
    return {};
}

std::string Factory::FindBoxSprite(int id) const {
    if (const auto table = BoxInfoDb::Instance(m_ctx))
        for (const auto& row : table->db)
            if (row.id == id) return row.sprite;
    m_ctx.Log().LogError("Invalid box ID! - " + std::to_string(id));
    return {};
}

std::string Factory::FindBoxOpenSprite(int id) const {
    if (const auto table = BoxInfoDb::Instance(m_ctx))
        for (const auto& row : table->db)
            if (row.id == id) return row.openSprite;
    m_ctx.Log().LogError("Invalid box ID! - " + std::to_string(id));
    return {};
}

std::string Factory::GetBundleSprite(int bID) const {
    for (const Bundle& b : m_bundleimages)
        if (b.id == bID) return b.sprite;
    return {};
}

std::string Factory::GetPriceSprite(bool isHard) const {
    // The sprite list has a fixed order: index 0 for the ordinary price, index 1 for the hard one.
    // A shorter list gives an empty name.
    const size_t at = isHard ? 1 : 0;
    return at < m_priceSprites.size() ? m_priceSprites[at] : std::string();
}

std::optional<std::vector<float>> Factory::GetGradeColor(int grade) const {
    if (!InRange(m_grades.size(), grade, "grade")) return std::nullopt;
    return m_grades[size_t(grade)].m_color;
}

std::string Factory::GetLevelIcon(int level) const {
    if (m_levelIcons.empty() || level < 0) return {};
    // Levels beyond the list use the last icon: with 5 icons, level 9 takes index 4. The empty
    // list was ruled out above, since size() - 1 would wrap around for it.
    return m_levelIcons[std::min(size_t(level), m_levelIcons.size() - 1)];
}

std::optional<EmojiInfo> Factory::FindEmoji(std::string_view tag) const {
    for (const EmojiInfo& e : m_emoji)
        if (e.m_tag == tag) return e;
    return std::nullopt;
}

// An upgrade type without an entry gives a default-constructed info and no log line, so callers
// cannot take a returned info as proof that the type is listed.
WeaponUpgradeTypeInfo Factory::GetWeaponUpgradeTypeInfo(StaticData::EWeaponUpgradeType tp) const {
    for (const WeaponUpgradeTypeInfo& info : m_weaponUpgradesInfo)
        if (info.id == tp) return info;
    return {};
}

// Null has two causes: an index out of range, which is logged, and an entry whose template is
// missing, which is not.
Factory::TemplatePtr Factory::GetHat(int customItemId) const {
    if (!InRange(m_hats.size(), customItemId, "hat")) return nullptr;
    return m_hats[size_t(customItemId)];
}

// Builds rich text with the weapon name in bold. A negative customItemId means no skin and gives
// the name alone; otherwise weapon "A" with item "B" reads "A | B", where the bold part ends after
// the bar. An id missing from the database is logged and gives an empty string, while a row with a
// null name only leaves that part blank.
std::string Factory::GetWeaponName(int weaponId, int customItemId) const {
    const StaticData::Data& db = MMO::DbProxy::StaticDb::Instance();
    const auto* weapon = db.weapon ? db.weapon->Find(weaponId) : nullptr;
    if (!weapon || !*weapon) {
        m_ctx.Log().LogError("Invalid weapon ID! - " + std::to_string(weaponId));
        return {};
    }
    const std::string weaponName = Name((*weapon)->name);
    if (customItemId < 0) return "<b>" + weaponName + "</b>";
    const auto* item = db.custom_item ? db.custom_item->Find(customItemId) : nullptr;
    if (!item || !*item) {
        m_ctx.Log().LogError("Invalid custom item ID! - " + std::to_string(customItemId));
        return {};
    }
    return "<b>" + weaponName + " | </b>" + Name((*item)->name);
}

// Cleans up all three pools and then starts with new ones, so the factory can spawn again straight
// away. The catalogue and the name index are left as they are.
void Factory::Cleanup() {
    m_effectsPool->Cleanup();
    m_bulletsPool->Cleanup();
    m_uiPool->Cleanup();
    NewPools();
}

void Factory::DumpPoolInfo() const {
    EngineLog& log = m_ctx.Log();
    log.Log("Count:" + std::to_string(m_bulletsPool->ObjectsUsed()));
    // Looks through the bullet pool only and logs entries that are null or whose object has no
    // ItemView component; it changes nothing.
    m_bulletsPool->ForEachInstance([&log](const std::string&, ObjectInPool* p) {
        if (!p)
            log.Log("NULLABLE OBJECT FOUND!");
        else if (!p->Object().GetComponent<MMO::Client::Vantor::Items::ItemView>())
            log.Log("LevelObjects.ItemView = null OBJECT FOUND!");
    });
}

}  // namespace Battle
