/*
 * Turns the enabled canvases into one flat, draw-ordered list of entries, and uses that list both
 * to build meshes and to route pointers. LayOut walks each root canvas into segments, sorts the
 * segments and flattens them; BuildDrawList and SyncTargets then read the result, so a layout must
 * come before either. SyncTargets copies the raycast targets into numbered slots of the event
 * system, whose callbacks return through OnEvent with the slot number. OnEvent keeps hover, press
 * and drag for each pointer as object handles, looked up again at each send, and Send passes the
 * event to the component that handles it.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "engine/audio/ClientAudio.h"
#include "engine/core/EngineContext.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiAudioSource.h"

namespace Oradun::Engine {

// Adapter between the event system and the UI: it knows only its slot number, and OnEvent looks up
// which object the slot stands for when an event comes. A slot can therefore be given another node
// each frame without registering a new handler.
class UiSystem::SlotHandler : public PointerHandler {
public:
    SlotHandler(UiSystem& ui, int slot) : m_ui(ui), m_slot(slot) {}
    void OnPointerEnter(const PointerEventData& e) override { m_ui.OnEvent(m_slot, Kind::Enter, e); }
    void OnPointerExit(const PointerEventData& e) override { m_ui.OnEvent(m_slot, Kind::Exit, e); }
    void OnPointerDown(const PointerEventData& e) override { m_ui.OnEvent(m_slot, Kind::Down, e); }
    void OnPointerUp(const PointerEventData& e) override { m_ui.OnEvent(m_slot, Kind::Up, e); }
    void OnBeginDrag(const PointerEventData& e) override { m_ui.OnEvent(m_slot, Kind::BeginDrag, e); }
    void OnDrag(const PointerEventData& e) override { m_ui.OnEvent(m_slot, Kind::Drag, e); }
    void OnEndDrag(const PointerEventData& e) override { m_ui.OnEvent(m_slot, Kind::EndDrag, e); }

private:
    UiSystem& m_ui;
    int m_slot;
};

// The literal must equal kPhysicsSlot, declared below, since OnEvent compares against that
// constant to choose the 3D raycast over m_slots.
class UiSystem::PhysicsHandler : public SlotHandler {
public:
    explicit PhysicsHandler(UiSystem& ui) : SlotHandler(ui, -2) {}
};

namespace {

// Negative so that it cannot clash with an index into m_slots, and not -1, which means "no hover"
// in PointerState.
constexpr int kPhysicsSlot = -2;

// Takes all four corners because under rotation any of them can be the outermost. A 10 by 10 rect
// turned 45 degrees about its lower-left corner spans x from about -7.07 to 7.07 and y from 0 to
// about 14.14. Depth is dropped.
UiRect Bound(const Matrix4x4& m, const UiRect& r) {
    const Vector3 c[4] = {
        m.MultiplyPoint3x4({r.xMin(), r.yMin(), 0}), m.MultiplyPoint3x4({r.xMin(), r.yMax(), 0}),
        m.MultiplyPoint3x4({r.xMax(), r.yMax(), 0}), m.MultiplyPoint3x4({r.xMax(), r.yMin(), 0})};
    float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
    for (const Vector3& v : c)
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    return UiRect::MinMax(x0, y0, x1, y1);
}

}  // namespace

UiSystem::UiSystem(EngineContext& ctx) : m_ctx(ctx), m_scene(ctx.Module<Scene>()) {
    ctx.Module<EventSystem>();  // made first, so it outlives the handlers it holds
    ctx.Module<Input>();
    // After the input's own update (order INT_MIN), before other input work.
    m_inputHook = ctx.Loop().AddPhaseHook(
        EFramePhase::Input, [this] { ProcessEvents(); }, INT_MIN + 1);
    // Lays out a second time in the frame, so changes made after the input phase, by pointer
    // handlers for example, are in the picture.
    m_renderHook = ctx.Loop().AddPhaseHook(
        EFramePhase::Render, [this] { BuildDrawList(); }, kRenderHookOrder);
}

UiSystem::~UiSystem() {
    // Releases the sources in the destructor's body, while m_clientAudio still keeps the audio
    // system alive; members are destroyed only after it.
    SetAudio(nullptr);
}

AudioSystem* UiSystem::Audio() {
    // The search is repeated on each call until it finds something. Once SetAudio has been called,
    // even with null, it is not made again.
    if (!m_audio && !m_audioSet) {
        m_clientAudio = FindClientAudio(m_ctx);
        m_audio = m_clientAudio.get();
    }
    return m_audio;
}

void UiSystem::SetAudio(AudioSystem* audio) {
    // Set ahead of the early return, so SetAudio(nullptr) turns off the search in Audio() even
    // when no audio was found yet.
    m_audioSet = true;
    if (audio == m_audio) return;
    // Loops over a copy, so a source that takes itself off m_audioSources during Release does not
    // disturb the iteration.
    const std::vector<UiAudioSource*> sources = m_audioSources;
    for (UiAudioSource* s : sources) s->Release();
    m_audioSources.clear();
    m_audio = audio;
}

// The 3D scene is one target as large as the screen. It is added with the first raycaster and kept
// when another replaces it; null removes it.
void UiSystem::SetPhysicsRaycaster(std::shared_ptr<const IPhysicsPointerRaycaster> raycaster) {
    m_physics = std::move(raycaster);
    EventSystem& es = m_ctx.Module<EventSystem>();
    if (m_physics && !m_physicsHandler) {
        m_physicsHandler = std::make_shared<PhysicsHandler>(*this);
        m_physicsRect = {0, 0, ScreenSize().x, ScreenSize().y};
        // INT_MIN ranks it below the UI slots, whose ranks are their indexes from 0 up, so 3D
        // objects get a pointer only where no UI target lies.
        m_physicsTarget = es.AddTarget(m_physicsHandler, m_physicsRect, INT_MIN);
    } else if (!m_physics && m_physicsHandler) {
        es.RemoveTarget(m_physicsTarget);
        m_physicsHandler.reset();
        m_physicsTarget = 0;
    }
}

Vector2 UiSystem::ScreenSize() const {
    // At least 1 px on each axis, so a window reported as 0 by 0 still gives the layout a rect
    // with an area.
    const ScreenInfo& s = m_ctx.Module<Input>().screen();
    return {static_cast<float>(std::max(s.width, 1)), static_cast<float>(std::max(s.height, 1))};
}

void UiSystem::AddCanvas(Canvas& canvas) {
    if (std::find(m_canvases.begin(), m_canvases.end(), &canvas) == m_canvases.end())
        m_canvases.push_back(&canvas);
    // Renewed even for a canvas already in the list: enabling it again puts it after its equals in
    // sorting order, and so on top of them.
    canvas.m_enabledOrder = ++m_enableCount;
}

void UiSystem::RemoveCanvas(Canvas& canvas) {
    std::erase(m_canvases, &canvas);
}

void UiSystem::LayOut() {
    const Vector2 screen = ScreenSize();
    m_segmentsUsed = 0;
    m_selectables.clear();
    // Roots in the order they were enabled; a canvas under another is walked with it.
    std::vector<Canvas*>& roots = m_roots;  // storage reused between layouts
    roots.clear();
    // A canvas is a root unless an active and enabled canvas stands somewhere above it. A disabled
    // one above does not count, so the nested canvas then becomes a root itself.
    for (Canvas* c : m_canvases) {
        c->m_root = true;
        for (const Transform* t = c->GetTransform().Parent(); t && c->m_root; t = t->Parent())
            if (const Canvas* up = t->Object().GetComponent<Canvas>(); up && up->IsActiveAndEnabled())
                c->m_root = false;
        if (c->m_root && c->IsActiveAndEnabled()) roots.push_back(c);
    }
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->m_enabledOrder < b->m_enabledOrder; });
    for (Canvas* c : roots) {
        RectTransform* rt = c->Object().GetComponent<RectTransform>();
        if (!rt) rt = &c->Object().AddComponent<RectTransform>();
        const CanvasScaler* scaler = c->Object().GetComponent<CanvasScaler>();
        const float s = scaler && scaler->IsActiveAndEnabled() ? scaler->ScaleFor(screen) : 1.0f;
        c->m_scaleFactor = s;
        rt->m_pivot = {0.5f, 0.5f};
        // The rect is in canvas units and the transform's scale brings it back to pixels. For a
        // 1920 by 1080 screen and s = 2 it is 960 by 540 units, centred at (960, 540) and scaled
        // by 2, which covers the screen exactly.
        rt->m_sizeDelta = screen / s;
        rt->LayOut();
        Transform& t = c->GetTransform();
        const Vector3 at{screen.x * 0.5f, screen.y * 0.5f, 0.0f};
        // Position, scale and rotation are written only when they differ, so a canvas that stays
        // as it is leaves its transform untouched.
        if (!(t.LocalPosition() == at)) t.SetLocalPosition(at);
        if (!(t.LocalScale() == Vector3{s, s, 1.0f})) t.SetLocalScale({s, s, 1.0f});
        if (!(t.LocalRotation() == Quaternion::Identity())) t.SetLocalRotation(Quaternion::Identity());
        if (m_layoutControllers > 0) {
            rt->LayOutTree();  // the groups read their current rects
            RunLayoutPass(*rt);
        }
        // Segments are reused between layouts to keep the storage of their entries; only the first
        // m_segmentsUsed are valid.
        if (m_segmentsUsed == m_segments.size()) m_segments.emplace_back();
        Segment& seg = m_segments[m_segmentsUsed];
        seg.root = c;
        seg.sortingOrder = c->sortingOrder;
        seg.entries.clear();
        WalkState st;
        st.segment = static_cast<int>(m_segmentsUsed++);
        // Walk may add segments for nested canvases and so move the vector's storage: seg must not
        // be used after this call.
        Walk(*rt, Matrix4x4::Identity(), st, true);
    }
    m_order.resize(m_segmentsUsed);
    for (size_t i = 0; i < m_segmentsUsed; ++i) m_order[i] = i;
    // Sorts indexes, not the segments with their entries. Stable, so equal orders stay as walked:
    // segments with orders 0, 5, 0 give m_order 0, 2, 1.
    std::stable_sort(m_order.begin(), m_order.end(), [&](size_t a, size_t b) {
        return m_segments[a].sortingOrder < m_segments[b].sortingOrder;
    });
    m_entries.clear();
    m_targets.clear();
    m_drawList.canvases.clear();
    for (size_t k = 0; k < m_order.size(); ++k) {
        const Segment& seg = m_segments[m_order[k]];
        UiDrawCanvas dc;
        dc.mode = seg.root->renderMode;
        dc.sortingOrder = seg.sortingOrder;
        if (dc.mode == RenderMode::ScreenSpaceCamera) dc.screenToWorld = seg.root->ScreenToWorld(screen);
        m_drawList.canvases.push_back(dc);
        for (Entry e : seg.entries) {
            // The canvas index is the place after sorting, unknown during the walk, so it is
            // filled into the copy here.
            e.canvas = static_cast<int>(k);
            // Indexes are added in rising draw order. Raycast and the slot ranks both rely on this
            // to find the topmost target.
            if (e.graphic->raycastTarget && e.blocksRaycasts && e.Visible())
                m_targets.push_back(m_entries.size());
            m_entries.push_back(e);
        }
    }
    // Comes after the walk, when the groups' state is known, and before BuildDrawList reads the
    // graphics' tints.
    for (const auto& [s, groups] : m_selectables) s->RefreshState(groups);
}

// Depth first, a parent before its children, since each child needs the parent's world matrix. The
// state is passed by value, so what a node changes reaches its subtree but not its siblings.
void UiSystem::Walk(RectTransform& rt, const Matrix4x4& parentWorld, WalkState st, bool root) {
    SceneObject& obj = rt.Object();
    if (!obj.ActiveInHierarchy()) return;
    if (!root) rt.LayOut();  // a canvas root was placed by LayOut
    rt.LayOutWorld(parentWorld);
    rt.CheckChildren();
    const RectTransform::Parts& parts = rt.UiParts();
    if (CanvasGroup* g = parts.group; g && g->IsActiveAndEnabled()) {
        // Resets what came from above before the group's own values apply. With 0.5 above and 0.5
        // here, alpha becomes 0.25, or 0.5 when parent groups are ignored.
        if (g->ignoreParentGroups) st.alpha = 1.0f, st.interactable = st.blocks = true;
        // A NaN would pass through clamp unchanged, so a value that is not finite counts as 1.
        st.alpha *= std::clamp(std::isfinite(g->alpha) ? g->alpha : 1.0f, 0.0f, 1.0f);
        st.interactable = st.interactable && g->interactable;
        st.blocks = st.blocks && g->blocksRaycasts;
    }
    if (Canvas* cv = parts.canvas;
        cv && cv->IsActiveAndEnabled() && cv != m_segments[st.segment].root && cv->overrideSorting) {
        // The vector is grown before a reference into it is taken. The enclosing segment is named
        // by index for the same reason.
        if (m_segmentsUsed == m_segments.size()) m_segments.emplace_back();
        Segment& seg = m_segments[m_segmentsUsed];
        seg.root = m_segments[st.segment].root;  // the render mode of the tree's root
        seg.sortingOrder = cv->sortingOrder;
        seg.entries.clear();
        st.segment = static_cast<int>(m_segmentsUsed++);
    }
    const bool mask = parts.mask && parts.mask->IsActiveAndEnabled();
    Graphic* graphic = parts.graphic && parts.graphic->IsActiveAndEnabled() ? parts.graphic : nullptr;
    if (parts.selectable && parts.selectable->IsActiveAndEnabled())
        m_selectables.emplace_back(parts.selectable, st.interactable);
    if (graphic) {
        Entry e;
        e.graphic = graphic;
        e.rect = &rt;
        e.object = obj.Handle();
        e.alpha = st.alpha;
        e.interactable = st.interactable;
        e.blocksRaycasts = st.blocks;
        e.clipped = st.clipped;
        e.clip = st.clip;
        e.screenRect = Bound(rt.m_world, rt.m_rect);
        m_segments[st.segment].entries.push_back(e);
    }
    // Applied after the node's own entry was stored, so a mask cuts its children but not its own
    // graphic. The clip is the upright bound of the rect, also when the mask is rotated. Nested
    // masks intersect: 0 to 100 and 50 to 150 leave 50 to 100.
    if (mask) {
        const UiRect own = Bound(rt.m_world, rt.m_rect);
        st.clip = st.clipped ? UiRect::Intersect(st.clip, own) : own;
        st.clipped = true;
    }
    for (size_t i = 0; i < rt.m_childRects.size(); ++i)
        if (RectTransform* crt = rt.m_childRects[i]) Walk(*crt, rt.m_world, st, false);
}

const UiDrawList& UiSystem::BuildDrawList() {
    LayOut();
    // Cleared one by one, because UiDrawList::Clear would also drop the canvases that LayOut has
    // just filled in.
    m_drawList.vertices.clear();
    m_drawList.indices.clear();
    m_drawList.batches.clear();
    UiMeshBuilder b(m_drawList, m_textLayout.get());
    for (const Entry& e : m_entries) {
        if (!e.Visible()) continue;
        UiMeshBuilder::Node n;
        n.canvas = e.canvas;
        n.world = e.rect->m_world;
        const Color tint = e.graphic->transitionTint();
        // The groups' alpha scales only the alpha channel: a tint alpha of 0.5 under a group alpha
        // of 0.5 gives 0.25.
        n.multiply = {tint.r, tint.g, tint.b, tint.a * e.alpha};
        n.material = e.graphic->material().get();
        n.clipped = e.clipped;
        n.clip = e.clip;
        b.Begin(n);
        e.graphic->PopulateMesh(b, e.rect->m_rect);
    }
    return m_drawList;
}

// Null when the object had no active graphic in the last layout. The pointer holds only until the
// next layout, which refills m_entries.
const UiSystem::Entry* UiSystem::EntryOf(const SceneObject& object) const {
    for (const Entry& e : m_entries)
        if (e.object == object.Handle()) return &e;
    return nullptr;
}

const UiSystem::Entry* UiSystem::Raycast(Vector2 p) const {
    // Goes backwards because later entries are drawn on top. The test uses upright screen bounds,
    // so a rotated graphic is also hit in the corners of its bound.
    for (auto it = m_targets.rbegin(); it != m_targets.rend(); ++it) {
        const Entry& e = m_entries[*it];
        if (e.screenRect.Contains(p) && (!e.clipped || e.clip.Contains(p))) return &e;
    }
    return nullptr;
}

// --- event routing ---

void UiSystem::ProcessEvents() {
    // The order matters: the layout gives this frame's rects, SyncTargets hands them over, and
    // only then are pointers tested against them.
    LayOut();
    SyncTargets();
    const Input& input = m_ctx.Module<Input>();
    m_downSeen = false;
    m_ctx.Module<EventSystem>().Process(input);
    // A press on no target at all clears the selection too.
    bool pressed = input.mousePresent() && input.GetMouseButtonDown(0);
    for (const Touch& t : input.touches()) pressed = pressed || t.phase == TouchPhase::Began;
    // When a down did reach a target, OnEvent has already set or cleared the selection, and it
    // must stay as it is.
    if (pressed && !m_downSeen) m_selected = {};
}

void UiSystem::SyncTargets() {
    EventSystem& es = m_ctx.Module<EventSystem>();
    if (m_physicsHandler) {
        const ScreenRect full{0, 0, ScreenSize().x, ScreenSize().y};
        if (full.width != m_physicsRect.width || full.height != m_physicsRect.height)
            es.SetTargetRect(m_physicsTarget, m_physicsRect = full);
    }
    // Slots are added as needed and not removed. Slot i carries target i, and its index is its
    // rank, so draw order becomes pointer priority.
    while (m_slots.size() < m_targets.size()) {
        Slot s;
        const int index = static_cast<int>(m_slots.size());
        s.handler = std::make_shared<SlotHandler>(*this, index);
        s.id = es.AddTarget(s.handler, {}, index);
        if (s.id == 0) break;  // the event system is full: the topmost targets miss out
        m_slots.push_back(std::move(s));
    }
    // Slots beyond the number of targets get a default rect and an empty handle, so a node no
    // longer shown is not reached through them.
    for (size_t i = 0; i < m_slots.size(); ++i) {
        Slot& s = m_slots[i];
        ScreenRect r;
        ObjectHandle bound;
        if (i < m_targets.size()) {
            const Entry& e = m_entries[m_targets[i]];
            const UiRect u = e.clipped ? UiRect::Intersect(e.screenRect, e.clip) : e.screenRect;
            r = {u.x, u.y, u.width, u.height};
            bound = e.object;
        }
        if (r.x != s.rect.x || r.y != s.rect.y || r.width != s.rect.width || r.height != s.rect.height)
            es.SetTargetRect(s.id, s.rect = r);
        s.bound = bound;
    }
    // A pointer resting on a slot whose node changed leaves the old handler.
    for (PointerState& p : m_pointers) {
        if (p.hoverSlot < 0) continue;
        // The event system sees only slots and reports nothing when the node behind one changes.
        // If slot 3 held button A and now holds button B, A gets its exit and B its enter from
        // here, with only the pointer id filled in.
        const ObjectHandle now = HolderOf(m_slots[p.hoverSlot].bound);
        if (now == p.hover) continue;
        PointerEventData e;
        e.pointerId = p.id;
        const ObjectHandle old = p.hover;
        p.hover = now;
        Send(old, Kind::Exit, e);
        Send(now, Kind::Enter, e);
    }
}

// Finds the pointer's state or starts a new one. The reference holds only until m_pointers changes
// size.
UiSystem::PointerState& UiSystem::Pointer(int id) {
    for (auto& p : m_pointers)
        if (p.id == id) return p;
    m_pointers.push_back({});
    m_pointers.back().id = id;
    return m_pointers.back();
}

// Climbs from the hit object to the nearest one with a live handler, so a hit on a label goes to
// the button around it. Objects whose handlers are disabled are passed over; empty when none is
// found.
ObjectHandle UiSystem::HolderOf(ObjectHandle hit) const {
    for (SceneObject* o = m_scene.Find(hit); o;) {
        if (HandlerOn(o->Handle())) return o->Handle();
        Transform* parent = o->GetTransform().Parent();
        o = parent ? &parent->Object() : nullptr;
    }
    return {};
}

ObjectHandle UiSystem::DragHolderOf(ObjectHandle hit) const {
    for (SceneObject* o = m_scene.Find(hit); o;) {
        // Only the handler that HandlerOn picks is asked on each object; one that takes no drags
        // lets the search go on upwards.
        if (const UiPointerHandler* h = HandlerOn(o->Handle()); h && h->TakesDrag()) return o->Handle();
        Transform* parent = o->GetTransform().Parent();
        o = parent ? &parent->Object() : nullptr;
    }
    return {};
}

SceneObject* UiSystem::SelectedObject() const {
    SceneObject* o = m_scene.Find(m_selected);
    // The handle is kept while the object is inactive, so a hidden control counts as selected
    // again once it is shown, unless the selection changed meanwhile.
    return o && o->ActiveInHierarchy() ? o : nullptr;
}

void UiSystem::SetSelectedObject(SceneObject* object) {
    m_selected = object ? object->Handle() : ObjectHandle{};
}

ObjectHandle UiSystem::HolderAt(Vector2 p) const {
    // A UI hit ends the search even when no handler is found above it, so a plain panel covers the
    // 3D objects behind it.
    if (const Entry* e = Raycast(p)) return HolderOf(e->object);
    if (m_physics)
        if (auto hit = m_physics->Raycast(p)) return HolderOf(*hit);
    return {};
}

UiPointerHandler* UiSystem::HandlerOn(ObjectHandle holder) const {
    SceneObject* o = m_scene.Find(holder);
    if (!o || !o->ActiveInHierarchy()) return nullptr;
    // With several live handlers on one object, the first in component order gets the events and
    // the others get none.
    for (const auto& c : o->Components())
        if (c->IsActiveAndEnabled())
            if (auto* h = dynamic_cast<UiPointerHandler*>(c.get())) return h;
    return nullptr;
}

void UiSystem::Send(ObjectHandle holder, Kind kind, const PointerEventData& e) {
    // Looked up at the time of sending, so an event for an object that was switched off or lost
    // its handler is dropped quietly.
    UiPointerHandler* h = HandlerOn(holder);
    if (!h) return;
    try {
        switch (kind) {
            case Kind::Enter:
                h->OnPointerEnter(e);
                break;
            case Kind::Exit:
                h->OnPointerExit(e);
                break;
            case Kind::Down:
                h->OnPointerDown(e);
                break;
            case Kind::Up:
                h->OnPointerUp(e);
                break;
            case Kind::BeginDrag:
                h->OnBeginDrag(e);
                break;
            case Kind::Drag:
                h->OnDrag(e);
                break;
            case Kind::EndDrag:
                h->OnEndDrag(e);
                break;
        }
    } catch (const std::exception& ex) {
        m_ctx.Log().LogException(ex, "UI pointer handler");
    }
}

// Separate from Send because the event system reports no click; OnEvent derives it from an up.
void UiSystem::SendClick(ObjectHandle holder, const PointerEventData& e) {
    UiPointerHandler* h = HandlerOn(holder);
    if (!h) return;
    try {
        h->OnPointerClick(e);
    } catch (const std::exception& ex) {
        m_ctx.Log().LogException(ex, "UI pointer handler");
    }
}

void UiSystem::OnEvent(int slot, Kind kind, const PointerEventData& e) {
    PointerState& p = Pointer(e.pointerId);
    // What the slot (or, for the physics target, the 3D raycast) stands on now.
    auto target = [&] {
        if (slot == kPhysicsSlot)
            return m_physics ? HolderOf(m_physics->Raycast(e.position).value_or(ObjectHandle{}))
                             : ObjectHandle{};
        return slot < static_cast<int>(m_slots.size()) ? HolderOf(m_slots[slot].bound) : ObjectHandle{};
    };
    switch (kind) {
        case Kind::Enter:
            p.hoverSlot = slot;
            p.hover = target();
            Send(p.hover, Kind::Enter, e);
            break;
        case Kind::Exit:
            // An exit from a slot other than the recorded one is stale: the pointer has already
            // entered another, whose hover must be kept.
            if (p.hoverSlot != slot) break;
            p.hoverSlot = -1;
            Send(std::exchange(p.hover, ObjectHandle{}), Kind::Exit, e);
            break;
        case Kind::Down: {
            const ObjectHandle hit =
                slot == kPhysicsSlot
                    ? (m_physics ? m_physics->Raycast(e.position).value_or(ObjectHandle{}) : ObjectHandle{})
                    : (slot < static_cast<int>(m_slots.size()) ? m_slots[slot].bound : ObjectHandle{});
            m_downSeen = true;
            // The object actually hit is kept beside its handler, because a drag may belong to a
            // different handler further up.
            p.pressHit = hit;
            p.press = HolderOf(hit);
            p.drag = {};
            SceneObject* pressed = m_scene.Find(p.press);
            const Selectable* sel = pressed ? pressed->GetComponent<Selectable>() : nullptr;
            // Chosen before the down is sent, so a handler that calls SetSelectedObject has the
            // last word.
            m_selected = sel && sel->IsActiveAndEnabled() ? p.press : ObjectHandle{};
            Send(p.press, Kind::Down, e);
            break;
        }
        case Kind::Up: {
            const ObjectHandle pressed = std::exchange(p.press, ObjectHandle{});
            Send(pressed, Kind::Up, e);
            // Compares handlers, not hit objects: pressing a button's label and releasing over its
            // icon is still a click. The check for empty keeps a press on nothing from matching a
            // release on nothing.
            if (!pressed.Empty() && HolderAt(e.position) == pressed) SendClick(pressed, e);
            break;
        }
        case Kind::BeginDrag: {
            ObjectHandle d = DragHolderOf(p.pressHit);
            if (d.Empty()) d = p.press;
            // When the drag goes to another handler, the pressed one gets its up now and is
            // forgotten, so the real up makes no click. Dragging a list by a button inside it
            // scrolls without firing the button. If no handler takes drags, the pressed one gets
            // the drag and keeps its press.
            if (d != p.press && !p.press.Empty()) Send(std::exchange(p.press, ObjectHandle{}), Kind::Up, e);
            p.drag = d;
            Send(d, Kind::BeginDrag, e);
            break;
        }
        case Kind::Drag:
            Send(p.drag, kind, e);
            break;
        case Kind::EndDrag:
            Send(std::exchange(p.drag, ObjectHandle{}), kind, e);
            break;
    }
    // Drops pointers that neither hover, press nor drag, so ended touches do not pile up. This can
    // remove or move the state p refers to, so it has to stay last.
    std::erase_if(m_pointers, [](const PointerState& s) {
        return s.hoverSlot == -1 && s.press.Empty() && s.drag.Empty();
    });
}

}  // namespace Oradun::Engine
