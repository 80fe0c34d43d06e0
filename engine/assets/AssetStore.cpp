#include "engine/assets/AssetStore.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace Oradun::Engine {

SceneObject* InstantiateRequest::Result() const {
    const auto store = m_store.lock();
    return store && m_state ? (*store)->Find(*m_state) : nullptr;
}

void InstantiateRequest::Completed(std::function<void()> fn) {
    if (!m_state || !fn) return;
    if (m_state->status == EInstantiateStatus::Pending)
        m_state->completed.push_back(std::move(fn));
    else if (m_state->status != EInstantiateStatus::Released)
        fn();
}

void InstantiateRequest::Release() {
    if (const auto store = m_store.lock(); store && m_state) (*store)->ReleaseRequest(*m_state);
}

AssetStore::AssetStore(EngineContext& ctx)
    : m_ctx(ctx),
      m_self(std::make_shared<AssetStore*>(this)),
      m_instantiator([](const InstantiateState&) { return EInstantiateStep::Complete; }) {
    m_hook = ctx.Loop().AddPhaseHook(
        EFramePhase::LoaderCompletions, [this] { Poll(); }, 0);
}

AssetStore::~AssetStore() = default;

void AssetStore::SetContentRoot(std::filesystem::path root) {
    m_root = std::move(root);
    m_templates.clear();
}

std::optional<std::filesystem::path> AssetStore::Resolve(std::string_view name, std::string_view ext) const {
    if (name.empty() || m_root.empty()) return std::nullopt;
    std::string rel(name);
    for (char& c : rel)
        if (c == '\\') c = '/';
    const std::filesystem::path p(rel);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return std::nullopt;
    for (const auto& part : p)
        if (part == "..") return std::nullopt;
    std::filesystem::path full = m_root / p;
    full += ext;
    return full;
}

std::optional<std::string> AssetStore::LoadText(std::string_view name) const {
    const auto path = Resolve(name, ".json");
    if (!path) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

std::shared_ptr<const ObjectTemplate> AssetStore::LoadTemplate(std::string_view name) {
    if (auto it = m_templates.find(name); it != m_templates.end()) return it->second;
    const auto text = LoadText(name);
    if (!text) return nullptr;
    try {
        auto tmpl = std::make_shared<const ObjectTemplate>(
            ObjectTemplate::Parse(*text, m_ctx.Module<Scene>().Types(), std::string(name)));
        m_templates.emplace(std::string(name), tmpl);
        return tmpl;
    } catch (const std::exception& e) {
        m_ctx.Log().LogError(std::string("Template refused: ") + e.what());
        return nullptr;
    }
}

void AssetStore::AddTemplate(std::string name, std::shared_ptr<const ObjectTemplate> tmpl) {
    m_templates[std::move(name)] = std::move(tmpl);
}

InstantiateRequest AssetStore::InstantiateAsync(const AssetRef& asset, InstantiateParams params) {
    auto state = std::make_shared<InstantiateState>();
    state->asset = asset;
    state->params = std::move(params);
    m_pending.push_back(state);
    return InstantiateRequest(m_self, state);
}

void AssetStore::SetInstantiator(Instantiator fn) {
    if (fn) m_instantiator = std::move(fn);
}

void AssetStore::Poll() {
    if (m_pending.empty()) return;
    // Completion callbacks may start or release requests: walk a copy.
    const auto batch = m_pending;
    for (const auto& state : batch) {
        if (state->status != EInstantiateStatus::Pending) continue;
        EInstantiateStep step = EInstantiateStep::Fail;
        try {
            step = m_instantiator(*state);
        } catch (const std::exception& e) {
            m_ctx.Log().LogException(e, "instantiator");
        }
        if (step == EInstantiateStep::Wait) {
            ++state->framesWaited;
            continue;
        }
        if (step == EInstantiateStep::Complete) {
            const auto tmpl = LoadTemplate(state->asset.name);
            SceneObject* made = tmpl ? Instantiate(m_ctx.Module<Scene>(), *tmpl, state->params) : nullptr;
            if (made) {
                state->instance = made->Handle();
                Finish(state, EInstantiateStatus::Succeeded);
                continue;
            }
        }
        m_ctx.Log().LogError("Instantiation failed: '" + state->asset.name + "'");
        Finish(state, EInstantiateStatus::Failed);
    }
    std::erase_if(m_pending, [](const auto& s) { return s->status != EInstantiateStatus::Pending; });
}

void AssetStore::Finish(const std::shared_ptr<InstantiateState>& state, EInstantiateStatus status) {
    state->status = status;
    auto listeners = std::move(state->completed);
    state->completed.clear();
    for (auto& fn : listeners) {
        if (state->status == EInstantiateStatus::Released) break;
        try {
            fn();
        } catch (const std::exception& e) {
            m_ctx.Log().LogException(e, "instantiation completed");
        }
    }
}

void AssetStore::ReleaseRequest(InstantiateState& state) {
    if (state.status == EInstantiateStatus::Released) return;
    if (SceneObject* obj = Find(state)) m_ctx.Module<Scene>().Destroy(*obj);
    state.status = EInstantiateStatus::Released;
    state.completed.clear();
    state.instance = {};
}

SceneObject* AssetStore::Find(const InstantiateState& state) const {
    if (state.instance.Empty()) return nullptr;
    return m_ctx.Module<Scene>().Find(state.instance);
}

}  // namespace Oradun::Engine
