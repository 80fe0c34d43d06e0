/*
 * Keeps the registered scenes and the live objects, and turns requests into marks that one
 * end-of-frame pass carries out. A load request records only a scene name, and a destroy request
 * sets a dying flag, at once or from a timer. Flush frees the marked objects, runs the pending
 * load, then frees what died while starting. A scene must be added before it is asked for, since
 * the lookup happens at the request.
 */
#include "app/entry/BootScene.h"

#include <algorithm>
#include <cstdint>

#include "engine/services/ClientServices.h"

using Oradun::Engine::Services::ClientServices;

SceneLink& SceneLink::Instance() {
    return ClientServices::Current().Get<SceneLink>();
}

BootScene::BootScene(ClientServices& services) : m_services(services), m_owner(services.Context()) {
    m_services.Get<SceneLink>().host = this;
    m_endOfFrame = services.Context().Loop().AddPhaseHook(
        Oradun::Engine::EFramePhase::EndOfFrame, [this] { Flush(); }, 1000);
}

BootScene::~BootScene() {
    // The hook goes first, so no Flush can run while the objects are being torn down.
    m_endOfFrame.Reset();
    auto& link = m_services.Get<SceneLink>();
    // Another host may have registered since; its entry must stay.
    if (link.host == this) link.host = nullptr;
    // Newest first, as a scene unloads.
    while (!m_objects.empty()) m_objects.pop_back();
}

void BootScene::AddScene(int buildIndex, std::string name, Factory factory) {
    m_scenes.push_back(Scene{buildIndex, std::move(name), std::move(factory)});
}

void BootScene::LoadScene(int buildIndex) {
    for (const auto& s : m_scenes)
        if (s.index == buildIndex) {
            // The last request before a flush wins. A name is kept rather than a pointer, which a
            // later AddScene could leave dangling by growing m_scenes.
            m_pending = s.name;
            return;
        }
    m_services.Context().Log().LogError("Scene with build index " + std::to_string(buildIndex) +
                                        " is not built");
}

void BootScene::LoadScene(std::string_view name) {
    for (const auto& s : m_scenes)
        if (s.name == name) {
            m_pending = s.name;
            return;
        }
    m_services.Context().Log().LogError("Scene '" + std::string(name) + "' is not built");
}

BootScene::Object* BootScene::FindObject(const SceneBehaviour& obj) {
    for (auto& o : m_objects)
        if (o.object.get() == &obj) return &o;
    return nullptr;
}

void BootScene::Destroy(SceneBehaviour& obj, float delay) {
    if (!FindObject(obj)) return;
    // Written as a negation so that NaN, like zero and negative delays, marks the object at once.
    if (!(delay > 0)) {
        FindObject(obj)->dying = true;
        return;
    }
    // By owner id: the object may be gone, and its address reused, by then.
    const uint64_t id = obj.Owner().Id();
    m_services.Context().Timers().Invoke(m_owner, "Destroy", delay, [this, id] {
        for (auto& o : m_objects)
            if (o.object->Owner().Id() == id) o.dying = true;
    });
}

void BootScene::KeepAcrossLoads(SceneBehaviour& obj) {
    if (Object* o = FindObject(obj)) o->kept = true;
}

size_t BootScene::ObjectCount() const {
    return std::count_if(m_objects.begin(), m_objects.end(), [](const Object& o) { return !o.dying; });
}

void BootScene::Flush() {
    // Frees first, then at most one load per flush (a load asked while
    // starting the new objects waits for the next end of frame).
    std::erase_if(m_objects, [](const Object& o) { return o.dying; });
    if (!m_pending) return;
    // Emptied before the load runs, so a request made by a starting object is stored afresh and
    // survives to the next flush.
    const std::string name = *std::exchange(m_pending, std::nullopt);
    for (const auto& s : m_scenes)
        if (s.name == name) {
            Load(s);
            break;
        }
    std::erase_if(m_objects, [](const Object& o) { return o.dying; });
}

void BootScene::Load(const Scene& scene) {
    // Old objects are destroyed before the factory builds the new ones, so the two sets never
    // coexist; only kept objects meet the newcomers.
    std::erase_if(m_objects, [](const Object& o) { return !o.kept; });
    m_current = scene.name;
    ++m_loads;
    auto fresh = scene.factory ? scene.factory() : std::vector<std::unique_ptr<SceneBehaviour>>{};
    const size_t first = m_objects.size();
    for (auto& f : fresh) m_objects.push_back(Object{std::move(f)});
    // Indexes: starting an object may add or destroy others.
    for (size_t i = first; i < m_objects.size(); ++i) {
        // The plain pointer stays good if Start adds objects: the vector may move its entries, but
        // not the objects they own, and Destroy only marks.
        SceneBehaviour* obj = m_objects[i].object.get();
        if (m_objects[i].dying || !obj->Active()) continue;
        // One failing Start is logged and the remaining objects still start; the failed object
        // stays in the list.
        try {
            obj->Start();
        } catch (const std::exception& e) {
            m_services.Context().Log().LogException(e, "Start of " + obj->Name());
        }
    }
}
