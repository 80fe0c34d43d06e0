#pragma once
// Rules the level export follows whatever scene implements it: one id
// counter for the whole run, and no root record without a rules object.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "model/world/ISceneObject.h"
#include "model/world/SceneSerializeWrapper.h"

namespace MMO::Common::World {

class SceneExport {
public:
    static constexpr const char* kNoRulesObject = "Cant find rules object!";

    // A fresh object id: counts up by one per call and is never reset, so
    // two exports in one run never reuse an id.
    static int32_t NextId() { return ++Counter(); }
    // The last id handed out (0 before the first).
    static int32_t LastId() { return Counter().load(); }

    // The root record. rules holds the rules slots in order (nullptr for an
    // empty slot); objects are the already numbered scene objects in walk
    // order. Without any rules slot there is no root: logError gets
    // kNoRulesObject and the result is none.
    static std::optional<SceneSerializeWrapper> Build(
        const std::string& name, std::span<const ISceneObject* const> rules,
        std::span<const ISceneObject* const> objects,
        const std::function<void(const std::string&)>& logError = {}) {
        if (rules.empty()) {
            if (logError) logError(kNoRulesObject);
            return std::nullopt;
        }
        SceneSerializeWrapper w;
        w.name = name;
        for (const ISceneObject* r : rules) w.rulesObjectIds.push_back(r ? r->Id() : -1);
        for (const ISceneObject* o : objects)
            if (o) w.objects.push_back(o->ToSerialize());
        return w;
    }

private:
    static std::atomic<int32_t>& Counter() {
        static std::atomic<int32_t> counter{0};
        return counter;
    }
};

}  // namespace MMO::Common::World
