#include "app/game/GameRules.h"

#include "app/game/Game.h"
#include "client/game/ItemView.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

void GameRules::Start() {
    Core::Game::Of(GetScene().Context()).Rules = this;
}

void GameRules::OnDestroy() {
    // Looked up, not made: the singleton may have ended before the scene.
    if (auto* game = GetScene().Context().FindModule<Core::Game>())
        if (game->Rules == this) game->Rules = nullptr;
}

void GameRules::OnCreatePlayer(ItemView& player) {
    SetLocalPlayer(&player);
}

void GameRules::OnCangePlayerTeam(ItemView& player, int32_t team) {
    (void)player, (void)team;
    onChangeLocalPlayerTeam.Invoke();
}

GameRules::ItemView* GameRules::LocalPlayer() const {
    if (!m_localPlayer) return nullptr;
    // The view is owned by its object: looked up there again, so a view
    // destroyed with its object (or alone) is never reached.
    Oradun::Engine::SceneObject* obj = GetScene().Find(m_localPlayerObject);
    if (!obj) return nullptr;
    for (ItemView* view : obj->GetComponents<ItemView>())
        if (view == m_localPlayer) return view;
    return nullptr;
}

void GameRules::SetLocalPlayer(ItemView* player) {
    m_localPlayer = player;
    m_localPlayerObject = player ? player->Object().Handle() : Oradun::Engine::ObjectHandle{};
}
