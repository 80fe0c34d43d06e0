/*
 * Reads JSON content tables into typed rows and keeps one loaded table of each type per client.
 * The Instance methods all go through LoadTable, which returns the table in the client's TableSlot
 * or else loads the text, parses it and hands every element of the "db" array to the Read overload
 * for that row type. Missing or mistyped fields fall back to defaults instead of failing the
 * table. WeaponSkinInfoAsset::Load then turns a skin row into a skin with its template loaded.
 */
#include "app/assets/AssetTables.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "base/JsonTreeBuilder.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/EngineContext.h"

using nlohmann::json;
using namespace Oradun::Engine;

namespace ResourceManagment {

namespace {

// Content tables nest a few levels; anything deeper is not ours.
constexpr int kMaxJsonDepth = 32;

// On a json value that is not an object, find returns end(), so a stray number or string in place
// of a row reads as empty fields. Int and Float rely on the same.
std::string Str(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// Takes whole numbers only: 3 is read, while 3.0 or "3" gives the fallback.
int Int(const json& j, const char* key, int fallback = 0) {
    auto it = j.find(key);
    return it != j.end() && it->is_number_integer() ? it->get<int>() : fallback;
}
float Float(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<float>() : 0.0f;
}

void Read(const json& j, BoxInfoAsset& r) {
    r.id = Int(j, "id");
    r.sprite = Str(j, "sprite");
    r.openSprite = Str(j, "openSprite");
}
void Read(const json& j, VehicleAsset& r) {
    r.id = Int(j, "id");
    r.sprite = Str(j, "sprite");
    r.texture = Str(j, "texture");
    r.textureHands = Str(j, "textureHands");
}
void Read(const json& j, WeaponInfoAsset& r) {
    r.id = Int(j, "id");
    r.controller.name = Str(j, "controller");
    r.icon = Str(j, "icon");
    const int filter = Int(j, "filterType");
    // A number outside the enum list becomes PISTOL: 6 stays GRENADE, 7 turns into PISTOL.
    r.filterType =
        EnumDefined(EWeaponFilterType(filter)) ? EWeaponFilterType(filter) : EWeaponFilterType::PISTOL;
    r.scatter = Float(j, "scatter");
    r.view.name = Str(j, "view");
}
void Read(const json& j, WeaponSkinInfoAsset& r) {
    // A skin without an id gets -1, the value by which Factory::FindDefaultSkin recognises a
    // weapon's default skin.
    r.id = Int(j, "id", -1);
    r.viewPrefab = Str(j, "viewPrefab");
    r.overrideMaterial = Str(j, "overrideMaterial");
    r.icon = Str(j, "icon");
}
void Read(const json& j, WeaponSkinsAsset& r) {
    r.id = Int(j, "id");
    if (auto it = j.find("skins"); it != j.end() && it->is_array())
        for (const json& s : *it) Read(s, r.skins.emplace_back());
}

// The loaded table of one client, kept for the run.
template <class Table>
struct TableSlot {
    std::shared_ptr<const Table> s_factory;
    // The asset read; kResourceName unless the client chose another.
    std::string resource{Table::kResourceName};
};

// Returns the kept table or loads it now. A failed load leaves the slot empty, so the next call
// tries again; only the refused table is logged here, not the absent text.
template <class Table>
std::shared_ptr<const Table> LoadTable(EngineContext& ctx) {
    auto& slot = ctx.Module<TableSlot<Table>>();
    if (slot.s_factory) return slot.s_factory;
    const auto text = ctx.Module<AssetStore>().LoadText(slot.resource);
    if (!text) return nullptr;
    try {
        // A parse error names a short prefix of the text, never all of it.
        Oradun::JsonTree::ParseFailure failure;
        const std::optional<json> parsed = Oradun::JsonTree::Parse<json>(*text, kMaxJsonDepth, &failure);
        if (!parsed) throw std::runtime_error(failure.reason);
        const json& doc = *parsed;
        auto table = std::make_shared<Table>();
        // A document without a "db" array gives an empty table, which is kept like any other. Each
        // element adds a row even if its fields are unreadable, so later rows keep their index,
        // which weapon lookups use as the id.
        if (auto it = doc.find("db"); it != doc.end() && it->is_array())
            for (const json& row : *it) Read(row, table->db.emplace_back());
        // Stored only after every row was read, so an exception halfway cannot leave a partial
        // table in the slot.
        slot.s_factory = table;
        return table;
    } catch (const std::exception& e) {
        ctx.Log().LogError("Table refused: " + slot.resource + ": " + e.what());
        return nullptr;
    }
}

}  // namespace

std::shared_ptr<const BoxInfoDb> BoxInfoDb::Instance(EngineContext& ctx) {
    return LoadTable<BoxInfoDb>(ctx);
}
std::shared_ptr<const VehicleImagesDb> VehicleImagesDb::Instance(EngineContext& ctx) {
    return LoadTable<VehicleImagesDb>(ctx);
}
std::shared_ptr<const WeaponsDb> WeaponsDb::Instance(EngineContext& ctx) {
    return LoadTable<WeaponsDb>(ctx);
}
// Nothing is loaded here; the next Instance call reads the new asset. Holders of the old shared
// pointer keep the old table alive, but plain pointers to its rows do not.
void WeaponsDb::UseResource(EngineContext& ctx, std::string name) {
    auto& slot = ctx.Module<TableSlot<WeaponsDb>>();
    slot.resource = std::move(name);
    slot.s_factory.reset();
}
std::shared_ptr<const WeaponSkinsDb> WeaponSkinsDb::Instance(EngineContext& ctx) {
    return LoadTable<WeaponSkinsDb>(ctx);
}

std::shared_ptr<WeaponSkinInfo> WeaponSkinInfoAsset::Load(EngineContext& ctx) const {
    auto skin = std::make_shared<WeaponSkinInfo>();
    skin->id = id;
    skin->icon = icon;
    AssetStore& store = ctx.Module<AssetStore>();
    if (!viewPrefab.empty()) skin->viewPrefab = store.LoadTemplate(viewPrefab);
    // The material's text is loaded only to see that it exists; a name that does not load leaves
    // overrideMaterial empty.
    if (!overrideMaterial.empty() && store.LoadText(overrideMaterial))
        skin->overrideMaterial = overrideMaterial;
    return skin;
}

// Cuts after the last "Resources/", then at the last dot. In
// "Assets/Resources/Export/Weapons.asset" the match is at 7, so the rest starts at 17 and loses
// ".asset". A path without "Resources" is logged and returned unchanged; one that has the word but
// no slash after it loses only its extension.
std::string ValidPath(EngineContext& ctx, const std::string& path) {
    if (path.find("Resources") == std::string::npos) {
        ctx.Log().LogError("Not an object in a resources folder.");
        ctx.Log().LogError(path);
        return path;
    }
    const size_t at = path.rfind("Resources/");
    std::string rest = at == std::string::npos ? path : path.substr(at + 10);
    const size_t dot = rest.rfind('.');
    return dot == std::string::npos ? rest : rest.substr(0, dot);
}

}  // namespace ResourceManagment
