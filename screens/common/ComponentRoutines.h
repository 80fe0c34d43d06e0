#pragma once
// Routines that belong to one component rather than to its object: the
// UI behaviours stop theirs when disabled (the object's own token would keep
// them until it is destroyed). The token dies with the component, so a
// routine never outlives the component it runs on.
#include <optional>
#include <string_view>

#include "engine/core/EngineContext.h"
#include "engine/core/OwnerToken.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

namespace Utils::UiAnim {

class ComponentRoutines {
public:
    Oradun::Engine::RoutineHandle Start(Oradun::Engine::Component& owner, Oradun::Engine::Routine routine,
                                        std::string_view name) {
        Oradun::Engine::EngineContext& ctx = owner.GetScene().Context();
        if (!m_token) m_token.emplace(ctx);
        return ctx.Routines().Start(*m_token, std::move(routine), name);
    }
    void StopAll() {
        if (m_token) m_token->StopAll();
    }

private:
    std::optional<Oradun::Engine::OwnerToken> m_token;
};

}  // namespace Utils::UiAnim
