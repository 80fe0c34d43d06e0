/*
 * Holds the behaviour of small, mostly independent scene components, plus the link opener and the
 * layer and ray-cast helpers. Most components prepare in Start or Awake and then act from a
 * per-frame hook, a timer or an event. OpenUrlBtn resolves its link and passes it to the shared
 * UrlOpener module, which checks it before any opener sees it. Raycast builds on Layers: it
 * records layers, moves the ignored objects, casts, and puts the recorded layers back.
 */
#include "app/components/SmallComponents.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/game/Game.h"
#include "app/game/GameRules.h"
#include "client/game/Item.h"
#include "client/game/ItemView.h"
#include "engine/core/EngineContext.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

// SpawnXdgOpen passes this on so that xdg-open inherits the client's environment.
extern char** environ;

using namespace Oradun::Engine;

namespace {
EngineContext& Ctx(const Component& c) {
    return c.GetScene().Context();
}
}  // namespace

// ---- Align2Speed

void Align2Speed::Start() {
    // Converted once, so a change to m_align after the start has no effect; m_addRol is what
    // Update reads.
    m_addRol = Quaternion::Euler(m_align);
}

void Align2Speed::Update() {
    if (!m_rb) return;
    // The test below is on the squared length: 1e-12 means that at speeds under 1e-6 the object
    // keeps its last rotation.
    const Vector3 v = m_rb->Velocity();
    // A body at rest has no direction to face.
    if (v.SqrMagnitude() < 1e-12f) return;
    // As the right-hand factor, the alignment turns about the axes already aimed along the
    // velocity, not about the world's.
    GetTransform().SetRotation(Quaternion::LookRotation(v) * m_addRol);
}

// ---- AnimationHide

void AnimationHide::Start() {
    // The first flip comes one full period after the start. m_content is read at each tick, so it
    // may be assigned later, and a null one just skips the flip.
    Ctx(*this).Timers().InvokeRepeating(Owner(), "AnimationHide", m_fTime, m_fTime, [this] {
        if (m_content) m_content->Object().SetActive(!m_content->Object().ActiveSelf());
    });
}

// ---- AutoRemove

void AutoRemove::Start() {
    Ctx(*this).Routines().Start(Owner(), RemoveLater(), "AutoRemove");
}

Routine AutoRemove::RemoveLater() {
    // No earlier than the next frame, also for 0.
    co_await WaitForSeconds{m_time};
    GetScene().Destroy(Object());
}

// ---- ConstRotation

void ConstRotation::Start() {
    // The renderer is optional; without one the object always turns. The speeds are copied into
    // vAngl here, so later changes to xangle, yangle or zangle do nothing.
    renderer = Object().GetComponent<Render::Renderer>();
    fOldTime = Ctx(*this).Clock().Time();
    vEl = GetTransform().LocalEulerAngles();
    vAngl = {xangle, yangle, zangle};
}

void ConstRotation::Update() {
    // Not drawn: no need to turn now; the angle catches up when it is.
    if (renderer && !renderer->IsActiveAndEnabled()) return;
    // Each frame computes the angle from the start values instead of adding to the last one, so
    // frame rate and skipped frames leave no drift. With a start yaw of 10 and yangle 90, after 3
    // s the yaw is 10 + 90 * 3 = 280 degrees.
    const float elapsed = Ctx(*this).Clock().Time() - fOldTime;
    const Quaternion q = Quaternion::Euler(vEl + vAngl * elapsed);
    GetTransform().SetLocalRotation(q);
    // These take this object's rotation outright; their own starting angles are not kept.
    for (Transform* t : m_synchObjects)
        if (t) t->SetLocalRotation(q);
}

void ConstRotation::Register(ComponentRegistry& types) {
    types.Register<ConstRotation>(
        "ConstRotation", {Field("xangle", &ConstRotation::xangle), Field("yangle", &ConstRotation::yangle),
                          Field("zangle", &ConstRotation::zangle)});
}

// ---- DefineSelector

void DefineSelector::OnEnable() {
    // Runs at each enable, so activating the object again from elsewhere turns it off again while
    // the flag is unset.
    if (!m_activeInAndroid) Object().SetActive(false);
}

// ---- DragRotator

float DragRotator::ViewportX(float screenX) const {
    // The position as a fraction of the screen width, which makes a drag independent of
    // resolution. A width of zero gives 0 instead of a division by zero.
    const auto& screen = Ctx(*this).Module<Input>().screen();
    return screen.width > 0 ? screenX / static_cast<float>(screen.width) : 0.0f;
}

void DragRotator::OnPointerDown(const PointerEventData& e) {
    // The first pointer owns the drag: another press is ignored until the up event with the
    // recorded id arrives.
    if (m_bInGrag || !m_rotateTarget) return;
    m_pointerId = e.pointerId;
    m_startMousePos = {e.position.x, e.position.y, 0.0f};
    m_vStartPressPos = {ViewportX(e.position.x), 0.0f, 0.0f};
    m_qStartRotation = m_rotateTarget->Rotation();
    m_bInGrag = true;
}

void DragRotator::OnPointerUp(const PointerEventData& e) {
    if (m_bInGrag && e.pointerId == m_pointerId) m_bInGrag = false;
}

void DragRotator::Update() {
    if (!m_bInGrag || !m_rotateTarget) return;
    const float x = ViewportX(Ctx(*this).Module<Input>().mousePosition().x);
    // Measured from the press, not from the last frame, so moving back to the start restores the
    // first rotation. A drag of a quarter width to the right gives 0.25 * -400 = -100 degrees.
    const float yaw = (x - m_vStartPressPos.x) * kDegreesPerWidth;
    m_rotateTarget->SetRotation(m_qStartRotation * Quaternion::Euler(0.0f, yaw, 0.0f));
}

// ---- DragTrash2DPI

void DragTrash2DPI::Start() {
    EngineContext& ctx = Ctx(*this);
    auto& es = ctx.Module<EventSystem>();
    const float dpi = ctx.Module<Input>().screen().dpi;
    // A threshold of 10 at 320 dpi becomes 10 * 320 / 160 = 20. At 96 dpi it would be 6, and the
    // maximum below keeps 10. The range test rejects NaN, infinity and values too large for the
    // cast to int.
    const float scaled = dpi * static_cast<float>(es.pixelDragThreshold) / kReferenceDpi;
    if (std::isfinite(scaled) && scaled < 1.0e6f)
        es.pixelDragThreshold = std::max(es.pixelDragThreshold, static_cast<int>(scaled));
}

// ---- InputKeyHandler

void InputKeyHandler::Update() {
    if (Ctx(*this).Module<Input>().GetKeyDown(m_keyCode)) m_onKeyDown.Invoke();
}

// ---- LateUpdateParticles

namespace {
void CollectSystems(SceneObject& o, std::vector<ParticleSystemComponent*>& out) {
    for (auto* p : o.GetComponents<ParticleSystemComponent>()) out.push_back(p);
    for (Transform* child : o.GetTransform().Children()) CollectSystems(child->Object(), out);
}
}  // namespace

// The list is built once; a particle system added to the hierarchy later is not stepped from here.
void LateUpdateParticles::Awake() {
    _systems.clear();
    CollectSystems(Object(), _systems);
    // Stepped here only: left on, each would also step itself this frame.
    for (auto* p : _systems) p->SetEnabled(false);
}

void LateUpdateParticles::LateUpdate() {
    const float dt = Ctx(*this).Clock().DeltaTime();
    for (auto* p : _systems) {
        if (!p || p->Destroyed()) continue;
        // Checked every frame, so a system that is found stopped later is started again, not only
        // at the beginning.
        if (m_autoPlay && !p->System().isPlaying()) p->System().Play();
        p->Step(dt);
    }
}

// ---- UrlOpener and OpenUrlBtn

UrlOpener::UrlOpener() : m_opener(&UrlOpener::SpawnXdgOpen) {}

bool UrlOpener::IsOpenable(std::string_view url) {
    std::string lower;
    for (char c : url.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t scheme = lower.rfind("https://", 0) == 0 ? 8 : lower.rfind("http://", 0) == 0 ? 7 : 0;
    if (scheme == 0 || url.size() <= scheme || url.size() > 2048) return false;
    // No spaces or control characters: one plain argument, never options.
    return std::all_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the first test; as
        // unsigned they pass.
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u != 0x7F;
    });
}

// The check comes before the call, so an opener set through SetOpener also gets only URLs that
// passed it.
bool UrlOpener::Open(const std::string& url) {
    if (!IsOpenable(url) || !m_opener) return false;
    return m_opener(url);
}

bool UrlOpener::SpawnXdgOpen(const std::string& url) {
    // argv needs writable char pointers, hence the local copies.
    std::string program = "xdg-open";
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // Zero means that the process was started; whether a browser then shows the page is not known
    // here.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // xdg-open hands the link over and ends at once; reap it without blocking
    // the frame (a late end is reaped by the next call or left to init).
    int status = 0;
    waitpid(pid, &status, WNOHANG);
    return true;
}

void OpenUrlBtn::Start() {
    if (auto* button = Object().GetComponent<Button>())
        m_press = button->onClick.AddListener([this] { OnPress(); });
}

void OpenUrlBtn::OnPress() {
    EngineContext& ctx = Ctx(*this);
    auto& opener = ctx.Module<UrlOpener>();
    std::string link;
    // The store words are matched exactly. "everyplay" leaves without the warning, while a store
    // link that was never configured is empty, is refused by Open and does get logged.
    if (url == "rate")
        link = opener.m_rateUrl;
    else if (url == "zem")
        link = opener.m_makerUrl;
    else if (url == "everyplay")
        return;
    else
        link = url;
    if (!opener.Open(link))
        ctx.Log().LogWarning("OpenUrlBtn " + Object().Name() + ": the link was not opened");
}

// ---- PlayerTeamContent

void PlayerTeamContent::Start() {
    EngineContext& ctx = Ctx(*this);
    // The callback may run long after this call, so it looks the object up by handle before it
    // touches any member through this.
    ObjectHandle self = Object().Handle();
    Scene* scene = &GetScene();
    Core::Game::Of(ctx).WaitPlayerConnected([this, self, scene, &ctx](Core::Game::Item&) {
        if (!scene->Find(self)) return;  // gone before the player connected
        GameRules* rules = Core::Game::Of(ctx).Rules;
        if (!rules) return;
        // The team may have been set before this subscription, in which case no change event would
        // follow; the direct Apply after it covers that.
        m_teamChange = rules->onChangeLocalPlayerTeam.AddListener([this] { Apply(); });
        Apply();
    });
}

void PlayerTeamContent::Apply() {
    GameRules* rules = Core::Game::Of(Ctx(*this)).Rules;
    auto* player = rules ? rules->LocalPlayer() : nullptr;
    // Until an item is bound there is no team to read. A team other than 1 or 2 raises neither
    // event.
    if (!player || !player->BoundItem()) return;
    const int32_t team = player->BoundItem()->Team();
    if (team == 1) m_onPlayerTeam1.Invoke();
    if (team == 2) m_onPlayerTeam2.Invoke();
}

// ---- Layers and Raycast

void Layers::CollectLayersInfo(SceneObject& obj, LayersInfo& layersInfo) {
    layersInfo[&obj.GetTransform()] = obj.Layer();
    for (Transform* child : obj.GetTransform().Children()) CollectLayersInfo(child->Object(), layersInfo);
}

void Layers::SetLayerReqursive(SceneObject& obj, int iLayerId) {
    obj.SetLayer(iLayerId);
    for (Transform* child : obj.GetTransform().Children()) SetLayerReqursive(child->Object(), iLayerId);
}

void Layers::SetLayerReqursive(SceneObject& obj, const LayersInfo& layersInfo) {
    // An object without a record, such as a child added after the layers were collected, keeps its
    // present layer, but its children are still visited.
    if (auto it = layersInfo.find(&obj.GetTransform()); it != layersInfo.end()) obj.SetLayer(it->second);
    for (Transform* child : obj.GetTransform().Children()) SetLayerReqursive(child->Object(), layersInfo);
}

bool Raycast::Cast(EngineContext& ctx, const Vector3& vFrom, const Vector3& vTo,
                   Oradun::Physics::RaycastHit& hitInfo, std::span<SceneObject* const> ignoreObjects) {
    // One record per entry, filled just before that entry is moved; a null entry leaves its record
    // empty and is skipped in both loops.
    std::vector<LayersInfo> saved(ignoreObjects.size());
    for (size_t i = 0; i < ignoreObjects.size(); ++i)
        if (ignoreObjects[i]) {
            Layers::CollectLayersInfo(*ignoreObjects[i], saved[i]);
            Layers::SetLayerReqursive(*ignoreObjects[i], IgnoredLayerId);
        }
    auto& physics = ctx.Module<Oradun::Physics::PhysicsScene>();
    // The colliders take their objects' layers at a sync.
    physics.SyncTransforms();
    const Vector3 d = vTo - vFrom;
    const float distance = d.Magnitude();
    std::optional<Oradun::Physics::RaycastHit> hit;
    // The cast takes a unit direction and a length: from the origin to (0, 0, 5) they are (0, 0,
    // 1) and 5. Equal end points have no direction and count as no hit. The mask has bits 0 to 30
    // set, which leaves out layer 31.
    if (distance > 0.0f && std::isfinite(distance))
        hit = physics.World().Raycast(vFrom, d * (1.0f / distance), distance, IgnoredMask);
    for (size_t i = 0; i < ignoreObjects.size(); ++i)
        if (ignoreObjects[i]) Layers::SetLayerReqursive(*ignoreObjects[i], saved[i]);
    // Without this second sync the colliders would still carry layer 31, and a query before the
    // next sync would miss them.
    physics.SyncTransforms();
    // Written only on a hit; after a miss the caller's old contents remain.
    if (hit) hitInfo = *hit;
    return hit.has_value();
}

bool Raycast::Cast(EngineContext& ctx, const Vector3& vFrom, const Vector3& vTo,
                   Oradun::Physics::RaycastHit& hitInfo, SceneObject* ignoreObject) {
    // A null ignoreObject is allowed: the list then holds one null entry, which ignores nothing.
    SceneObject* const list[] = {ignoreObject};
    return Cast(ctx, vFrom, vTo, hitInfo, std::span<SceneObject* const>(list, 1));
}

// ---- Registration

void RegisterSmallComponents(ComponentRegistry& types) {
    // The names and fields are what templates refer to, so renaming one breaks the templates that
    // use it. Object references such as m_content and m_synchObjects are not among the fields and
    // have to be assigned by code.
    ConstRotation::Register(types);
    types.Register<AutoRemove>("AutoRemove", {Field("m_time", &AutoRemove::m_time)});
    types.Register<AnimationHide>("AnimationHide", {Field("m_fTime", &AnimationHide::m_fTime)});
    types.Register<Align2Speed>("Align2Speed", {Field("m_align", &Align2Speed::m_align)});
    types.Register<DefineSelector>("DefineSelector",
                                   {Field("m_activeInAndroid", &DefineSelector::m_activeInAndroid),
                                    Field("m_activeInIOS", &DefineSelector::m_activeInIOS)});
    types.Register<DragTrash2DPI>("DragTrash2DPI");
    types.Register<LateUpdateParticles>("LateUpdateParticles",
                                        {Field("m_autoPlay", &LateUpdateParticles::m_autoPlay)});
    types.Register<OpenUrlBtn>("OpenUrlBtn", {Field("url", &OpenUrlBtn::url)});
    types.Register<GameCameraFromEditor>("GameCameraFromEditor",
                                         {Field("m_bEnable", &GameCameraFromEditor::m_bEnable)});
    types.Register<IosReviewHide>("IosReviewHide");
}
