#pragma once
// The agents steering on one navigation mesh (DetourCrowd): they plan their
// paths, avoid each other and move together in one step. The crowd is
// stepped from the fixed phase of the frame loop (Attach) or by hand
// (Update). Main thread only.
#include <memory>

#include "engine/core/Event.h"
#include "engine/navigation/NavMesh.h"

namespace Oradun::Engine {

class EngineContext;
class NavAgent;

class NavCrowd {
public:
    // Largest number of agents of one crowd.
    static constexpr int kMaxAgents = 256;
    // Order of the crowd's FixedUpdate hook: after the components' fixed
    // work (order 0), before the physics step (order 1000), so that physics
    // sees where the agents went.
    static constexpr int kFixedHookOrder = 100;

    // Throws NavigationError for a null mesh or maxAgents outside 1..kMaxAgents.
    explicit NavCrowd(std::shared_ptr<const NavMesh> mesh, int maxAgents = 64);
    // Agents still alive are detached: they keep their last position and no
    // longer move.
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // Steps the crowd once per fixed step of ctx's loop (the step length
    // read from its clock) until Detach or the crowd's end.
    void Attach(EngineContext& ctx);
    void Detach();

    // One step of dt seconds. [Units: s] [Limit: 0..1; NaN or <= 0 does nothing]
    void Update(float dt);

    // Agents made on this crowd and not yet destroyed.
    int AgentCount() const;
    int MaxAgents() const;
    const std::shared_ptr<const NavMesh>& Mesh() const { return m_mesh; }

    // The Detour state, defined in the module's own sources only.
    struct Impl;

private:
    friend class NavAgent;
    friend struct NavCrowdAccess;
    std::shared_ptr<const NavMesh> m_mesh;
    std::unique_ptr<Impl> m_impl;
    Subscription m_hook;
};

}  // namespace Oradun::Engine
