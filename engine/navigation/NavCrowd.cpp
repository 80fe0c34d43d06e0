/*
 * Builds a Detour crowd and a separate query on one shared mesh, and steps the crowd. The
 * constructor checks its arguments before it allocates a Detour object. Update first moves the
 * whole crowd, then lets the enabled agents take their results through the slot table. Agents hold
 * a raw pointer back to the crowd, so the destructor cuts that link for those still listed.
 */
#include "engine/navigation/NavCrowd.h"

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

#include "engine/core/EngineContext.h"
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavBackend.h"
#include "engine/navigation/NavigationError.h"

namespace Oradun::Engine {

namespace {

// Search nodes of the crowd's own placement and distance queries.
constexpr int kCrowdQueryNodes = 2048;
// Corners measured for a remaining distance beyond the crowd's own few.
constexpr int kRemainingCorners = 256;

}  // namespace

NavCrowd::Impl::~Impl() {
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
}

NavCrowd::NavCrowd(std::shared_ptr<const NavMesh> mesh, int maxAgents) : m_mesh(std::move(mesh)) {
    if (!m_mesh) throw NavigationError("navigation crowd: no mesh");
    if (maxAgents < 1 || maxAgents > kMaxAgents)
        throw NavigationError("navigation crowd: agent count outside 1..256");
    // From here on a throw still frees what was allocated: m_impl is a finished member by then, so
    // its destructor runs, and Detour's free functions ignore null.
    m_impl = std::make_unique<Impl>();
    Impl& c = *m_impl;
    dtNavMesh* nav = NavMeshAccess::Mesh(*m_mesh);
    c.crowd = dtAllocCrowd();
    if (!c.crowd || !c.crowd->init(maxAgents, m_mesh->Settings().agentRadius, nav))
        throw NavigationError("navigation crowd: Detour crowd init failed");
    c.query = dtAllocNavMeshQuery();
    if (!c.query || dtStatusFailed(c.query->init(nav, kCrowdQueryNodes)))
        throw NavigationError("navigation crowd: Detour query init failed");
    c.maxAgents = maxAgents;
    c.slots.assign(size_t(maxAgents), nullptr);
    c.cornerScratch.resize(kRemainingCorners * 3);
}

NavCrowd::~NavCrowd() {
    m_hook.Reset();
    // Agents outliving the crowd keep where they stood and move no more.
    for (NavAgent* a : m_impl->agents) {
        // The position is read while the slot and the crowd pointer are still set, and only then
        // are both cleared.
        a->m_position = a->Position();
        a->m_index = -1;
        a->m_crowd = nullptr;
    }
}

void NavCrowd::Attach(EngineContext& ctx) {
    m_hook = ctx.Loop().AddPhaseHook(
        EFramePhase::FixedUpdate, [this, &ctx] { Update(ctx.Clock().FixedDeltaTime()); }, kFixedHookOrder);
}

void NavCrowd::Detach() {
    m_hook.Reset();
}

void NavCrowd::Update(float dt) {
    // Negated so that NaN, which fails every comparison, also returns. The cap below turns a dt of
    // 2.5 into 1.
    if (!(dt > 0.0f)) return;
    dt = std::min(dt, 1.0f);
    Impl& c = *m_impl;
    c.crowd->update(dt, nullptr);
    // Slot order keeps a step deterministic.
    for (NavAgent* a : c.slots)
        if (a) a->AfterStep(dt);
}

int NavCrowd::AgentCount() const {
    return m_impl->agentCount;
}
int NavCrowd::MaxAgents() const {
    return m_impl->maxAgents;
}

}  // namespace Oradun::Engine
