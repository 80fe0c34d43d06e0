#pragma once
// The content folder of one client (ctx.Module<AssetStore>()): templates
// (JSON in the engine/scene template format, "<name>.json") and data assets
// ("<name>.json", returned as text for their reader) by name, and
// asynchronous instantiation of templates. Names are relative paths with
// '/' or '\' separators; absolute names and ".." are refused, and so is a
// file that a symbolic link leads to outside the folder: nothing outside it
// is read. Parsed templates are cached by name.
//
// Instantiation completes inside the LoaderCompletions phase (hook order 0,
// before the loaders that consume the results). What happens to a pending
// request each poll is the instantiator's answer, replaceable by tests.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/InstantiateRequest.h"
#include "engine/core/Event.h"

namespace Oradun::Engine {

class EngineContext;
class Scene;

enum class EInstantiateStep { Complete, Wait, Fail };

// Asked once per poll for each pending request.
using Instantiator = std::function<EInstantiateStep(const InstantiateState&)>;

class AssetStore {
public:
    // Largest content file read [Units: bytes]; content files are a few
    // kilobytes.
    static constexpr size_t kMaxAssetBytes = 16u << 20;

    explicit AssetStore(EngineContext& ctx);
    ~AssetStore();

    void SetContentRoot(std::filesystem::path root);
    const std::filesystem::path& ContentRoot() const { return m_root; }

    // The file of a name with the extension inside the content folder; none
    // for an empty, absolute or escaping name.
    std::optional<std::filesystem::path> Resolve(std::string_view name, std::string_view ext) const;
    // A data asset's text; none when missing or refused: outside the folder
    // after its links, not a regular file, or over kMaxAssetBytes (not
    // logged: a missing asset is an answer).
    std::optional<std::string> LoadText(std::string_view name) const;
    // The bytes of "<name><ext>" under the same rules, refused over maxBytes
    // (fonts and other binary content).
    std::optional<std::string> LoadFile(std::string_view name, std::string_view ext, size_t maxBytes) const;
    // The parsed template; null when missing (not logged) or refused (logged).
    std::shared_ptr<const ObjectTemplate> LoadTemplate(std::string_view name);
    // A template given in code (tests, generated content) under a name.
    void AddTemplate(std::string name, std::shared_ptr<const ObjectTemplate> tmpl);

    InstantiateRequest InstantiateAsync(const AssetRef& asset, InstantiateParams params = {});
    size_t PendingCount() const { return m_pending.size(); }

    // Default: complete at the first poll.
    void SetInstantiator(Instantiator fn);
    // Runs one poll (the loader-phase hook calls it).
    void Poll();

    void ReleaseRequest(InstantiateState& state);
    SceneObject* Find(const InstantiateState& state) const;

private:
    void Finish(const std::shared_ptr<InstantiateState>& state, EInstantiateStatus status);

    EngineContext& m_ctx;
    // Requests reach the store through this; expired once it is gone.
    std::shared_ptr<AssetStore*> m_self;
    std::filesystem::path m_root;
    std::map<std::string, std::shared_ptr<const ObjectTemplate>, std::less<>> m_templates;
    std::vector<std::shared_ptr<InstantiateState>> m_pending;
    Instantiator m_instantiator;
    Subscription m_hook;
};

}  // namespace Oradun::Engine
