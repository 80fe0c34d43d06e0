#pragma once
// One agent steering on a NavCrowd's mesh: it plans a path to its
// destination, follows it at its speed, stops within its stopping distance
// and (with update-rotation) turns to face where it goes. It moves in the
// crowd's fixed step; between steps its values are those of the last step.
//
// Who moves the robot: while the agent is enabled it is the only writer of
// its object's position (and of its rotation with update-rotation on); any
// other correction goes through Warp. While it is disabled it moves nothing
// and Warp only records where the object is. See docs/ENGINE.md,
// "Navigation".
#include <cstdint>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/navigation/NavArea.h"

namespace Oradun::Engine {

class NavCrowd;

class NavAgent {
public:
    // Largest speed. [Units: m/s]
    static constexpr float kMaxSpeed = 50.0f;
    // Largest stopping distance. [Units: m]
    static constexpr float kMaxStoppingDistance = 100.0f;
    // Speed change per second when starting or turning. [Units: m/s²]
    static constexpr float kAcceleration = 8.0f;
    // Turn rate with update-rotation on. [Units: degrees/s]
    static constexpr float kAngularSpeed = 360.0f;
    // Remaining distance at which a stopping distance of 0 counts as reached:
    // the crowd slows down towards the target and never quite lands on it. [Units: m]
    static constexpr float kArrivalDistance = 0.02f;
    // How far from the mesh a position or destination may lie. [Units: m]
    static constexpr float kPlacementReach = 1.0f;
    static constexpr float kPlacementHeightReach = 2.0f;

    // An enabled agent at position (placed on the nearest point of the mesh
    // within the placement reach). Throws NavigationError when the crowd is
    // full or the position is not finite or beyond
    // NavStaticShape::kMaxCoordinate.
    NavAgent(NavCrowd& crowd, const Vector3& position);
    // Leaves the crowd.
    ~NavAgent();
    NavAgent(const NavAgent&) = delete;
    NavAgent& operator=(const NavAgent&) = delete;

    // An enabled agent steers; a disabled one keeps its position and has no
    // destination (disabling forgets it).
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    // Asks for a path to target (planned over the next steps: PathPending).
    // False, and nothing changes, for a target not finite or beyond the
    // coordinate limit, a target off the mesh (for the area mask), or an
    // agent disabled or off the mesh. A target on the mesh that cannot be
    // reached leads to the nearest reachable point. A stopped agent plans
    // once resumed: until then its path stays pending.
    bool SetDestination(const Vector3& target);
    // The last destination accepted (on the mesh). [Units: m]
    Vector3 Destination() const { return m_destination; }
    bool HasDestination() const { return m_hasDestination; }

    // A stopped agent halts at once and keeps its destination and its
    // remaining distance; resuming plans again from where it stands.
    bool IsStopped() const { return m_stopped; }
    void SetStopped(bool stopped);

    // Top speed. [Units: m/s] [Limit: 0..kMaxSpeed, clamped; NaN keeps the old value]
    float Speed() const { return m_speed; }
    void SetSpeed(float speed);

    // Distance before the destination at which the agent stops. [Units: m]
    // [Limit: 0..kMaxStoppingDistance, clamped; NaN keeps the old value]
    float StoppingDistance() const { return m_stoppingDistance; }
    void SetStoppingDistance(float distance);

    // With update-rotation the agent turns its rotation towards its velocity.
    bool UpdateRotation() const { return m_updateRotation; }
    void SetUpdateRotation(bool on) { m_updateRotation = on; }

    // Areas the agent may cross (bit a = area a). A new mask applies to the
    // next plan. False when the crowd already uses 16 other masks.
    uint32_t AreaMask() const { return m_areaMask; }
    bool SetAreaMask(uint32_t mask);

    // Velocity of the last step. [Units: m/s]
    Vector3 Velocity() const;
    // Distance along the path to its end: 0 without a destination, infinity
    // while the path is pending. [Units: m]
    float RemainingDistance() const;
    // A path to the destination is still being planned.
    bool PathPending() const;
    // The agent stands on the mesh (a disabled agent never does).
    bool IsOnNavMesh() const;

    // Current position. [Units: m]
    Vector3 Position() const;
    // Rotation: turned by the agent with update-rotation, set from outside otherwise.
    Quaternion Rotation() const { return m_rotation; }
    void SetRotation(const Quaternion& rotation);

    // Moves the agent to position at once (placed on the mesh) and plans
    // again to its destination. False, and nothing changes, for a
    // position not finite or beyond the coordinate limit, or an enabled agent's position off the mesh.
    bool Warp(const Vector3& position);

private:
    friend class NavCrowd;
    friend struct NavCrowdAccess;
    void Join();
    void Leave();
    void RequestTarget();
    void AfterStep(float dt);
    void MeasureRemaining();
    void Halt();

    NavCrowd* m_crowd;
    int m_index = -1;  // crowd slot while enabled
    int m_filter = 0;  // crowd filter slot of the area mask
    bool m_enabled = true;
    bool m_stopped = false;
    bool m_updateRotation = true;
    bool m_hasDestination = false;
    bool m_arrived = false;
    bool m_unplanned = false;  // stopped before its path was planned
    float m_speed = 3.5f;
    float m_stoppingDistance = 0.0f;
    float m_remaining = 0.0f;
    uint32_t m_areaMask = kNavAllAreas;
    Vector3 m_position;
    Vector3 m_destination;
    Quaternion m_rotation = Quaternion::Identity();
};

}  // namespace Oradun::Engine
