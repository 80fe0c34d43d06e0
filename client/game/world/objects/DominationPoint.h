#pragma once
// A capture point of domination: who owns it and how far a capture has
// come. Its meshes and decorations take the owner's colour as the local
// player sees it (own green, enemy red, neutral white) and one of three
// markers shows; the point views listen for the changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/game/world/SceneObjectWrapper.h"
#include "client/game/world/objects/LevelMaterial.h"
#include "engine/core/Event.h"
#include "engine/effects/Color.h"
#include "engine/scene/ObjectHandle.h"
#include "model/world/SynchPropertyAttribute.h"

namespace MMO::Server::World::Objects {

class DominationPoint : public MMO::Client::Vantor::World::Objects::SceneObjectWrapper {
public:
    using SceneObjectWrapper = MMO::Client::Vantor::World::Objects::SceneObjectWrapper;
    using LevelMaterial = MMO::Client::Vantor::World::Objects::LevelMaterial;

    static constexpr const char* kShader = "VC_Standard";
    static constexpr const char* kColorName = "_FirstColor";
    // The capture indicator shows above this progress.
    static constexpr float kCaptureShownAbove = 0.1f;

    int32_t teamId = 0;
    float captureProgress = 0.0f;
    int32_t captureTeam = 0;
    float radius = 0.0f;  // [Units: wu]
    float captureSpeed = 0.0f;

    SYNCH_PROPERTIES_OF(DominationPoint, SceneObjectWrapper, teamId, captureProgress, captureTeam, radius,
                        captureSpeed)
    RC_SCENE_OBJECT(DominationPoint)

    // Set in the level: the neutral, own-team and enemy markers and the
    // capture indicator.
    Oradun::Engine::ObjectHandle m_initPoint;
    Oradun::Engine::ObjectHandle m_frendPoint;
    Oradun::Engine::ObjectHandle m_enamyPoint;
    Oradun::Engine::ObjectHandle m_captureState;
    std::string m_name;

    Oradun::Engine::Event<float> onChangeCaptureProgress{"point capture listener"};
    Oradun::Engine::Event<int32_t> onChangeTeam{"point team listener"};

    // Made at start; null before.
    const std::shared_ptr<LevelMaterial>& ColorizeMaterial() const { return m_colorizeMaterial; }
    // The objects whose particle systems are the point's decorations.
    const std::vector<Oradun::Engine::ObjectHandle>& DecorParticles() const { return m_pointDecorPaticles; }

protected:
    void OnStart() override;
    void OnSpawnLocalPlayer(MMO::Client::Vantor::MyItem& avatar) override;
    void OnPropertyChanged(const std::string& strName) override;

private:
    void Colorize(bool own, bool neutral, Oradun::Engine::Color first, Oradun::Engine::Color decor);
    void SetMarker(Oradun::Engine::ObjectHandle marker, bool on);

    std::shared_ptr<LevelMaterial> m_colorizeMaterial;
    std::vector<Oradun::Engine::ObjectHandle> m_pointDecorPaticles;
    bool m_missingMarkerReported = false;
};

}  // namespace MMO::Server::World::Objects
