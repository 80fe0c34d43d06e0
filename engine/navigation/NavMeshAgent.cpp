/*
 * Ties scene components to crowd agents. NavScene owns the current crowd and lists the components
 * that joined one; a NavMeshAgent makes its NavAgent when enabled, keeps it while disabled and
 * drops it when destroyed. In the fixed phase the crowd's hook steps the agents, and NavScene's
 * hook copies their poses to the transforms. The component's fields hold the settings while there
 * is no agent to pass them to.
 */
#include "engine/navigation/NavMeshAgent.h"

#include <algorithm>
#include <exception>

#include "engine/navigation/NavigationError.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace Oradun::Engine {

NavScene::NavScene(EngineContext& ctx) : m_ctx(ctx) {
    m_copyHook = ctx.Loop().AddPhaseHook(
        EFramePhase::FixedUpdate,
        [this] {
            // Loops over a copy of the list, so a change to m_agents during the loop does not
            // invalidate the iteration.
            for (NavMeshAgent* a : std::vector<NavMeshAgent*>(m_agents)) a->CopyToTransform();
        },
        kCopyHookOrder);
}

NavScene::~NavScene() {
    // Agents must leave the crowd before it goes.
    for (NavMeshAgent* a : m_agents) {
        a->m_agent.reset();
        a->m_crowd = nullptr;
    }
}

void NavScene::Load(std::shared_ptr<const NavMesh> mesh, int maxAgents) {
    // Built first: if the mesh or the agent count is refused, the throw leaves the old crowd and
    // its agents in place.
    auto crowd = std::make_unique<NavCrowd>(mesh, maxAgents);
    for (NavMeshAgent* a : m_agents) {
        a->m_agent.reset();
        a->m_crowd = nullptr;
    }
    m_crowd = std::move(crowd);
    m_mesh = std::move(mesh);
    m_crowd->Attach(m_ctx);
}

void NavMeshAgent::OnEnable() {
    NavScene& nav = GetScene().Context().Module<NavScene>();
    Transform& t = GetTransform();
    // An agent is resumed only on the crowd it was made for; otherwise a new one is made on the
    // current crowd.
    if (m_agent && m_crowd == nav.Crowd()) {
        // Resume from where the object stands (the disabled agent only records it).
        m_agent->Warp(t.Position());
        m_agent->SetEnabled(true);
        return;
    }
    m_agent.reset();
    if (!nav.Crowd()) {
        GetScene().Context().Log().LogError("NavMeshAgent: no navigation mesh loaded");
        return;
    }
    // Fails when the crowd is full, for example. The component then stays without an agent, and
    // its SetDestination and Warp return false.
    try {
        m_agent = std::make_unique<NavAgent>(*nav.Crowd(), t.Position());
    } catch (const NavigationError& e) {
        GetScene().Context().Log().LogException(e, "NavMeshAgent");
        return;
    }
    m_crowd = nav.Crowd();
    m_agent->SetSpeed(speed);
    m_agent->SetStoppingDistance(stoppingDistance);
    m_agent->SetUpdateRotation(updateRotation);
    m_agent->SetRotation(t.Rotation());
    // A component that gets a new agent after Load is still listed, so it is not added twice.
    if (std::find(nav.m_agents.begin(), nav.m_agents.end(), this) == nav.m_agents.end())
        nav.m_agents.push_back(this);
}

void NavMeshAgent::OnDisable() {
    if (m_agent) m_agent->SetEnabled(false);
}

void NavMeshAgent::OnDestroy() {
    m_agent.reset();
    if (NavScene* nav = GetScene().Context().FindModule<NavScene>())
        nav->m_agents.erase(std::remove(nav->m_agents.begin(), nav->m_agents.end(), this),
                            nav->m_agents.end());
}

void NavMeshAgent::CopyToTransform() {
    if (!m_agent || !m_agent->Enabled() || !IsActiveAndEnabled()) return;
    Transform& t = GetTransform();
    t.SetPosition(m_agent->Position());
    // Without update-rotation the transform's rotation is left to whoever else sets it.
    if (m_agent->UpdateRotation()) t.SetRotation(m_agent->Rotation());
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
    return m_agent && m_agent->SetDestination(target);
}

std::optional<Vector3> NavMeshAgent::Destination() const {
    if (!m_agent || !m_agent->HasDestination()) return std::nullopt;
    return m_agent->Destination();
}

void NavMeshAgent::SetStopped(bool stopped) {
    if (m_agent) m_agent->SetStopped(stopped);
}

// Reads the value back so that the field shows what the agent accepted: 80 becomes 50, and NaN
// returns to the old speed. Without an agent the value is stored as given.
void NavMeshAgent::SetSpeed(float s) {
    speed = s;
    if (m_agent) {
        m_agent->SetSpeed(s);
        speed = m_agent->Speed();
    }
}

void NavMeshAgent::SetStoppingDistance(float d) {
    stoppingDistance = d;
    if (m_agent) {
        m_agent->SetStoppingDistance(d);
        stoppingDistance = m_agent->StoppingDistance();
    }
}

void NavMeshAgent::SetUpdateRotation(bool on) {
    updateRotation = on;
    if (m_agent) m_agent->SetUpdateRotation(on);
}

bool NavMeshAgent::Warp(const Vector3& position) {
    return m_agent && m_agent->Warp(position);
}

void RegisterNavigationComponents(ComponentRegistry& types) {
    types.Register<NavMeshAgent>("NavMeshAgent", {Field("speed", &NavMeshAgent::speed),
                                                  Field("stoppingDistance", &NavMeshAgent::stoppingDistance),
                                                  Field("updateRotation", &NavMeshAgent::updateRotation)});
}

}  // namespace Oradun::Engine
