/*
 * Shows a capture point's owner and progress from the local avatar's side. OnStart gives the
 * meshes under the point one shared material and collects the particle objects below them, so a
 * later owner change needs a single material write and one pass over the stored handles. Property
 * changes are dropped until the connection has an avatar; the spawn hook then replays both shown
 * properties through the same handler. Markers are switched through one helper that tolerates dead
 * handles.
 */
#include "client/game/world/objects/DominationPoint.h"

#include <algorithm>

#include "client/game/MyItem.h"
#include "client/game/NetGame.h"
#include "client/game/world/objects/LevelEffects.h"
#include "engine/core/EngineContext.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/scene/Scene.h"

namespace MMO::Server::World::Objects {

using namespace Oradun::Engine;
using MMO::Client::Vantor::NetGame;
using MMO::Client::Vantor::World::Objects::FindLive;
using MMO::Client::Vantor::World::Objects::RenderedMesh;

namespace {

constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kDecorWhite{1.0f, 1.0f, 1.0f, 0.15f};

// Self, then the subtree depth first; inactive objects too, so a marker
// switched on later is already coloured.
template <class F>
void ForEachInTree(SceneObject& o, const F& f) {
    f(o);
    for (Transform* child : o.GetTransform().Children()) ForEachInTree(child->Object(), f);
}

void SetDecorColor(Oradun::Engine::Scene& scene, const std::vector<ObjectHandle>& decor, Color c) {
    for (ObjectHandle h : decor)
        if (SceneObject* o = FindLive(scene, h))
            for (ParticleSystemComponent* ps : o->GetComponents<ParticleSystemComponent>())
                ps->System().main.startColor = c;
}

}  // namespace

void DominationPoint::OnStart() {
    m_colorizeMaterial = std::make_shared<LevelMaterial>();
    m_colorizeMaterial->shader = kShader;
    m_colorizeMaterial->values.SetColor(kColorName, kWhite);
    m_pointDecorPaticles.clear();
    ForEachInTree(Object(), [&](SceneObject& meshObject) {
        const auto meshes = meshObject.GetComponents<RenderedMesh>();
        if (meshes.empty()) return;
        for (RenderedMesh* mesh : meshes) mesh->material = m_colorizeMaterial;
        // A mesh nested under another mesh has its subtree walked more than once, so the search
        // keeps each handle in the list once. Particle objects with no mesh at or above them
        // within the point are not collected.
        ForEachInTree(meshObject, [&](SceneObject& o) {
            if (o.GetComponent<ParticleSystemComponent>() &&
                std::find(m_pointDecorPaticles.begin(), m_pointDecorPaticles.end(), o.Handle()) ==
                    m_pointDecorPaticles.end())
                m_pointDecorPaticles.push_back(o.Handle());
        });
    });
    SetDecorColor(GetScene(), m_pointDecorPaticles, kDecorWhite);
}

void DominationPoint::OnSpawnLocalPlayer(MMO::Client::Vantor::MyItem& avatar) {
    (void)avatar;
    // Values that came before the local avatar are shown now.
    OnPropertyChanged("teamId");
    OnPropertyChanged("captureProgress");
}

void DominationPoint::OnPropertyChanged(const std::string& strName) {
    NetGame* net = Game();
    if (!net || !net->Avatar()) return;
    if (strName == "teamId") {
        onChangeTeam.Invoke(teamId);
        // The own-team test comes before the neutral one. For an avatar of team 1, teamId 1 gives
        // green, 0 white and 2 red.
        if (net->Avatar()->Team() == teamId)
            Colorize(true, false, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.15f});
        else if (teamId == 0)
            Colorize(false, true, {1.0f, 1.0f, 1.0f, 0.15f}, kDecorWhite);
        else
            Colorize(false, false, {1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.15f});
    } else if (strName == "captureProgress") {
        onChangeCaptureProgress.Invoke(captureProgress);
        // The comparison is strict: progress of exactly kCaptureShownAbove keeps the indicator
        // hidden, 0.25 shows it.
        SetMarker(m_captureState, captureProgress > kCaptureShownAbove);
    }
}

void DominationPoint::Colorize(bool own, bool neutral, Color first, Color decor) {
    SetMarker(m_frendPoint, own);
    SetMarker(m_enamyPoint, !own && !neutral);
    SetMarker(m_initPoint, neutral);
    // The material is null until OnStart has run; the meshes hold the same pointer, so this one
    // write recolours them all.
    if (m_colorizeMaterial) m_colorizeMaterial->values.SetColor(kColorName, first);
    SetDecorColor(GetScene(), m_pointDecorPaticles, decor);
}

void DominationPoint::SetMarker(ObjectHandle marker, bool on) {
    if (SceneObject* o = FindLive(GetScene(), marker)) {
        o->SetActive(on);
        return;
    }
    // A level authoring fault: said once, the other markers still follow.
    if (m_missingMarkerReported) return;
    // One flag serves all four markers, so only the first missing one is logged.
    m_missingMarkerReported = true;
    GetScene().Context().Log().LogError("DominationPoint " + Object().Name() + ": a marker is missing");
}

}  // namespace MMO::Server::World::Objects
