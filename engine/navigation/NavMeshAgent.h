#pragma once
// Navigation on scene objects: NavScene, the client's mesh and crowd
// (ctx.Module<NavScene>()), and NavMeshAgent, the component that wraps a
// NavAgent and, while enabled, is the only writer of its object's position
// (and rotation with update-rotation on); see docs/ENGINE.md, "Navigation".
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavMesh.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace Oradun::Engine {

class NavMeshAgent;

class NavScene {
public:
    // After the crowd's step (NavCrowd::kFixedHookOrder), before physics.
    static constexpr int kCopyHookOrder = NavCrowd::kFixedHookOrder + 1;

    explicit NavScene(EngineContext& ctx);
    ~NavScene();
    NavScene(const NavScene&) = delete;
    NavScene& operator=(const NavScene&) = delete;

    // Makes the crowd on mesh, stepped in the fixed phase. Agents of an
    // earlier mesh stand where they are (off the mesh) until re-enabled.
    // Throws NavigationError for a null mesh or maxAgents outside 1..256.
    void Load(std::shared_ptr<const NavMesh> mesh, int maxAgents = 64);
    // Null before Load.
    NavCrowd* Crowd() const { return m_crowd.get(); }
    const std::shared_ptr<const NavMesh>& Mesh() const { return m_mesh; }

private:
    friend class NavMeshAgent;
    EngineContext& m_ctx;
    std::shared_ptr<const NavMesh> m_mesh;
    std::unique_ptr<NavCrowd> m_crowd;
    std::vector<NavMeshAgent*> m_agents;
    Subscription m_copyHook;
};

// An agent on its object. Its NavAgent is made at the first OnEnable (at
// the transform's position; an error is logged when no mesh is loaded or
// the crowd is full, and the next OnEnable tries again). Disabling the
// component disables the agent (which then moves nothing); enabling it
// warps the agent to the transform's position first.
class NavMeshAgent : public Component {
public:
    // Fields a template may set (read when the agent is made).
    float speed = 3.5f;             // [Units: m/s] [Limit: 0..NavAgent::kMaxSpeed]
    float stoppingDistance = 0.0f;  // [Units: m] [Limit: 0..NavAgent::kMaxStoppingDistance]
    bool updateRotation = true;

    NavMeshAgent() : Component(0, kPassNone) {}

    // Null until made.
    NavAgent* Agent() const { return m_agent.get(); }
    // As NavAgent; false (nothing done) without an agent.
    bool SetDestination(const Vector3& target);
    std::optional<Vector3> Destination() const;
    bool IsStopped() const { return m_agent && m_agent->IsStopped(); }
    void SetStopped(bool stopped);
    void SetSpeed(float s);
    void SetStoppingDistance(float d);
    void SetUpdateRotation(bool on);
    Vector3 Velocity() const { return m_agent ? m_agent->Velocity() : Vector3{}; }
    // 0 without an agent or a destination. [Units: m]
    float RemainingDistance() const { return m_agent ? m_agent->RemainingDistance() : 0.0f; }
    bool PathPending() const { return m_agent && m_agent->PathPending(); }
    bool Warp(const Vector3& position);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class NavScene;
    void CopyToTransform();
    std::unique_ptr<NavAgent> m_agent;
    NavCrowd* m_crowd = nullptr;  // the crowd m_agent was made on
};

// Registers "NavMeshAgent" (speed, stoppingDistance, updateRotation).
void RegisterNavigationComponents(ComponentRegistry& types);

}  // namespace Oradun::Engine
