#pragma once
// A level object the server damages and destroys (bases, gates, props). Its
// hit points switch damage frames or sink it, and live changes play the
// damage effect; its death plays the destroy effect and, while it is off,
// a static replacement (the wreck) stands in its place.
#include <cstdint>
#include <memory>
#include <vector>

#include "client/game/world/SceneObjectWrapper.h"
#include "engine/scene/ObjectHandle.h"
#include "engine/scene/ObjectTemplate.h"
#include "model/world/SynchPropertyAttribute.h"
#include "model/world/Vec3.h"

namespace MMO::Client::Vantor::World::Objects {

enum class EDamageAnimMode : int32_t { NONE = 0, UNDERGROUND = 1, FRAMES = 2 };

class Destroyable : public SceneObjectWrapper {
public:
    // [Units: wu] how far an UNDERGROUND object sinks per hit-point change.
    static constexpr float kUndergroundStep = 1.3f;
    // [Units: s] until a damage or destroy effect goes back to its pool.
    static constexpr float kEffectSeconds = 4.0f;

    int32_t hp = 0;
    int32_t hpMax = 0;
    int32_t teamId = 0;
    bool isDead = false;
    MMO::Common::Vec3 bound;

    SYNCH_PROPERTIES_OF(Destroyable, SceneObjectWrapper, hp, hpMax, teamId, isDead, bound)
    RC_SCENE_OBJECT(Destroyable)

    // Set in the level.
    EDamageAnimMode m_eDamageAnimMode = EDamageAnimMode::NONE;
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> m_damageEffect;
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> m_destroyEffect;
    std::vector<Oradun::Engine::ObjectHandle> m_hpFrames;  // frame i is shown at hp == i
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> m_replaceObject;

    // The replacement standing in while the object is off; empty when none.
    Oradun::Engine::ObjectHandle ReplaceInstance() const { return m_replaceObjInstance; }

protected:
    void HandleEvent(int32_t iEventId, const MMO::Common::PropertyTable& param) override;
    void OnPropertyChanged(const std::string& strName) override;
    void OnEnabledChanged() override;

private:
    Oradun::Engine::ObjectHandle m_replaceObjInstance;
};

}  // namespace MMO::Client::Vantor::World::Objects
