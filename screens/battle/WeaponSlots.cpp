/*
 * Binds a HUD button to a slot of the local player's inventory, and draws the player's health. The
 * button looks its inventory slot up when the player connects and again at each spawn, takes the
 * controller loaded there and listens for later ones. Update then turns the controller's weapon
 * into an alpha, a fill and an ammo text, and rewrites the text only when the counts change. The
 * health bar polls the local view by itself and likewise rewrites its label only on a change.
 */
#include "screens/battle/WeaponSlots.h"

#include <algorithm>
#include <memory>

#include "app/game/Game.h"
#include "app/game/GameRules.h"
#include "battle/player/Player.h"
#include "battle/views/ItemView.h"
#include "battle/weapons/GsInventory.h"
#include "battle/weapons/WeaponController.h"
#include "client/game/BaseWeapon.h"
#include "client/game/Item.h"
#include "database/ContentRows.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "screens/battle/BattleRules.h"

namespace UI {

namespace {

LevelObjects::ItemView* LocalView(Oradun::Engine::EngineContext& ctx) {
    auto& game = Core::Game::Of(ctx);
    return game.Rules ? dynamic_cast<LevelObjects::ItemView*>(game.Rules->LocalPlayer()) : nullptr;
}

// Falls back both when the reference is unset and when it holds a null.
int32_t IntOr(const Zoz2Od::VariantRef<int32_t>& v, int32_t fallback) {
    return v && !v->IsNull() ? v->Value() : fallback;
}

bool IsArmor(MMO::DbProxy::StaticData::EWeaponSlotType t) {
    using T = MMO::DbProxy::StaticData::EWeaponSlotType;
    return t == T::ARMOR_HEAD || t == T::ARMOR_BODY;
}

}  // namespace

// Later rules win: a reload replaces the cooldown fill, and a disabled slot is dimmed even if it
// can fire. A shown cooldown at progress 0.25 gives a fill of 0.75. For armour the fill stays
// unset unless reloading, so Update leaves the amount RefreshAmmo drew.
LocalPlayerWeaponSlot::Frame LocalPlayerWeaponSlot::ComputeFrame(const FrameInput& in) {
    Frame out;
    out.alpha = in.canFire ? 1.0f : kDimmedAlpha;
    if (!in.armor) out.fill = in.cooldown > kMinCooldownShown ? 1.0f - in.cooldownProgress : 0.0f;
    if (in.reloading) out.fill = 1.0f - in.reloadProgress;
    if (out.fill) out.fill = std::clamp(*out.fill, 0.0f, 1.0f);
    if (!in.isEnable) out.alpha = kDimmedAlpha;
    return out;
}

// With 5 loaded and 20 stored, a consumable reads "25", a magazine of 1 reads "5" and others read
// "5/20"; stored -1 with a magazine of 30 reads "5/30". A negative c gives an empty text.
std::string LocalPlayerWeaponSlot::AmmoLabel(int32_t c, int32_t s, bool consumable, int32_t bulletsCount) {
    if (c < 0) return "";
    if (consumable) return std::to_string(c + s);
    if (bulletsCount == 1) return std::to_string(c);
    return std::to_string(c) + "/" + std::to_string(s < 0 ? bulletsCount : s);
}

void LocalPlayerWeaponSlot::Start() {
    auto& ctx = GetScene().Context();
    auto& game = Core::Game::Of(ctx);
    Oradun::Engine::ObjectHandle self = Object().Handle();
    // Runs once the local avatar itself is connected; the view is looked up
    // again then, and each respawn repeats it.
    game.WaitPlayerConnected([this, self, &ctx](Core::Game::Item&) {
        auto* obj = ctx.Module<Oradun::Engine::Scene>().Find(self);
        if (!obj) return;
        // An object may carry several slots, so the pointers are compared first; m_destroyed is
        // read only after this one is found among them.
        for (auto* slot : obj->GetComponents<LocalPlayerWeaponSlot>())
            if (slot == this && !m_destroyed) OnLocalPlayerConnected();
    });
    m_spawnSub = game.OnLocalPlayerSpawn.AddListener([this] { OnLocalPlayerConnected(); });
}

void LocalPlayerWeaponSlot::OnDestroy() {
    m_destroyed = true;
    m_spawnSub.Reset();
    m_loadSub.Reset();
}

void LocalPlayerWeaponSlot::OnLocalPlayerConnected() {
    // Shown again first, since an earlier life may have hidden it; the checks below hide it if the
    // slot does not exist.
    Object().SetActive(true);
    auto* view = LocalView(GetScene().Context());
    auto* inventory = view ? dynamic_cast<LevelObjects::GsInventory*>(view->Inventory()) : nullptr;
    if (!inventory) return;
    const auto slots = inventory->GetSlotsByType(m_weaponSlotType);
    if (m_slotIndex < 0 || static_cast<size_t>(m_slotIndex) >= slots.size()) {
        Object().SetActive(false);
        return;
    }
    auto slot =
        std::dynamic_pointer_cast<LevelObjects::GsInventorySlot>(slots[static_cast<size_t>(m_slotIndex)]);
    if (!slot) {
        Object().SetActive(false);
        return;
    }
    // An empty slot hides the button but keeps listening for a weapon.
    if (!slot->Value()) Object().SetActive(false);
    // Takes a controller that is already loaded, since the subscription below reports only later
    // loads.
    OnSuccessLoadController(slot->Controller());
    // Assigning replaces the subscription made for the previous life's slot.
    m_loadSub = slot->onSuccessLoadController.AddListener(
        [this](ResourceManagment::IWeaponController* c) { OnSuccessLoadController(c); });
}

// A null controller or one of another kind clears the binding and leaves the pictures as they are.
void LocalPlayerWeaponSlot::OnSuccessLoadController(ResourceManagment::IWeaponController* controller) {
    m_controller = dynamic_cast<LevelObjects::WeaponController*>(controller);
    m_controllerObject = m_controller ? m_controller->Object().Handle() : Oradun::Engine::ObjectHandle{};
    if (!m_controller) return;
    // Makes RefreshAmmo redraw even when the new weapon has the same counts as the last.
    m_oldBulletsCount = kForceRefresh;
    m_oldStorageBulletsCount = kForceRefresh;
    if (m_icon) m_icon->Object().SetActive(true);
    if (m_icon_empty) m_icon_empty->Object().SetActive(false);
    if (m_canvasGroup) {
        m_canvasGroup->interactable = m_controller->WeaponType() != kPassiveWeaponType;
        m_canvasGroup->alpha = 1.0f;
    }
    if (m_dropWeapon) m_dropWeapon->SetActive(true);
}

void LocalPlayerWeaponSlot::OnActivate() {
    // A press can come before Update notices that the controller's object is gone, so the handle
    // is checked before the pointer is used.
    if (Controller() && GetScene().Find(m_controllerObject)) m_controller->OneShoot();
}

// Needs a bound controller; Update checks that before calling.
void LocalPlayerWeaponSlot::RefreshAmmo() {
    const auto& weapon = m_controller->BaseWeapon();
    if (!weapon) return;
    const int32_t c = weapon->CurrBulletsCount();
    const int32_t s = weapon->StorageBulletsCount();
    if (c == m_oldBulletsCount && s == m_oldStorageBulletsCount) return;
    m_oldBulletsCount = c;
    m_oldStorageBulletsCount = s;
    const auto& row = m_controller->WeaponRecord();
    // For armour the overlay shows what has been used up: 30 left of 100 fills 0.7. The test for a
    // positive storage also keeps zero out of the division.
    if (IsArmor(m_weaponSlotType) && m_cooldown && row && IntOr(row->bullets_storage, 0) > 0)
        m_cooldown->SetFillAmount(1.0f -
                                  static_cast<float>(s) / static_cast<float>(IntOr(row->bullets_storage, 0)));
    if (!m_bulletsCount) return;
    m_bulletsCount->SetText(
        row ? AmmoLabel(c, s, IntOr(row->is_consumable, 0) == 1, IntOr(row->bullets_count, 0))
            : (c < 0 ? "" : std::to_string(c)));
}

void LocalPlayerWeaponSlot::Update() {
    // A controller whose object went is no longer this slot's.
    if (m_controller && !GetScene().Find(m_controllerObject)) m_controller = nullptr;
    if (!m_controller) return;
    const auto& weapon = m_controller->BaseWeapon();
    FrameInput in;
    in.canFire = m_controller->IsCanFire();
    in.armor = IsArmor(m_weaponSlotType);
    in.isEnable = m_isEnable;
    if (weapon) {
        in.cooldown = weapon->Cooldown();
        in.cooldownProgress = weapon->CooldownProgress();
        in.reloading = weapon->State() == MMO::Common::Events::EWeaponState::RELOAD;
        in.reloadProgress = weapon->ReloadProgress();
    }
    RefreshAmmo();
    const Frame f = ComputeFrame(in);
    m_controller->IsEnable = m_isEnable;
    if (m_canvasGroup) m_canvasGroup->alpha = f.alpha;
    if (f.fill && m_cooldown) m_cooldown->SetFillAmount(*f.fill);
}

// Negative health reads as 0.
std::string LocalPlayerHpBar::Label(int32_t hp, int32_t max) {
    return std::to_string(std::max(hp, 0)) + "<size=14> / " + std::to_string(max) + "</size>";
}

void LocalPlayerHpBar::Start() {
    if (m_progress) m_progress->SetFillAmount(1.0f);
    // The label's markup is meant; other texts show tags as typed.
    if (m_hpValue) m_hpValue->supportRichText = true;
}

void LocalPlayerHpBar::Update() {
    auto* view = LocalView(GetScene().Context());
    if (!view) return;
    if (auto* pl = dynamic_cast<LevelObjects::Player*>(view))
        if (m_progress) m_progress->SetFillAmount(pl->HpProgress);
    const auto& item = view->BoundItem();
    if (!item) return;
    int32_t hp = 0, max = 0;
    // Both values are needed; with one missing the old label stays.
    if (!Rules::GameRules::TryReadValue("hp", item->Property(), hp) ||
        !Rules::GameRules::TryReadValue("hp.max", item->Property(), max))
        return;
    if (hp == oldHpVal && max == oldHpMaxVal) return;
    oldHpVal = hp;
    oldHpMaxVal = max;
    if (m_hpValue) m_hpValue->SetText(Label(hp, max));
}

}  // namespace UI
