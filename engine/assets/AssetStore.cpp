/*
 * Loads object templates from below a content root and instantiates them on request.
 * InstantiateAsync only queues a shared state; Poll, run in the LoaderCompletions phase, asks the
 * instantiator about each pending state, gets the template through the cache, creates the object
 * and calls the listeners. Requests share that state with the store and lock a pointer to reach
 * the store itself, so they do nothing harmful once it is gone.
 */
#include "engine/assets/AssetStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/QuotePrefix.h"
#include "base/ScopeExit.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace Oradun::Engine {

// Looks the object up by its handle on each call instead of keeping a pointer. The handle is empty
// until the request succeeds, which gives null.
SceneObject* InstantiateRequest::Result() const {
    const auto store = m_store.lock();
    return store && m_state ? (*store)->Find(*m_state) : nullptr;
}

// While pending, the callback is queued for Finish. After success or failure it runs at once
// inside this call, and an exception from it reaches the caller. After a release it is dropped.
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
    // Cached templates belong to the old root. This also drops those given to AddTemplate, so they
    // must be added after the root is set.
    m_templates.clear();
}

std::optional<std::filesystem::path> AssetStore::Resolve(std::string_view name, std::string_view ext) const {
    if (name.empty() || m_root.empty()) return std::nullopt;
    std::string rel(name);
    // Backslashes become separators first, so that a name like "a\..\b" splits into parts and its
    // ".." is found.
    for (char& c : rel)
        if (c == '\\') c = '/';
    const std::filesystem::path p(rel);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return std::nullopt;
    for (const auto& part : p)
        if (part == "..") return std::nullopt;
    std::filesystem::path full = m_root / p;
    // Appends instead of replacing an extension: "Pistol.v2" with ".json" becomes
    // "Pistol.v2.json".
    full += ext;
    return full;
}

namespace {

// True when the file open as fd lies inside root (itself resolved), after
// every link on its way: the kernel's name for the open file, not the path
// asked for, so a link swapped in after the check changes nothing.
bool OpenedInside(int fd, const std::filesystem::path& openedAs, const std::filesystem::path& root) {
    std::error_code ec;
    const std::filesystem::path realRoot = std::filesystem::canonical(root, ec);
    if (ec) return false;
    std::filesystem::path real = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (ec) real = std::filesystem::canonical(openedAs, ec);  // no /proc: the path's own resolution
    if (ec) return false;
    // Compares whole path components, so "/data/content2" does not count as inside
    // "/data/content". The second test requires something below the root, not the root itself.
    const auto [r, f] = std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end());
    return r == realRoot.end() && f != real.end();
}

}  // namespace

std::optional<std::string> AssetStore::LoadText(std::string_view name) const {
    return LoadFile(name, ".json", kMaxAssetBytes);
}

std::optional<std::string> AssetStore::LoadFile(std::string_view name, std::string_view ext,
                                                size_t maxBytes) const {
    const auto path = Resolve(name, ext);
    if (!path) return std::nullopt;
    // O_NONBLOCK keeps the open from waiting for a writer when the name leads to a FIFO, which the
    // S_ISREG test then refuses. The checks use the descriptor, so they concern the very file that
    // is read.
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    ScopeExit closeFd([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<unsigned long long>(st.st_size) > maxBytes)
        return std::nullopt;
    if (!OpenedInside(fd, *path, m_root)) return std::nullopt;
    // Never more than the cap, also when the file grows while read.
    std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
    size_t got = 0;
    // A read may return less than asked, so this goes on until the end or a full buffer. The
    // buffer's extra byte reveals growth past the cap: if st_size equals maxBytes and the file
    // grows, got reaches maxBytes + 1 and is refused.
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got > maxBytes) return std::nullopt;
    text.resize(got);
    return text;
}

std::shared_ptr<const ObjectTemplate> AssetStore::LoadTemplate(std::string_view name) {
    // Only successes are cached, so a missing or refused template is tried again on the next call.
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
        // A callback earlier in this batch may have released the request.
        if (state->status != EInstantiateStatus::Pending) continue;
        // Preset so that an instantiator that throws counts as failed.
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
                // Must precede Finish, because listeners may ask for Result.
                state->instance = made->Handle();
                Finish(state, EInstantiateStatus::Succeeded);
                continue;
            }
        }
        m_ctx.Log().LogError("Instantiation failed: '" + QuotePrefix(state->asset.name) + "'");
        Finish(state, EInstantiateStatus::Failed);
    }
    // Keeps waiting requests and those added by callbacks during the loop for the next poll.
    std::erase_if(m_pending, [](const auto& s) { return s->status != EInstantiateStatus::Pending; });
}

void AssetStore::Finish(const std::shared_ptr<InstantiateState>& state, EInstantiateStatus status) {
    state->status = status;
    // Moved out because a listener may release the request, which clears the list being walked. As
    // the status is already set, a callback added by a listener runs at once.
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
    // Must come before the handle is cleared, since Find needs it. A pending request has no
    // object, and its new status makes Poll drop it.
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
