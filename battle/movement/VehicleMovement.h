#pragma once
// The movement controllers of the robots: plain objects that their item
// view owns and calls from its per-frame, late and fixed-step callbacks.
// The local robot walks on its character controller from the local
// player's requests and reports moves and looks to the game server; remote
// robots replay the server's steps; bots leave their position to their
// navigation agent when one drives them. Headings of requests are in
// radians, of server steps and Body2MoveAngle in degrees.
#include <cstdint>
#include <deque>
#include <optional>

#include "battle/views/ItemView.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/physics/PhysicsTypes.h"

namespace MMO::Common::Events {
struct ItemMoved;
}

namespace Oradun::Engine {
class EngineContext;
class NavMeshAgent;
}  // namespace Oradun::Engine

namespace Oradun::Physics {
class CharacterController;
}

namespace LevelObjects {

// What the controller reported last: the touched collider's layer and the
// normal away from it.
struct ControllerContact {
    int layer = 0;
    Oradun::Engine::Vector3 normal = Oradun::Engine::Vector3::Up();
};

class BaseVehicleMovement : public IMovementController {
public:
    using Vector3 = Oradun::Engine::Vector3;
    using Quaternion = Oradun::Engine::Quaternion;

    static constexpr float JUMP_POWER = 17.0f;
    // Colliders on this layer are stairs.
    static constexpr int kStairLayer = 8;
    static constexpr float kRad2Deg = 57.29578f;
    static constexpr float kDeg2Rad = 0.017453292f;

    ~BaseVehicleMovement() override = default;

    // The owner calls it when the robot model view is attached (the local
    // player) or when the item's properties arrive (remote robots).
    virtual void Init(ItemView* itemView, Oradun::Physics::CharacterController* controller);
    void RequestMove(float normSpeed);
    // normSpeed: the requested heading about up [Units: rad], 0 = +z.
    void RequestRotate(float normSpeed);
    void RequestLoock(const Vector3& point);
    // Only on the ground with a controller.
    bool RequestJump();
    // rotate [Units: rad]
    void SetServerRotateTarget(float rotate);
    // The character controller's contact, forwarded by the owner.
    void OnControllerColliderHit(const ControllerContact& contact);

    virtual void Update();
    virtual void FixedUpdate() {}
    virtual void LateUpdate();
    virtual void OnSpawn() {}

    // IMovementController.
    bool FlyMode() const override { return m_flyMode; }
    void SetFlyMode(bool fly) override { m_flyMode = fly; }
    float FlyPower() const override { return m_flyPower; }
    void SetFlyPower(float power) override { m_flyPower = power; }

    ItemView* GetItemView() const { return m_itemView; }
    Vector3 CurrSpeed() const { return m_currSpeed; }
    void SetCurrSpeed(const Vector3& v) { m_currSpeed = v; }
    float OldRequestMove() const { return m_requestMove; }
    bool NetworkProblems() const { return m_networkProblems; }
    bool IsGrounded() const;
    bool IsStayOnStair() const { return m_stayOnStair; }
    bool IsCanMove() const { return m_isCanMove; }
    // [Units: deg]
    float Body2MoveAngle() const { return m_body2MoveAngle; }
    bool IsInRotationState() const { return m_isInRotationState; }
    bool InSprint = false;
    // The upper body's world rotation, which the rig takes.
    Quaternion TowerRotation() const { return m_currTowerRotation; }

    // Read by tests and the owners.
    float RequestedMove() const { return m_requestMove; }
    float RequestedRotate() const { return m_requestRotate; }
    Vector3 RequestedLook() const { return m_requestLook; }
    int RequestRevisionId() const { return m_requestRevisionId; }
    int RequestLookRevisionId() const { return m_requestLoockRevisionId; }
    Vector3 ServerPos() const { return m_serverPos; }
    Vector3 ServerMoveDir() const { return m_serverMoveDir; }

protected:
    virtual Vector3 CalcMissVec();
    virtual void UpdateRotate();
    virtual Vector3 CalcMoveDir();
    virtual float CalcCanMoveMult() { return 1.0f; }
    // Of MoveSpeed, for the requested motion.
    virtual float SpeedMult() const { return 1.0f; }
    virtual Vector3 CalcMotion();
    virtual void UpdateMove();
    void UpdateTower();

    Oradun::Engine::EngineContext* Context() const;
    Oradun::Engine::Transform* ViewTransform() const;
    TankView* ModelView() const;
    MMO::Client::Vantor::Item* BoundItem() const;
    bool IsDead() const;
    bool IsIdle() const;
    float Time() const;
    float DeltaTime() const;
    Vector3 Gravity() const;
    bool ControllerGrounded() const;
    // The turn-in-place gate: no forward motion past enter degrees until
    // under leave degrees, then a 0.5 s ramp.
    float TurnGate(float enter, float leave);

    ItemView* m_itemView = nullptr;
    float m_requestMove = 0.0f;
    float m_requestRotate = 0.0f;
    bool m_requestJump = false;
    Vector3 m_requestLook{0.0f, 0.0f, 1.0f};
    Oradun::Physics::CharacterController* m_characterController = nullptr;
    int m_requestRevisionId = 0;
    int m_requestLoockRevisionId = 0;
    Vector3 m_serverPos;
    Vector3 m_serverMoveDir = Vector3::Forward();
    Vector3 m_interpolateTargetPos;
    bool m_stayOnStair = false;
    std::optional<ControllerContact> m_currContactPoint;
    float m_fallTime = 0.0f;
    float m_jumpSpeed = 0.0f;
    Quaternion m_currTowerRotation = Quaternion::Identity();

    float m_body2MoveAngle = 0.0f;
    bool m_isInRotationState = false;
    Vector3 m_currSpeed;
    bool m_isCanMove = true;
    bool m_networkProblems = false;
    float m_flyPower = -1.0f;
    bool m_flyMode = false;
    float m_changeRollStateTime = 0.0f;
};

// The local player's robot: walks where it faces on the character
// controller and reports moves, looks and jumps through its item.
class PlayerRobotMovement : public BaseVehicleMovement {
public:
    // Report cadences [Units: s].
    static constexpr float kMoveReportPeriod = 0.1f;
    static constexpr float kProblemMoveReportPeriod = 0.2f;
    static constexpr float kLookReportPeriod = 0.035f;
    static constexpr float kMovingLookReportPeriod = 0.2f;
    // Of MoveSpeed while sprinting.
    static constexpr float kSprintSpeedMult = 1.5f;

    void Update() override;
    void OnSpawn() override;
    // While the robot is dead, instead of Update: it only falls.
    void UpdateDeath();

protected:
    Vector3 CalcMissVec() override { return Vector3::Zero(); }
    Vector3 CalcMoveDir() override;
    float CalcCanMoveMult() override { return TurnGate(80.0f, 6.0f); }
    float SpeedMult() const override { return InSprint ? kSprintSpeedMult : 1.0f; }
    void UpdateRequests();

    int m_oldSendingRevisionId = -1;
    int m_oldSendingLookRevisionId = -1;
    float m_oldRequestTime = 0.0f;
    float m_oldLookRequest = 0.0f;
};

// A server step to play: where the server put the robot and how long it
// took there.
struct HistoryStep {
    Oradun::Engine::Vector3 m_targetPos;
    float m_timeInStep = 0.0f;
    float m_stateLength = 0.0f;  // [Units: s]
    float m_roll = 0.0f;         // [Units: deg]
};

struct CurrStep : HistoryStep {
    Oradun::Engine::Vector3 m_initedPos;
    bool m_useRotate = false;
    Oradun::Engine::Quaternion m_targetRotate = Oradun::Engine::Quaternion::Identity();
    Oradun::Engine::Vector3 m_speed;  // [Units: m/s]
    bool m_isExtropolation = false;
};

// A remote robot: replays the server's steps, a little faster while a
// backlog waits, and keeps its last velocity when the stream stops.
class ForeignMovement : public BaseVehicleMovement {
public:
    static constexpr size_t kMaxBacklog = 100;
    static constexpr int kMaxStepsPerFrame = 10;
    static constexpr float kDeathRayLength = 50.0f;

    void Update() override;
    void OnSpawn() override;
    virtual void OnItemMoved(const MMO::Common::Events::ItemMoved& event);
    void OnItemJump() { RequestJump(); }

    const std::deque<HistoryStep>& Steps() const { return m_arSteps; }
    const std::optional<CurrStep>& Current() const { return m_currStep; }
    // The play-back speed for a backlog of n steps.
    static float CatchUp(size_t n);

protected:
    void UpdateRotate() override {}
    float CalcCanMoveMult() override { return TurnGate(30.0f, 4.0f); }
    void UpdateMove() override;
    void NextStep();
    void PushExtropolationStep();
    void UpdateDead();
    // Places the view (the character controller follows at its next move).
    void PlaceView(const Vector3& position);
    bool HasLocalPlayer() const;

    std::deque<HistoryStep> m_arSteps;
    float m_moveReqTime = 0.0f;
    std::optional<CurrStep> m_currStep;
    float m_oldProgressAddition = 0.0f;
    std::optional<Vector3> m_deathHit2Ground;
    bool m_successGroundHit = false;
};

// A bot: the step player only, no turn and no tower. While an enabled
// navigation agent drives the bot, the agent alone moves it: server
// positions correct it through Warp beyond kServerTolerance.
class AiForeignMovement : public ForeignMovement {
public:
    static constexpr float kServerTolerance = 5.0f;  // [Units: m]

    void Update() override;
    void OnItemMoved(const MMO::Common::Events::ItemMoved& event) override;

private:
    Oradun::Engine::NavMeshAgent* DrivingAgent() const;
};

}  // namespace LevelObjects
