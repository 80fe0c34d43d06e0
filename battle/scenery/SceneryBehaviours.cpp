/*
 * Drives small level effects by time or by state changes. The radar marker and the capsule start
 * routines and keep their handles, so that destroying the one or disabling the other stops the
 * pending wait. The world listener does its work once in Start and then removes its object. The
 * state sound keeps no player or source of its own: it looks them up through the game at each use,
 * so a change of local player is followed.
 */
#include "battle/scenery/SceneryBehaviours.h"

#include "app/analytics/AnalyticsManager.h"
#include "app/game/Game.h"
#include "app/game/GameRules.h"
#include "client/game/ItemView.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/EngineContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/ClientServices.h"

namespace Battle::Scenery {

using Oradun::Engine::NextFrame;
using Oradun::Engine::Routine;
using Oradun::Engine::WaitForSeconds;

void EnamyRadarView::Start() {
    m_blink = GetScene().Context().Routines().Start(Owner(), Blink(), "EnamyRadarView blink");
}

void EnamyRadarView::OnDestroy() {
    if (m_blink.Valid()) GetScene().Context().Routines().Stop(m_blink);
    m_blink = {};
}

Routine EnamyRadarView::Blink() {
    co_await WaitForSeconds{kFirstWait};
    // Hidden from 0.5 s to 5.5 s, shown until 6.0 s, then hidden again. The loop has no exit of
    // its own; OnDestroy ends it through the handle.
    for (;;) {
        // Looked up each time: a marker without a renderer still waits.
        if (auto* r = Object().GetComponent<Oradun::Engine::Render::MeshRenderer>()) r->SetEnabled(false);
        co_await WaitForSeconds{kHidden};
        if (auto* r = Object().GetComponent<Oradun::Engine::Render::MeshRenderer>()) r->SetEnabled(true);
        co_await WaitForSeconds{kShown};
    }
}

void EnamyRadarView::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<EnamyRadarView>("EnamyRadarView", {});
}

void SpawnCell::Awake() {
    if (!m_animator) m_animator = Object().GetComponentInChildren<Oradun::Engine::AnimatorComponent>(true);
}

void SpawnCell::OnEnable() {
    m_startTime = GetScene().Context().Clock().Time();
    m_opened = false;
}

void SpawnCell::Update() {
    // Lets the capsule open once per enabling; without it each later frame would start another
    // disable routine.
    if (m_opened) return;
    if (GetScene().Context().Clock().Time() - m_startTime <= kOpenDelay) return;
    m_opened = true;
    if (m_animator)
        if (auto* a = m_animator->GetAnimator()) a->SetBool("open", true);
    m_disable = GetScene().Context().Routines().Start(Owner(), DisableLater(), "SpawnCell disable");
}

void SpawnCell::OnDisable() {
    // A leftover routine would cut the next opening short. Opened at 5 s, then disabled and
    // enabled again at 8 s, the capsule reopens just after 13 s, but the old wait would switch it
    // off at 15 s.
    if (m_disable.Valid()) GetScene().Context().Routines().Stop(m_disable);
    m_disable = {};
}

Routine SpawnCell::DisableLater() {
    co_await WaitForSeconds{kDisableDelay};
    // Cleared before switching off, so that OnDisable does not stop the routine it is called from.
    m_disable = {};
    SetEnabled(false);
}

void SpawnCell::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<SpawnCell>("SpawnCell", {});
}

void EnterToWorldListener::Start() {
    auto& ctx = GetScene().Context();
    if (auto* game = ctx.FindModule<::Core::Game>()) {
        game->OnLoadingWorldComplite();
        if (auto* services = Oradun::Engine::Services::ClientServices::TryCurrent())
            services->Get<AnalyticsManager>().OnCustomEvent("map_load_success");
    } else {
        // No game: nothing was entered, so no success is recorded.
        ctx.Log().LogWarning("EnterToWorldListener: no game to enter the world");
    }
    GetScene().Destroy(Object());
}

void EnterToWorldListener::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<EnterToWorldListener>("EnterToWorldListener", {});
}

IAnimSoundSources* PlaySoundScript::Sources() const {
    auto* game = m_ctx.FindModule<::Core::Game>();
    GameRules* rules = game ? game->Rules : nullptr;
    if (!rules) return nullptr;
    return dynamic_cast<IAnimSoundSources*>(rules->LocalPlayer());
}

void PlaySoundScript::Play() {
    IAnimSoundSources* sources = Sources();
    // The clip is checked before a source is asked for, so a script without a clip does not use up
    // a turn.
    if (!sources || !soundClip) return;
    if (auto* source = sources->NextFromAnimSound()) {
        source->SetClip(soundClip);
        source->Play();
    }
}

void PlaySoundScript::OnStateEnter(Oradun::Engine::Animator&, const Oradun::Engine::AnimatorStateInfo&, int) {
    if (!m_playOnExit) Play();
}

void PlaySoundScript::OnStateExit(Oradun::Engine::Animator&, const Oradun::Engine::AnimatorStateInfo&, int) {
    // Stopping comes before playing: with both flags set, the reverse order would silence the
    // sound just started. The clip check keeps a null clip from matching sources that hold none.
    if (m_stopOnExit && soundClip)
        if (IAnimSoundSources* sources = Sources())
            for (auto* s : sources->AnimSounds())
                if (s && s->clip() == soundClip) s->Stop();
    if (m_playOnExit) Play();
}

}  // namespace Battle::Scenery
