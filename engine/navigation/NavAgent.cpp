/*
 * Each agent is a front for one slot in a Detour crowd: Join takes the slot, Leave saves the
 * position and gives it back, and m_index is -1 in between. Destination, stop and arrival flags
 * are kept on the agent, so a warp can leave, rejoin and request the target again. After a crowd
 * step, AfterStep measures the path left, decides arrival and turns the agent. Query filters are
 * shared between agents with the same area mask and counted by use, so acquiring and releasing
 * must stay paired.
 */
#include "engine/navigation/NavAgent.h"

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/navigation/NavBackend.h"
#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavigationError.h"

namespace Oradun::Engine {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Looks for a filter already holding this mask before claiming a free one. In a single pass, a
// free entry ahead of the match would be claimed and the same mask would take up two. Returns -1
// when other masks use them all.
int AcquireFilter(NavCrowd::Impl& c, uint32_t mask) {
    for (int i = 0; i < kNavCrowdFilters; ++i)
        if (c.maskUsers[i] > 0 && c.masks[i] == mask) {
            ++c.maskUsers[i];
            return i;
        }
    for (int i = 0; i < kNavCrowdFilters; ++i)
        if (c.maskUsers[i] == 0) {
            c.masks[i] = mask;
            c.maskUsers[i] = 1;
            SetAreaFilter(*c.crowd->getEditableFilter(i), mask);
            return i;
        }
    return -1;
}

// The mask is left in place; a count of 0 is what marks the entry as free.
void ReleaseFilter(NavCrowd::Impl& c, int i) {
    if (i >= 0 && i < kNavCrowdFilters && c.maskUsers[i] > 0) --c.maskUsers[i];
}

// The nearest polygon within the placement reach, or 0.
dtPolyRef Place(NavCrowd::Impl& c, int filter, const Vector3& p, float* onMesh) {
    // Half extents around the point in x, y, z order, so height has its own reach.
    const float reach[3] = {NavAgent::kPlacementReach, NavAgent::kPlacementHeightReach,
                            NavAgent::kPlacementReach};
    float at[3];
    ToDetour(p, at);
    dtPolyRef ref = 0;
    c.query->findNearestPoly(at, reach, c.crowd->getFilter(filter), &ref, onMesh);
    return ref;
}

// True from the request until the crowd has a path or has given up.
bool Pending(const dtCrowdAgent& ag) {
    return ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

}  // namespace

NavAgent::NavAgent(NavCrowd& crowd, const Vector3& position) : m_crowd(&crowd), m_position(position) {
    // The throws come before the agent is counted or listed, which matters because the destructor
    // does not run for a constructor that throws.
    if (!NavPointValid(position))
        throw NavigationError("navigation agent: position not finite or beyond the coordinate limit");
    NavCrowd::Impl& c = NavCrowdAccess::Of(crowd);
    if (c.agentCount >= c.maxAgents) throw NavigationError("navigation agent: crowd is full");
    m_filter = AcquireFilter(c, m_areaMask);
    if (m_filter < 0) throw NavigationError("navigation agent: crowd uses 16 other area masks");
    // Disabled agents count too, since the number drops only in the destructor.
    ++c.agentCount;
    c.agents.push_back(this);
    Join();
}

NavAgent::~NavAgent() {
    if (!m_crowd) return;
    NavCrowd::Impl& c = NavCrowdAccess::Of(*m_crowd);
    // The slot goes first, as the crowd agent refers to the filter by index for as long as it
    // exists.
    Leave();
    ReleaseFilter(c, m_filter);
    c.agents.erase(std::find(c.agents.begin(), c.agents.end(), this));
    --c.agentCount;
}

void NavAgent::Join() {
    NavCrowd::Impl& c = NavCrowdAccess::Of(*m_crowd);
    const NavMeshSettings& s = m_crowd->Mesh()->Settings();
    dtCrowdAgentParams p;
    std::memset(&p, 0, sizeof p);
    p.radius = s.agentRadius;
    p.height = s.agentHeight;
    p.maxAcceleration = kAcceleration;
    p.maxSpeed = m_speed;
    // Neighbours and walls within 12 radii are avoided; the path is
    // shortened over 30 radii ahead.
    p.collisionQueryRange = s.agentRadius * 12.0f;
    // A radius of 0.5 gives ranges of 6 and 15.
    p.pathOptimizationRange = s.agentRadius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = static_cast<unsigned char>(m_filter);
    float at[3];
    ToDetour(m_position, at);
    // If no polygon is in reach, at keeps the raw position written above, and the crowd may hold
    // the agent in its invalid state, which IsOnNavMesh reports.
    Place(c, m_filter, m_position, at);
    const int index = c.crowd->addAgent(at, &p);
    // On failure the agent reads as disabled, so a later SetEnabled(true) is not taken for a
    // repeat and tries again.
    if (index < 0 || index >= c.maxAgents) {
        m_enabled = false;
        return;
    }
    m_index = index;
    c.slots[size_t(index)] = this;
}

void NavAgent::Leave() {
    if (m_index < 0) return;
    NavCrowd::Impl& c = NavCrowdAccess::Of(*m_crowd);
    // Must come before the removal, because Position reads the crowd only while m_index is set.
    m_position = Position();
    c.crowd->removeAgent(m_index);
    c.slots[size_t(m_index)] = nullptr;
    m_index = -1;
}

// Disabling drops the destination, but speed, area mask and the stopped flag carry over to the
// next Join.
void NavAgent::SetEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    if (!m_crowd) return;
    if (enabled) {
        Join();
        return;
    }
    Leave();
    m_hasDestination = false;
    m_arrived = false;
    m_unplanned = false;
    m_remaining = 0.0f;
}

// On any false return the earlier destination and its path stay as they were.
bool NavAgent::SetDestination(const Vector3& target) {
    if (!NavPointValid(target) || !IsOnNavMesh()) return false;
    NavCrowd::Impl& c = NavCrowdAccess::Of(*m_crowd);
    float onMesh[3];
    const dtPolyRef ref = Place(c, m_filter, target, onMesh);
    if (!ref) return false;
    m_destination = FromDetour(onMesh);
    m_hasDestination = true;
    m_arrived = false;
    // A stopped agent only records the target. m_unplanned makes PathPending true until
    // SetStopped(false) sends the request.
    if (m_stopped) {
        m_unplanned = true;
        m_remaining = kInfinity;
        return true;
    }
    RequestTarget();
    return true;
}

void NavAgent::RequestTarget() {
    NavCrowd::Impl& c = NavCrowdAccess::Of(*m_crowd);
    float onMesh[3];
    // The polygon is looked up again on each request because only the point is stored, and the
    // filter may have changed since.
    const dtPolyRef ref = Place(c, m_filter, m_destination, onMesh);
    m_remaining = kInfinity;
    m_unplanned = false;
    if (ref) c.crowd->requestMoveTarget(m_index, ref, onMesh);
}

void NavAgent::SetStopped(bool stopped) {
    if (stopped == m_stopped) return;
    // Read before m_stopped changes, since PathPending answers from a different source once it is
    // set.
    if (stopped) m_unplanned = PathPending();
    m_stopped = stopped;
    if (m_index < 0) return;
    // Halt replaced the crowd's move target with a velocity, so going on needs a new request.
    if (stopped)
        Halt();
    else if (m_hasDestination && !m_arrived)
        RequestTarget();
}

// Needs a live slot. The zero velocity request drops the move target; clearing the velocities as
// well stops the agent at once instead of braking at its acceleration limit.
void NavAgent::Halt() {
    NavCrowd::Impl& c = NavCrowdAccess::Of(*m_crowd);
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    c.crowd->requestMoveVelocity(m_index, zero);
    dtCrowdAgent* ag = c.crowd->getEditableAgent(m_index);
    std::memset(ag->vel, 0, sizeof ag->vel);
    std::memset(ag->nvel, 0, sizeof ag->nvel);
    std::memset(ag->dvel, 0, sizeof ag->dvel);
}

void NavAgent::SetSpeed(float speed) {
    // NaN would pass through clamp unchanged; infinity is simply clamped.
    if (std::isnan(speed)) return;
    m_speed = std::clamp(speed, 0.0f, kMaxSpeed);
    if (m_index < 0) return;
    NavCrowd::Impl& c = NavCrowdAccess::Of(*m_crowd);
    // The update replaces the whole parameter set, so it starts from a copy of the current one.
    dtCrowdAgentParams p = c.crowd->getAgent(m_index)->params;
    p.maxSpeed = m_speed;
    c.crowd->updateAgentParameters(m_index, &p);
}

void NavAgent::SetStoppingDistance(float distance) {
    if (std::isnan(distance)) return;
    m_stoppingDistance = std::clamp(distance, 0.0f, kMaxStoppingDistance);
}

bool NavAgent::SetAreaMask(uint32_t mask) {
    // Unknown bits go first, so masks that differ only there count as equal and share a filter.
    mask &= kNavAllAreas;
    if (mask == m_areaMask) return true;
    if (!m_crowd) {
        m_areaMask = mask;
        return true;
    }
    NavCrowd::Impl& c = NavCrowdAccess::Of(*m_crowd);
    // The new filter is taken before the old one is released, so a failure changes nothing. It
    // also means that a full table refuses a new mask even when this agent is the sole user of its
    // own.
    const int filter = AcquireFilter(c, mask);
    if (filter < 0) return false;
    ReleaseFilter(c, m_filter);
    m_filter = filter;
    m_areaMask = mask;
    if (m_index >= 0) {
        dtCrowdAgentParams p = c.crowd->getAgent(m_index)->params;
        p.queryFilterType = static_cast<unsigned char>(filter);
        c.crowd->updateAgentParameters(m_index, &p);
    }
    return true;
}

Vector3 NavAgent::Velocity() const {
    if (m_index < 0) return Vector3::Zero();
    return FromDetour(NavCrowdAccess::Of(*m_crowd).crowd->getAgent(m_index)->vel);
}

bool NavAgent::PathPending() const {
    if (m_index < 0 || !m_hasDestination || m_arrived) return false;
    // While stopped, the crowd's target state describes the halt and not the destination.
    if (m_stopped) return m_unplanned;
    return Pending(*NavCrowdAccess::Of(*m_crowd).crowd->getAgent(m_index));
}

// Infinity means unknown: a path still pending, or one that failed.
float NavAgent::RemainingDistance() const {
    if (!m_hasDestination) return 0.0f;
    return PathPending() ? kInfinity : m_remaining;
}

bool NavAgent::IsOnNavMesh() const {
    if (m_index < 0) return false;
    return NavCrowdAccess::Of(*m_crowd).crowd->getAgent(m_index)->state != DT_CROWDAGENT_STATE_INVALID;
}

Vector3 NavAgent::Position() const {
    if (m_index < 0) return m_position;
    return FromDetour(NavCrowdAccess::Of(*m_crowd).crowd->getAgent(m_index)->npos);
}

void NavAgent::SetRotation(const Quaternion& rotation) {
    if (!(std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.z) &&
          std::isfinite(rotation.w)))
        return;
    m_rotation = rotation.Normalized();
}

// Without a slot any valid position is accepted and is matched to the mesh at the next Join. With
// one, a polygon must be in reach or the agent stays where it is.
bool NavAgent::Warp(const Vector3& position) {
    if (!NavPointValid(position)) return false;
    if (m_index < 0) {
        m_position = position;
        return true;
    }
    NavCrowd::Impl& c = NavCrowdAccess::Of(*m_crowd);
    float onMesh[3];
    if (!Place(c, m_filter, position, onMesh)) return false;
    Leave();
    // Set after Leave, which overwrites m_position with the old place, and before Join, which
    // starts from it.
    m_position = position;
    Join();
    // The new crowd agent knows no target, so an unfinished trip is requested again. Join may have
    // failed, hence the index check.
    if (m_index >= 0 && m_hasDestination && !m_arrived) {
        if (m_stopped)
            Halt();
        else
            RequestTarget();
    }
    return true;
}

// Expects a live slot; m_index is not checked here.
void NavAgent::AfterStep(float dt) {
    const dtCrowdAgent& ag = *NavCrowdAccess::Of(*m_crowd).crowd->getAgent(m_index);
    if (m_hasDestination && !m_stopped && !m_arrived) {
        if (ag.targetState == DT_CROWDAGENT_TARGET_VALID) {
            MeasureRemaining();
            // With a stopping distance of 0, kArrivalDistance still lets the agent arrive.
            if (m_remaining <= std::max(m_stoppingDistance, kArrivalDistance)) {
                m_arrived = true;
                Halt();
            }
        } else if (ag.targetState == DT_CROWDAGENT_TARGET_FAILED) {
            m_remaining = kInfinity;
        }
    }
    if (m_updateRotation) {
        // Vertical speed is left out so that slopes don't tilt the agent.
        const Vector3 flat(ag.vel[0], 0.0f, ag.vel[2]);
        // Below 1 cm/s the heading is noise.
        if (flat.SqrMagnitude() > 1e-4f)
            m_rotation =
                Quaternion::RotateTowards(m_rotation, Quaternion::LookRotation(flat), kAngularSpeed * dt);
    }
}

// Sums the legs from the agent through the corners: 3 to the first and 4 to the last gives 7.
void NavAgent::MeasureRemaining() {
    NavCrowd::Impl& c = NavCrowdAccess::Of(*m_crowd);
    const dtCrowdAgent& ag = *c.crowd->getAgent(m_index);
    const Vector3 pos = FromDetour(ag.npos);
    // The crowd's own corners suffice when they reach the end of the path.
    if (ag.ncorners > 0 && (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) {
        float sum = 0.0f;
        Vector3 at = pos;
        for (int i = 0; i < ag.ncorners; ++i) {
            const Vector3 next = FromDetour(&ag.cornerVerts[i * 3]);
            sum += Vector3::Distance(at, next);
            at = next;
        }
        m_remaining = sum;
        return;
    }
    const Vector3 target = FromDetour(ag.corridor.getTarget());
    int count = 0;
    // The scratch buffer belongs to the crowd and is shared by its agents, so its contents hold
    // only within this call. Each corner takes three floats.
    const dtStatus st = c.query->findStraightPath(ag.npos, ag.corridor.getTarget(), ag.corridor.getPath(),
                                                  ag.corridor.getPathCount(), c.cornerScratch.data(), nullptr,
                                                  nullptr, &count, int(c.cornerScratch.size() / 3));
    if (dtStatusFailed(st) || count == 0) {
        // The straight line is the fallback; it can be shorter than the real path but not longer.
        m_remaining = Vector3::Distance(pos, target);
        return;
    }
    float sum = 0.0f;
    Vector3 at = pos;
    for (int i = 0; i < count; ++i) {
        const Vector3 next = FromDetour(&c.cornerScratch[size_t(i) * 3]);
        sum += Vector3::Distance(at, next);
        at = next;
    }
    // Corners beyond the buffer: the rest as the crow flies.
    if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) sum += Vector3::Distance(at, target);
    m_remaining = sum;
}

}  // namespace Oradun::Engine
