/*
 * Turns a pushed event code into a handler that applies the decoded event to one NetGame.
 * MakeHandler picks the step, Bind wraps it in a typed handler, and ToScene does the same for
 * messages meant for the active scene. Items enter the cache through Subscribe and
 * CreateOwnerActor and leave it through Remove. Steps on an existing item look it up when the
 * event arrives and do nothing if it is not cached. The handlers hold a bare pointer to the
 * NetGame, so they must not be run after it is gone.
 */
#include "client/game/WorldEvents.h"

#include "client/game/Bullet.h"
#include "client/game/ForeignItem.h"
#include "client/game/GameOperations.h"
#include "client/game/MyItem.h"
#include "client/game/NetGame.h"
#include "client/game/Weapon.h"
#include "client/game/world/Scene.h"
#include "model/events/BattleEvents.h"
#include "model/events/EventHandler.h"
#include "model/events/GameEnd.h"
#include "model/events/ItemEvents.h"
#include "model/events/SceneEvents.h"

namespace MMO::Client::Vantor::WorldEvents {

namespace Ev = MMO::Common::Events;
using Ev::EDataType;
using Ev::EItemType;

namespace {

// The caller names only the event type T; F is deduced from the step, which is moved into the
// handler.
template <class T, class F>
std::shared_ptr<Ev::IEventHandler> Bind(F fn) {
    return std::make_shared<Ev::EventHandler<T>>(std::move(fn));
}

// The type arrives as the event's raw byte and is cast without a range check. Callers must test
// the result, which is null when no such item is cached.
std::shared_ptr<Item> Find(NetGame& game, uint8_t type, int32_t id) {
    return game.TryGetItem(static_cast<EItemType>(type), id);
}

void Remove(NetGame& game, uint8_t type, int32_t id) {
    // The local shared pointer keeps the item alive after the cache lets go of it, so the flag can
    // still be written. IsDestroyed takes RemoveItem's result: it becomes true only if the removal
    // succeeded.
    if (auto item = Find(game, type, id)) item->IsDestroyed = game.RemoveItem(item);
}

// Handles both a new item and a repeated announcement of a cached one. A cached item is never
// rebuilt, so references to it stay valid; it is only refreshed and moved. A new one is built by
// type, placed, cached and, if an avatar, equipped and asked for its properties.
void Subscribe(NetGame& game, const Ev::ItemSubscribed& e) {
    const MMO::Common::Vec3 position(e.m_positionX, e.m_positionY, e.m_positionZ);
    if (auto cached = Find(game, e.m_itemType, e.m_itemId)) {
        // The local player's own avatar is neither refetched nor moved by an announcement.
        if (cached->IsMine()) return;
        // The test is for any difference, not for a newer number: cached 4 against announced 6
        // requests the properties, and so does 6 against 4, while 4 against 4 sends nothing.
        if (e.m_propertiesRevision != cached->PropertyRevision)
            Operations::GetProperties::SendRequest(game, *cached, nullptr);
        cached->Teleport(position, e.m_rotation);
        return;
    }
    std::shared_ptr<Item> item;
    switch (static_cast<EItemType>(e.m_itemType)) {
        case EItemType::Weapon:
            item = std::make_shared<Items::Weapon>(e.m_itemId, EItemType::Weapon, game, e.m_avatarsItemId,
                                                   e.m_replication);
            break;
        case EItemType::Bullet:
            item = std::make_shared<Items::Bullet>(e.m_itemId, EItemType::Bullet, game, e.m_avatarsItemId,
                                                   e.m_replication);
            break;
        case EItemType::Avatar: {
            // The AI type travels inside the optional replication snapshot; without one the value
            // 0 is used.
            const auto ai = static_cast<Item::EAiType>(e.m_replication ? e.m_replication->m_aiType : 0);
            item = std::make_shared<ForeignItem>(e.m_itemId, EItemType::Avatar, ai, game, e.m_avatarsItemId,
                                                 e.m_replication);
            break;
        }
        default:
            // A type not listed above creates nothing and enters no cache, so later events for
            // that item find no target and are dropped.
            return;
    }
    // Placed before it enters the cache, so that no lookup can return it at its default position.
    item->Teleport(position, e.m_rotation);
    game.AddItem(item);
    // Weapon shares the ForeignItem base with foreign avatars, so the cast alone is not relied on
    // to tell them apart and the type is checked as well. Weapons and bullets are finished once
    // cached: they get no equipment and no property request.
    if (auto avatar = std::dynamic_pointer_cast<AvatarItem>(item);
        avatar && item->Type() == EItemType::Avatar) {
        if (e.m_equipment) avatar->InitEquip(*e.m_equipment);
        Operations::GetProperties::SendRequest(game, *avatar, nullptr);
    }
}

// Makes a new local avatar for the announced id, on first spawn and on respawn alike. The avatar
// becomes the connection's own before its property request goes out, and the spawn itself waits
// for the first property set rather than for this event.
void CreateOwnerActor(NetGame& game, const Ev::Sv2Cl_CreateOwnerActor& e) {
    // An avatar still cached under the id is the old self of a respawn (or a
    // foreign announcement of it): removed first, its view released, so the
    // new one enters the cache and the local player is never lost.
    if (auto old = game.TryGetItem(EItemType::Avatar, e.itemId)) old->IsDestroyed = game.RemoveItem(old);
    auto avatar = std::make_shared<MyItem>(e.itemId, EItemType::Avatar, game);
    game.SetAvatar(avatar);
    Operations::GetProperties::SendRequest(game, *avatar, nullptr);
    // The first full set spawns the local player; the item owns the
    // one-shot subscription, which ends itself.
    auto sub = std::make_shared<Oradun::Engine::Subscription>();
    // The listener is stored inside the avatar's own SetProperty, so a strong pointer here would
    // make the avatar keep itself alive. The subscription is held through a shared pointer because
    // its value exists only after AddListener returns, when the lambda has already been built.
    std::weak_ptr<MyItem> weak = avatar;
    *sub = avatar->SetProperty.AddListener([&game, weak, sub](Item&) {
        auto self = weak.lock();
        // Taken out of the shared holder so that the subscription ends with this call. Being
        // declared after self, it is destroyed first, while the avatar is still held.
        Oradun::Engine::Subscription end = std::move(*sub);
        if (self) game.OnLocalPlayerLoadedProperties(*self);
    });
    // Without a start position the avatar is not placed (the origin is no
    // position); its first move or teleport places it.
    if (e.position) avatar->Teleport(*e.position, e.rotation);
    game.AddItem(avatar);
    if (e.equip) avatar->InitEquip(*e.equip);
    if (e.position) avatar->Teleport(*e.position, e.rotation);
}

// A scene message: handed to the active scene; none active drops it.
template <class T, class F>
std::shared_ptr<Ev::IEventHandler> ToScene(NetGame* g, F step) {
    return Bind<T>([g, step](const T& e) {
        // Read when the event arrives, not when the handler is made: a handler made before the
        // level starts works once the level has registered its scene.
        World::Scene* scene = g->Scene();
        if (!scene) {
            g->LogPeerError("Scene event without a scene",
                            std::string("NET: no active scene for event ") + std::string(EnumName(e.Type())));
            return;
        }
        (scene->*step)(e);
    });
}

}  // namespace

// Nothing is looked up here; the item, scene or listener is resolved each time the handler runs. A
// new event needs its own case here, otherwise its code yields null.
std::shared_ptr<Ev::IEventHandler> MakeHandler(NetGame& game, EDataType code) {
    NetGame* g = &game;
    switch (code) {
        case EDataType::ItemDestroyed:
            return Bind<Ev::ItemDestroyed>([g](const auto& e) { Remove(*g, e.m_itemType, e.m_itemId); });
        case EDataType::ItemSubscribed:
            return Bind<Ev::ItemSubscribed>([g](const auto& e) { Subscribe(*g, e); });
        case EDataType::ItemUnsubscribed:
            // Handled like a destruction: the item leaves the cache, and a later ItemSubscribed
            // for it builds a new object instead of reviving the old one.
            return Bind<Ev::ItemUnsubscribed>([g](const auto& e) { Remove(*g, e.m_itemType, e.m_itemId); });
        case EDataType::ItemMoved:
            return Bind<Ev::ItemMoved>([g](const auto& e) {
                // The lookup is fixed to avatars, so the id of a weapon or bullet moves nothing.
                if (auto item = g->TryGetItem(EItemType::Avatar, e.m_itemId)) item->Move(e);
            });
        case EDataType::ItemLookToPoint:
            return Bind<Ev::ItemLookToPoint>([g](const auto& e) {
                if (auto item = Find(*g, e.m_itemType, e.m_itemId))
                    item->LookTo(MMO::Common::Vec3(e.m_fTargetX, e.m_fTargetY, e.m_fTargetZ));
            });
        case EDataType::ItemChangeState:
            return Bind<Ev::ItemChangeState>([g](const auto& e) {
                if (auto item = Find(*g, e.m_itemType, e.m_itemId))
                    item->OnChangeState(static_cast<Item::EItemStates>(e.m_iNewState),
                                        static_cast<Item::EItemStates>(e.m_iOldState));
            });
        case EDataType::ItemTeleport:
            return Bind<Ev::ItemTeleport>([g](const auto& e) {
                if (auto item = Find(*g, e.m_itemType, e.m_itemId))
                    item->Teleport(MMO::Common::Vec3(e.m_fTargetX, e.m_fTargetY, e.m_fTargetZ),
                                   e.m_fRotation);
            });
        case EDataType::ItemProperties:
            return Bind<Ev::ItemProperties>([g](const auto& e) {
                // Without a table the item keeps its own, and its revision.
                if (!e.m_properties) return;
                // The revision is handed over together with the table, because Subscribe compares
                // the item's revision with the announced one to decide whether to fetch again.
                if (auto item = Find(*g, e.m_itemType, e.m_itemId))
                    item->OnSetPropertiesFromSv(e.m_properties->ToHashtable(), e.m_revisionId);
            });
        case EDataType::ItemPropertiesChanged:
            return Bind<Ev::ItemPropertiesChanged>([g](const auto& e) {
                if (auto item = Find(*g, e.m_itemType, e.m_itemId))
                    item->OnChangePropertiesFromSv(e.m_newValues.ToHashtable(), e.m_revisionId);
            });
        case EDataType::Sv2Cl_ShowEmoji:
            return Bind<Ev::Sv2Cl_ShowEmoji>([g](const auto& e) {
                if (auto item = g->TryGetItem(EItemType::Avatar, e.m_itemId))
                    item->OnShowEmoji.Invoke(e.m_emoji);
            });
        case EDataType::ItemJump:
            return Bind<Ev::ItemJump>([g](const auto& e) {
                if (auto item = g->TryGetItem(EItemType::Avatar, e.m_itemId)) item->onJump.Invoke();
            });
        case EDataType::PlayerGameResult:
            return Bind<Ev::PlayerGameResult>([g](const auto& e) {
                // The listener may be null; the result is then dropped.
                if (g->GameListener()) g->GameListener()->OnPlayerGameResult(*g, e);
            });
        case EDataType::ItemChangeWeaponInSlot:
            return Bind<Ev::ItemChangeWeaponInSlot>([g](const auto& e) {
                if (auto item = g->TryGetItem(EItemType::Avatar, e.m_itemId)) item->ChangeWeaponInSlot(e);
            });
        case EDataType::ItemWeaponChangeState:
            return Bind<Ev::ItemWeaponChangeState>([g](const auto& e) {
                if (auto item = g->TryGetItem(EItemType::Avatar, e.m_itemId)) item->ChangeWeaponState(e);
            });
        case EDataType::Sv2Cl_DamageInfo:
            return Bind<Ev::Sv2Cl_DamageInfo>([g](const auto& e) { g->OnPlayerDamageInfo(e); });
        case EDataType::Sv2Cl_AiChangeState:
            return Bind<Ev::Sv2Cl_AiChangeState>([g](const auto& e) {
                if (auto item = g->TryGetItem(EItemType::Avatar, e.itemId)) item->OnAiChangeState(e);
            });
        case EDataType::Sv2Cl_CreateOwnerActor:
            return Bind<Ev::Sv2Cl_CreateOwnerActor>([g](const auto& e) { CreateOwnerActor(*g, e); });
        case EDataType::Sv2Cl_PlayerChangedVehicleStorage:
            return Bind<Ev::Sv2Cl_PlayerChangedVehicleStorage>([g](const auto& e) {
                if (auto item = g->TryGetItem(EItemType::Avatar, e.itemId))
                    item->OnChangedVehicleStorage(e.equip);
            });
        // For scene messages the member pointer selects the Scene method to call; ToScene supplies
        // the check for an active scene.
        case EDataType::SceneObjectReplication:
            return ToScene<Ev::SceneObjectReplication>(g, &World::Scene::OnReplicationEvent);
        case EDataType::SceneObjectEvent:
            return ToScene<Ev::SceneObjectEvent>(g, &World::Scene::OnSceneObjectEvent);
        case EDataType::CreateInteractor:
            return ToScene<Ev::CreateInteractor>(g, &World::Scene::OnCreateInteractor);
        case EDataType::DestroyInteractor:
            return ToScene<Ev::DestroyInteractor>(g, &World::Scene::OnDestroyInteractor);
        case EDataType::Sv2Cl_InteractorSynch:
            return ToScene<Ev::Sv2Cl_InteractorSynch>(g, &World::Scene::OnOnInteractorSynch);
        case EDataType::GameEnd:
            // Not sent through ToScene, which would drop it when no scene is active: OnGameEnd
            // also has work for the account cache.
            return Bind<Ev::GameEnd>([g](const auto& e) { g->OnGameEnd(e); });
        default:
            return nullptr;
    }
}

}  // namespace MMO::Client::Vantor::WorldEvents
