#pragma once
// The asset catalogue of one client (ctx.Module<Factory>(), Factory::Instance()):
// named templates, bullet and interactor templates, vehicle visuals and the
// lookups into the asset tables, and the effect, bullet and UI pools. Built
// from the data asset "ObjectsFactory" (empty when it is missing or refused).
// Every lookup by an id the database supplies is bounds-checked: out of
// range logs an error and gives none.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/assets/AssetTables.h"
#include "app/assets/ObjectInPool.h"
#include "app/assets/ObjectsPool.h"
#include "client/game/world/IPoolObjectsFactory.h"
#include "database/StaticDataEnums.h"
#include "engine/assets/AssetRef.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace Oradun::Engine {
class EngineContext;
class Transform;
}  // namespace Oradun::Engine

namespace Battle {

struct ObjectInfo {
    std::string m_strName;
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> m_prefab;
};
struct EmojiInfo {
    std::string m_tag;
    std::string m_sprite;
    bool m_useCloud = false;
    bool m_visible2Enamy = false;
};
struct GradeInfo {
    std::string m_name;
    // RGBA, 0..1.
    std::vector<float> m_color;
};
struct Bundle {
    int id = 0;
    std::string sprite;
};
struct WeaponUpgradeTypeInfo {
    // 0 in the empty entry.
    MMO::DbProxy::StaticData::EWeaponUpgradeType id{};
    std::string sprite;
    std::string name;
};

// The effects pool of the battle's level objects too (NetGame::PoolObjectsFactory).
class Factory : public MMO::Client::Vantor::World::IPoolObjectsFactory {
public:
    using TemplatePtr = ObjectsPool::TemplatePtr;

    explicit Factory(Oradun::Engine::EngineContext& ctx);
    // The catalogue of the current context.
    static Factory& Instance();

    // Replaces the content with the catalogue's JSON text and runs Init.
    void Load(const std::string& json);

    Oradun::Engine::Transform* InstanceObject(std::string_view strName, const Oradun::Engine::Vector3& vPos,
                                              const Oradun::Engine::Quaternion& qRol);
    Oradun::Engine::Transform* InstanceObject(std::string_view strName, const Oradun::Engine::Vector3& vPos);
    Oradun::Engine::Transform* InstanceBullet(int iBulletId, const Oradun::Engine::Vector3& vPos,
                                              const Oradun::Engine::Quaternion& qRol);
    Oradun::Engine::Transform* InstanceBullet(int iBulletId, const Oradun::Engine::Vector3& vPos);
    Oradun::Engine::SceneObject* InstanceInteractor(int iInteratorId, int iInstanceId,
                                                    Oradun::Engine::Transform& parent);

    ObjectInPool* SpawnEffect(const TemplatePtr& tmpl, const Oradun::Engine::Vector3& vPos,
                              const Oradun::Engine::Quaternion& qRol, float fNotUseTime) override;
    ObjectInPool* SpawnEffect(const TemplatePtr& tmpl, const Oradun::Engine::Transform& where);
    ObjectInPool* SpawnEffect(std::string_view strPrefabName, const Oradun::Engine::Transform& where);

    std::optional<Oradun::Engine::AssetRef> GetVehicleResourceRef(int vehicleId) const;
    std::optional<Oradun::Engine::AssetRef> GetWeaponViewResourceRef(int weaponId) const;
    std::optional<Oradun::Engine::AssetRef> GetWeaponControllerResourceRef(int weaponId) const;
    const ResourceManagment::WeaponInfoAsset* GetWeaponInfoAsset(int iWeaponId) const;
    std::string GetWeaponSprite(int iWeaponId) const;
    std::string GetWeaponSpriteHd(int iWeaponId) const { return GetWeaponSprite(iWeaponId); }
    std::vector<ResourceManagment::WeaponInfoAsset> GetAllWeapons() const;
    std::vector<ResourceManagment::WeaponSkinInfoAsset> GetWeaponSkinsAll(int weaponId) const;
    std::string GetWeaponSkinIcon(int customItemId) const;
    std::shared_ptr<ResourceManagment::WeaponSkinInfo> GetWeaponSkin(int customItemId) const;
    std::string GetWeaponDefaultSkinIcon(int weaponId) const;
    std::shared_ptr<ResourceManagment::WeaponSkinInfo> GetWeaponDefaultSkin(int weaponId) const;
    std::string FindVehicleSprite(int id) const;
    std::string FindVehicleHands(int id) const;
    std::string FindBoxSprite(int id) const;
    std::string FindBoxOpenSprite(int id) const;
    std::string GetBundleSprite(int bID) const;
    std::string GetPriceSprite(bool isHard) const;
    std::optional<std::vector<float>> GetGradeColor(int grade) const;
    std::string GetLevelIcon(int level) const;
    std::optional<EmojiInfo> FindEmoji(std::string_view tag) const;
    WeaponUpgradeTypeInfo GetWeaponUpgradeTypeInfo(MMO::DbProxy::StaticData::EWeaponUpgradeType tp) const;
    // The hat of a custom item id.
    TemplatePtr GetHat(int customItemId) const;
    // "<b>weapon</b>", or "<b>weapon | </b>custom item" for a skin; empty
    // when the live database has no such weapon or custom item.
    std::string GetWeaponName(int weaponId, int customItemId) const;

    void Cleanup();
    // The bullet pool's used count, then a line for every instance of it
    // that is destroyed or carries no item view.
    void DumpPoolInfo() const;

    ObjectsPool& EffectsPool() { return *m_effectsPool; }
    ObjectsPool& BulletsPool() { return *m_bulletsPool; }
    ObjectsPool& UiPool() { return *m_uiPool; }
    const std::map<std::string, ObjectInfo, std::less<>>& Objects() const { return m_arName2Obj; }

    // RGBA, 0..1.
    std::vector<float> m_myTeamColor;
    std::vector<float> m_enemyTeamColor;
    std::vector<ObjectInfo> m_arObjects;
    std::vector<TemplatePtr> m_bullets;
    std::vector<TemplatePtr> m_interactors;
    std::vector<EmojiInfo> m_emoji;
    TemplatePtr m_weaponInLevelView;
    TemplatePtr m_hitEffectBody, m_hitEffectHead;
    // Indexed by custom item id; an entry may be empty.
    std::vector<TemplatePtr> m_hats;
    std::vector<Oradun::Engine::AssetRef> m_vehicles;
    std::vector<GradeInfo> m_grades;
    std::vector<std::string> m_levelIcons;
    std::vector<Bundle> m_bundleimages;
    std::vector<std::string> m_priceSprites;
    // Clip names in the content folder.
    std::vector<std::string> m_missingHitsSound;
    // RGBA, 0..1, one per group member slot.
    std::vector<std::vector<float>> m_squadColors;
    std::vector<WeaponUpgradeTypeInfo> m_weaponUpgradesInfo;

private:
    void Init();
    void NewPools();
    bool InRange(size_t size, int index, std::string_view what) const;
    const ResourceManagment::WeaponSkinInfoAsset* FindSkin(int customItemId) const;
    const ResourceManagment::WeaponSkinInfoAsset* FindDefaultSkin(int weaponId) const;

    Oradun::Engine::EngineContext& m_ctx;
    std::map<std::string, ObjectInfo, std::less<>> m_arName2Obj;
    std::shared_ptr<ObjectsPool> m_effectsPool, m_bulletsPool, m_uiPool;
};

}  // namespace Battle
