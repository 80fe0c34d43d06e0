/*
 * Ties the three ring lists to one registered component per engine context. Awake enters the
 * component in the context's statics; the static operations find it there and forward to its
 * lists, which the engine callbacks step. A queue must therefore be awake before elements are
 * added, or the call is logged and dropped.
 */
#include "app/helpers/UpdateQueue.h"

#include "app/helpers/HelperLog.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"

namespace Utils {

namespace {

// The queue's statics, one set per running client.
struct UpdateQueueStatics {
    // Not owned: Awake sets it and Unregister clears it.
    UpdateQueue* instance = nullptr;
    // Read only to decide whether Require creates a queue; reaching zero leaves the instance in
    // place.
    int requireCount = 0;
};

UpdateQueueStatics* Statics() {
    auto* ctx = Oradun::Engine::EngineContext::TryCurrent();
    return ctx ? &ctx->Module<UpdateQueueStatics>() : nullptr;
}

UpdateQueue* Live(const char* operation) {
    if (UpdateQueueStatics* s = Statics())
        if (s->instance) return s->instance;
    HelperLogError(std::string(operation) + ": no UpdateQueue exists");
    return nullptr;
}

}  // namespace

// After OnDestroy this second call changes nothing, because the instance no longer points here.
UpdateQueue::~UpdateQueue() {
    Unregister();
}

UpdateQueue* UpdateQueue::Instance() {
    UpdateQueueStatics* s = Statics();
    return s ? s->instance : nullptr;
}

int UpdateQueue::RequireCount() {
    UpdateQueueStatics* s = Statics();
    return s ? s->requireCount : 0;
}

void UpdateQueue::Require() {
    UpdateQueueStatics* s = Statics();
    if (!s) return;
    if (s->requireCount == 0 && !s->instance)
        Oradun::Engine::Scene::Current().CreateObject("UpdateQueue").AddComponent<UpdateQueue>();
    ++s->requireCount;
}

void UpdateQueue::Release() {
    if (UpdateQueueStatics* s = Statics()) --s->requireCount;
}

void UpdateQueue::Awake() {
    // Kept from the scene so that Unregister reaches the right statics even if another context, or
    // none, is current at destruction. A duplicate gets it too, which is why Unregister compares
    // the instance with this before clearing it.
    m_ctx = &GetScene().Context();
    UpdateQueueStatics& s = m_ctx->Module<UpdateQueueStatics>();
    if (s.instance && s.instance != this) {
        GetScene().Destroy(Object());
        return;
    }
    s.instance = this;
    GetScene().DontDestroyOnLoad(Object());
}

// Unregistering first keeps the static operations away from lists being emptied. Clearing resets
// each element's links; Add ignores a linked element, so one left linked could not join a later
// queue.
void UpdateQueue::OnDestroy() {
    Unregister();
    m_update.Clear();
    m_late.Clear();
    m_fixed.Clear();
}

void UpdateQueue::Unregister() {
    // The context's statics may be gone already when the context ends.
    if (!m_ctx) return;
    if (auto* s = m_ctx->FindModule<UpdateQueueStatics>())
        if (s->instance == this) s->instance = nullptr;
}

void UpdateQueue::StepUpdateQueue(IUpdateQueue& queue) {
    queue.Run([](IUpdatable* e) { e->DoUpdate(); });
}

void UpdateQueue::StepLateUpdateQueue(ILateUpdateQueue& queue) {
    queue.Run([](ILateUpdatable* e) { e->DoLateUpdate(); });
}

void UpdateQueue::StepFixedUpdateQueue(IFixedUpdateQueue& queue) {
    queue.Run([](IFixedUpdatable* e) { e->DoFixedUpdate(); });
}

// Generates the four static operations of one list. Kind is pasted into the method names and the
// logged text, so it must match the header: LateUpdate yields AddToLateUpdateQueue.
#define RC_QUEUE_STATICS(Kind, Elem, list)                                              \
    void UpdateQueue::AddTo##Kind##Queue(Elem* u) {                                     \
        if (UpdateQueue* q = Live("AddTo" #Kind "Queue")) q->list.Add(u);               \
    }                                                                                   \
    void UpdateQueue::InsertTo##Kind##Queue(Elem* u, Elem* before) {                    \
        if (UpdateQueue* q = Live("InsertTo" #Kind "Queue")) q->list.Insert(u, before); \
    }                                                                                   \
    void UpdateQueue::RemoveFrom##Kind##Queue(Elem* u) {                                \
        if (UpdateQueue* q = Live("RemoveFrom" #Kind "Queue")) q->list.Remove(u);       \
    }                                                                                   \
    void UpdateQueue::Clear##Kind##Queue() {                                            \
        if (UpdateQueue* q = Live("Clear" #Kind "Queue")) q->list.Clear();              \
    }

RC_QUEUE_STATICS(Update, IUpdatable, m_update)
RC_QUEUE_STATICS(LateUpdate, ILateUpdatable, m_late)
RC_QUEUE_STATICS(FixedUpdate, IFixedUpdatable, m_fixed)

#undef RC_QUEUE_STATICS

}  // namespace Utils
