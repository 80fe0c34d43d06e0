#pragma once
// One client's UI (ctx.Module<UiSystem>(), made by the first canvas
// enabled). Each frame it
//  - in the Input phase (after the input's own update): lays out every
//    canvas, hands the raycast targets to the context's EventSystem and
//    processes the frame's pointers through it;
//  - in the Render phase (order -1000, before the renderer): lays out again
//    and builds the draw list.
// Layout: canvases by sorting order (equal: in the order enabled), each
// tree depth first in sibling order; nested canvases with overrideSorting
// take their own place in the order. Later drawn is on top, and the topmost
// raycast target under a pointer takes it.
//
// Pointer routing: each raycast target is one target of the event system
// (its screen bound, clipped by the masks above it, ranked by draw order);
// a graphic under a canvas group that blocks no raycasts is none. The
// events go to the first UiPointerHandler component on the hit object or
// above it; a click follows the up when the pointer is released over the
// handler that took the down. Where no UI target is, a physics raycaster
// (when set) finds the 3D object under the pointer for the same events.
// Main thread only.
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/input/EventSystem.h"
#include "engine/scene/ObjectHandle.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiDrawList.h"

namespace Oradun::Engine {

class AudioSystem;
class EngineContext;
class RectTransform;
class Scene;
class SceneObject;
class Selectable;
class UiAudioSource;
class UiPointerHandler;

// Finds the 3D object under a screen point (the physics module's raycast
// from the camera through it, done by the game's camera code).
class IPhysicsPointerRaycaster {
public:
    virtual ~IPhysicsPointerRaycaster() = default;
    // The object of the nearest collider under the point; none when none.
    virtual std::optional<ObjectHandle> Raycast(Vector2 screenPosition) const = 0;
};

class UiSystem {
public:
    static constexpr int kRenderHookOrder = -1000;

    explicit UiSystem(EngineContext& ctx);
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;
    ~UiSystem();

    // Text is laid out through this (the text module's); none: texts draw nothing.
    void SetTextLayout(std::shared_ptr<const ITextLayout> layout) { m_textLayout = std::move(layout); }
    const ITextLayout* TextLayout() const { return m_textLayout.get(); }
    void SetPhysicsRaycaster(std::shared_ptr<const IPhysicsPointerRaycaster> raycaster);

    // The input's screen. [Units: px]
    Vector2 ScreenSize() const;

    // A drawn node of the last layout.
    struct Entry {
        Graphic* graphic = nullptr;
        RectTransform* rect = nullptr;
        ObjectHandle object;
        int canvas = 0;  // index into the draw list's canvases
        float alpha = 1.0f;
        bool interactable = true, blocksRaycasts = true;
        bool clipped = false;
        UiRect clip;        // [Units: screen px]
        UiRect screenRect;  // bound of the rect's corners [Units: screen px]
        // Inside every mask above it (not cut away entirely).
        bool Visible() const { return !clipped || !UiRect::Intersect(clip, screenRect).Empty(); }
    };

    // Lays out every canvas: scalers, rects, world matrices, children
    // notifications, canvas groups, masks, selectables' looks.
    void LayOut();
    // Lays out and builds the draw list.
    const UiDrawList& BuildDrawList();
    const UiDrawList& DrawList() const { return m_drawList; }
    // The nodes of the last layout in draw order.
    const std::vector<Entry>& Entries() const { return m_entries; }
    const Entry* EntryOf(const SceneObject& object) const;

    // The topmost raycast target under a screen point (last layout).
    const Entry* Raycast(Vector2 screenPoint) const;

    // Lays out, feeds the event system and processes this frame's pointers
    // (the Input phase hook).
    void ProcessEvents();

    // The selected control: keys and typed text go to it. A pointer down
    // selects the control it went to (a Selectable), or clears the
    // selection when it went to none. Null: none.
    SceneObject* SelectedObject() const;
    void SetSelectedObject(SceneObject* object);

    // Where UiAudioSource components play; null: they stay silent. Changing
    // it lets every UI source's voice go first, so set it to null before
    // that audio system is destroyed.
    void SetAudio(AudioSystem* audio);
    // Until one is set, the client's audio (ClientAudio) once it has one,
    // held until the UI system goes.
    AudioSystem* Audio();
    void AddAudioSource(UiAudioSource& source) { m_audioSources.push_back(&source); }
    void RemoveAudioSource(UiAudioSource& source) { std::erase(m_audioSources, &source); }

    // Layout groups and fitters count themselves while enabled; trees are
    // laid out by them only while any is (Layout.h).
    void CountLayoutController(int delta) { m_layoutControllers += delta; }

private:
    friend class Canvas;
    class SlotHandler;
    class PhysicsHandler;
    struct Segment {
        const Canvas* root = nullptr;
        int sortingOrder = 0;
        std::vector<Entry> entries;
    };
    struct WalkState {
        float alpha = 1.0f;
        bool interactable = true, blocks = true;
        bool clipped = false;
        UiRect clip;
        int segment = 0;
    };
    struct Slot {
        EventSystem::TargetId id = 0;
        std::shared_ptr<SlotHandler> handler;
        ScreenRect rect;
        ObjectHandle bound;  // the hit object
    };
    struct PointerState {
        int id = 0;
        int hoverSlot = -1;  // -1: none, -2: the physics target
        ObjectHandle hover, press;
        ObjectHandle pressHit;  // the object the press hit
        ObjectHandle drag;      // the handler that took the drag
    };
    enum class Kind { Enter, Exit, Down, Up, BeginDrag, Drag, EndDrag };

    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);
    void Walk(RectTransform& rt, const Matrix4x4& parentWorld, WalkState state, bool root);
    void SyncTargets();
    // From the slot (or the physics target: slot -2) the event came to.
    void OnEvent(int slot, Kind kind, const PointerEventData& e);
    // The object of the first live UiPointerHandler on hit or above it.
    ObjectHandle HolderOf(ObjectHandle hit) const;
    ObjectHandle HolderAt(Vector2 screenPoint) const;
    UiPointerHandler* HandlerOn(ObjectHandle holder) const;
    // The first object at hit or above whose handler takes drags.
    ObjectHandle DragHolderOf(ObjectHandle hit) const;
    void Send(ObjectHandle holder, Kind kind, const PointerEventData& e);
    void SendClick(ObjectHandle holder, const PointerEventData& e);
    PointerState& Pointer(int id);

    EngineContext& m_ctx;
    Scene& m_scene;
    std::vector<Canvas*> m_canvases;
    uint64_t m_enableCount = 0;
    std::vector<Segment> m_segments;
    size_t m_segmentsUsed = 0;
    std::vector<size_t> m_order;
    std::vector<Canvas*> m_roots;
    std::vector<Entry> m_entries;
    std::vector<size_t> m_targets;                            // raycast targets: indexes into m_entries
    std::vector<std::pair<Selectable*, bool>> m_selectables;  // with its groups' interactable
    UiDrawList m_drawList;
    std::shared_ptr<const ITextLayout> m_textLayout;
    std::shared_ptr<const IPhysicsPointerRaycaster> m_physics;
    std::shared_ptr<PhysicsHandler> m_physicsHandler;
    EventSystem::TargetId m_physicsTarget = 0;
    ScreenRect m_physicsRect;
    std::vector<Slot> m_slots;
    std::vector<PointerState> m_pointers;
    Subscription m_inputHook, m_renderHook;
    ObjectHandle m_selected;
    bool m_downSeen = false;  // a down reached a target in this frame's events
    int m_layoutControllers = 0;
    AudioSystem* m_audio = nullptr;
    bool m_audioSet = false;
    std::shared_ptr<AudioSystem> m_clientAudio;  // outlives the sources' voices
    std::vector<UiAudioSource*> m_audioSources;
};

}  // namespace Oradun::Engine
