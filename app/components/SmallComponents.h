#pragma once
// Small components that scenes and object templates carry: spinners,
// blinkers, timed removal, drag rotation, key and team events, particles
// stepped after everything else, links opened outside the client; and the
// layer and ray-cast helpers. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"
#include "engine/input/KeyCode.h"
#include "engine/input/PointerEventData.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Selectable.h"

namespace Oradun::Engine {
class EngineContext;
class ParticleSystemComponent;
class SceneObject;
class Transform;
namespace Render {
class Renderer;
}
}  // namespace Oradun::Engine

namespace Oradun::Physics {
class Rigidbody;
struct RaycastHit;
}  // namespace Oradun::Physics

// Turns its object to face along its body's velocity, then by m_align.
class Align2Speed : public Oradun::Engine::Component {
public:
    Align2Speed() : Component(0, Oradun::Engine::kPassUpdate) {}
    Oradun::Physics::Rigidbody* m_rb = nullptr;
    Oradun::Engine::Vector3 m_align;  // [Units: Euler degrees]
    Oradun::Engine::Quaternion m_addRol = Oradun::Engine::Quaternion::Identity();

protected:
    void Start() override;
    void Update() override;
};

// Blinks m_content: its active state flips every m_fTime seconds.
class AnimationHide : public Oradun::Engine::Component {
public:
    AnimationHide() : Component(0, Oradun::Engine::kPassNone) {}
    float m_fTime = 0.0f;  // [Units: s]
    Oradun::Engine::Transform* m_content = nullptr;

protected:
    void Start() override;
};

// Destroys its object m_time seconds after it starts (0: the next frame).
class AutoRemove : public Oradun::Engine::Component {
public:
    AutoRemove() : Component(0, Oradun::Engine::kPassNone) {}
    float m_time = 0.0f;  // [Units: s]

protected:
    void Start() override;

private:
    Oradun::Engine::Routine RemoveLater();
};

// A constant spinner. The angle is a function of the time since start, so
// an object that was not drawn for a while turns straight to where it would
// have been. Its synchronised objects get the same local rotation.
class ConstRotation : public Oradun::Engine::Component {
public:
    ConstRotation() : Component(0, Oradun::Engine::kPassUpdate) {}
    float xangle = 0.0f, yangle = 0.0f, zangle = 0.0f;  // [Units: degrees per s]
    std::vector<Oradun::Engine::Transform*> m_synchObjects;
    Oradun::Engine::Vector3 vEl, vAngl;
    float fOldTime = 0.0f;
    Oradun::Engine::Render::Renderer* renderer = nullptr;

    static void Register(Oradun::Engine::ComponentRegistry& types);

protected:
    void Start() override;
    void Update() override;
};

// Deactivates its object when enabled unless m_activeInAndroid is set.
class DefineSelector : public Oradun::Engine::Component {
public:
    DefineSelector() : Component(0, Oradun::Engine::kPassNone) {}
    bool m_activeInAndroid = false;
    bool m_activeInIOS = false;  // not read

protected:
    void OnEnable() override;
};

// Turns m_rotateTarget about its up axis while a pointer drags over this
// element: a full screen width turns it 400 degrees.
class DragRotator : public Oradun::Engine::Component, public Oradun::Engine::UiPointerHandler {
public:
    static constexpr float kDegreesPerWidth = -400.0f;
    DragRotator() : Component(0, Oradun::Engine::kPassUpdate) {}
    Oradun::Engine::Transform* m_rotateTarget = nullptr;
    bool m_bInGrag = false;
    int m_pointerId = 0;
    Oradun::Engine::Quaternion m_qStartRotation = Oradun::Engine::Quaternion::Identity();
    Oradun::Engine::Vector3 m_startMousePos, m_vStartPressPos;

    void OnPointerDown(const Oradun::Engine::PointerEventData& e) override;
    void OnPointerUp(const Oradun::Engine::PointerEventData& e) override;

protected:
    void Update() override;

private:
    float ViewportX(float screenX) const;
};

// Raises the UI's drag threshold with the screen's density (160 dpi is 1).
class DragTrash2DPI : public Oradun::Engine::Component {
public:
    static constexpr float kReferenceDpi = 160.0f;
    DragTrash2DPI() : Component(0, Oradun::Engine::kPassNone) {}

protected:
    void Start() override;
};

// Raises m_onKeyDown on the frame the key goes down.
class InputKeyHandler : public Oradun::Engine::Component {
public:
    InputKeyHandler() : Component(0, Oradun::Engine::kPassUpdate) {}
    Oradun::Engine::KeyCode m_keyCode = Oradun::Engine::KeyCode::None;
    Oradun::Engine::Event<> m_onKeyDown{"InputKeyHandler.m_onKeyDown listener"};

protected:
    void Update() override;
};

// Steps the particle systems of its object and children after every other
// late update. They stop stepping themselves, so a frame moves them once.
class LateUpdateParticles : public Oradun::Engine::Component {
public:
    static constexpr int kExecutionOrder = 11000;
    LateUpdateParticles() : Component(kExecutionOrder, Oradun::Engine::kPassLateUpdate) {}
    bool m_autoPlay = false;
    std::vector<Oradun::Engine::ParticleSystemComponent*> _systems;

protected:
    void Awake() override;
    void LateUpdate() override;
};

// Opens links outside the client: only http and https URLs, each handed as
// one argument to the opener (by default xdg-open, started without a shell).
// The store links are configuration. A module of the client's context.
class UrlOpener {
public:
    using Opener = std::function<bool(const std::string& url)>;
    std::string m_rateUrl;   // the app's store page
    std::string m_makerUrl;  // the maker's store page

    UrlOpener();
    void SetOpener(Opener opener) { m_opener = std::move(opener); }
    // An absolute http or https URL without spaces or control characters.
    static bool IsOpenable(std::string_view url);
    // False when refused or the opener failed.
    bool Open(const std::string& url);
    // Starts xdg-open with the URL as its one argument; false when it could
    // not be started.
    static bool SpawnXdgOpen(const std::string& url);

private:
    Opener m_opener;
};

// A button that opens a link: "rate" the app's store page, "zem" the
// maker's, "everyplay" nothing, anything else as a URL.
class OpenUrlBtn : public Oradun::Engine::Component {
public:
    OpenUrlBtn() : Component(0, Oradun::Engine::kPassNone) {}
    std::string url;

protected:
    void Start() override;

private:
    void OnPress();
    Oradun::Engine::Subscription m_press;
};

// Raises the event of the local player's team (1 or 2) once the player has
// connected and again on each change of team.
class PlayerTeamContent : public Oradun::Engine::Component {
public:
    PlayerTeamContent() : Component(0, Oradun::Engine::kPassNone) {}
    Oradun::Engine::Event<> m_onPlayerTeam1{"PlayerTeamContent.m_onPlayerTeam1 listener"};
    Oradun::Engine::Event<> m_onPlayerTeam2{"PlayerTeamContent.m_onPlayerTeam2 listener"};

protected:
    void Start() override;

private:
    void Apply();
    Oradun::Engine::Subscription m_teamChange;
};

class GameCameraFromEditor : public Oradun::Engine::Component {
public:
    GameCameraFromEditor() : Component(0, Oradun::Engine::kPassNone) {}
    bool m_bEnable = false;
};

class IosReviewHide : public Oradun::Engine::Component {
public:
    IosReviewHide() : Component(0, Oradun::Engine::kPassNone) {}
};

// Each object of a hierarchy with its layer.
using LayersInfo = std::map<Oradun::Engine::Transform*, int>;

struct Layers {
    static void CollectLayersInfo(Oradun::Engine::SceneObject& obj, LayersInfo& layersInfo);
    static void SetLayerReqursive(Oradun::Engine::SceneObject& obj, int iLayerId);
    // Each recorded object back on its recorded layer.
    static void SetLayerReqursive(Oradun::Engine::SceneObject& obj, const LayersInfo& layersInfo);
};

// A ray cast that ignores whole hierarchies: they wait on layer 31 during
// the cast and go back to their own layers after it, hit or not.
struct Raycast {
    static constexpr int IgnoredLayerId = 31;
    static constexpr uint32_t IgnoredMask = 0x7FFFFFFFu;

    static bool Cast(Oradun::Engine::EngineContext& ctx, const Oradun::Engine::Vector3& vFrom,
                     const Oradun::Engine::Vector3& vTo, Oradun::Physics::RaycastHit& hitInfo,
                     std::span<Oradun::Engine::SceneObject* const> ignoreObjects);
    static bool Cast(Oradun::Engine::EngineContext& ctx, const Oradun::Engine::Vector3& vFrom,
                     const Oradun::Engine::Vector3& vTo, Oradun::Physics::RaycastHit& hitInfo,
                     Oradun::Engine::SceneObject* ignoreObject);
};

// The scene component types of this module that templates may name.
void RegisterSmallComponents(Oradun::Engine::ComponentRegistry& types);
