#pragma once
// The robot model's rig: the tower turned to the movement's aim rotation
// and each foot put on the ground under it by a ray and a FABRIK chain whose
// strength follows the walk animations' "IK_left_foot" and "IK_right_foot"
// curves.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Component.h"

namespace Oradun::Engine {
class AnimatorComponent;
class ComponentRegistry;
class Transform;
}  // namespace Oradun::Engine

namespace LevelObjects {

class TankView;

struct BoneTransform {
    Oradun::Engine::Quaternion rotation = Oradun::Engine::Quaternion::Identity();
    Oradun::Engine::Vector3 position;
};

// "RoboIK" and "FastIKFabric" with their template fields: the rig's
// objects by name, found below the robot's root when they wake.
void RegisterRobotRig(Oradun::Engine::ComponentRegistry& types);

// A FABRIK chain on its end bone: ChainLength bones above it reach for
// Target, blended into the bones by Weight.
class FastIKFabric : public Oradun::Engine::Component {
public:
    using Vector3 = Oradun::Engine::Vector3;
    using Quaternion = Oradun::Engine::Quaternion;
    using Transform = Oradun::Engine::Transform;

    // Made after the default-ordered components.
    FastIKFabric() : Component(11, Oradun::Engine::kPassNone) {}

    // Template fields: the target's and pole's object names, looked up
    // below the bone's nearest ancestor that has one; unset when empty.
    std::string m_targetName, m_poleName;

    int ChainLength = 2;
    Transform* Target = nullptr;
    Transform* Pole = nullptr;
    int Iterations = 10;
    float Delta = 0.001f;
    float SnapBackStrength = 1.0f;
    float Weight = 1.0f;
    std::vector<float> BonesLength;
    float CompleteLength = 0.0f;
    std::vector<Transform*> Bones;
    std::vector<BoneTransform> TmpBones;
    std::vector<Vector3> Positions;
    std::vector<Vector3> StartDirectionSucc;
    std::vector<Quaternion> StartRotationBone;
    Quaternion StartRotationTarget = Quaternion::Identity();
    Transform* Root = nullptr;
    Oradun::Engine::Event<> onPostProcessIK;

    // Builds the chain; throws std::runtime_error "The chain value is
    // longer than the ancestor chain!" when the bone has too few ancestors.
    void Init();
    void ResolveIK();

protected:
    void Awake() override;
    void Start() override { Init(); }

private:
    Vector3 GetPositionRootSpace(const Transform& t) const;
    Vector3 ToRootSpace(const Vector3& world) const;
    Vector3 ToWorld(const Vector3& rootSpace) const;
    Quaternion GetRotationRootSpace(const Transform& t) const;
    Quaternion RotationToWorld(const Quaternion& rootSpace) const;
};

class RoboIK : public Oradun::Engine::Component {
public:
    using Transform = Oradun::Engine::Transform;

    RoboIK() : Component(0, Oradun::Engine::kPassLateUpdate) {}

    // Template fields: object names below the robot's root (the foot
    // chains' names are the objects carrying their FastIKFabric).
    std::string m_leftGroundName, m_rightGroundName, m_leftTraceName, m_rightTraceName;
    std::string m_footLName, m_footRName, m_leftFootName, m_rightFootName;

    Transform* m_leftGround = nullptr;
    Transform* m_rightGround = nullptr;
    Transform* m_leftGroundTracePoint = nullptr;
    Transform* m_rightGroundTracePoint = nullptr;
    float m_traceDist = 3.0f;
    uint32_t m_traceMask = 1u;
    Transform* m_footL = nullptr;
    Transform* m_footR = nullptr;
    float m_footAddAngleL = 0.0f, m_footAddAngleR = 0.0f;
    TankView* m_view = nullptr;
    FastIKFabric* m_leftFoot = nullptr;
    FastIKFabric* m_rightFoot = nullptr;
    Oradun::Engine::AnimatorComponent* m_animator = nullptr;
    Oradun::Engine::Vector3 m_leftLandPos, m_rightLandPos;
    bool m_leftLanding = false, m_rightLanding = false;
    Oradun::Engine::Vector3 m_initialGroundOffsetL, m_initialGroundOffsetR;
    float m_rightFootWeight = 0.0f, m_leftFootWeight = 0.0f;
    std::optional<Oradun::Physics::RaycastHit> m_oldHit_L, m_oldHit_R;
    Oradun::Engine::Quaternion TowerRotation = Oradun::Engine::Quaternion::Identity();

    void Init(TankView* view) { m_view = view; }
    void OnLeftLanding();
    void OnRightLanding();

protected:
    // Finds the named objects and, when none was given, the robot visual
    // on the same object.
    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

private:
    void Trace(Transform* ground, Transform* tracePoint, float weight,
               std::optional<Oradun::Physics::RaycastHit>& hit);
    void Align(Transform* foot, const std::optional<Oradun::Physics::RaycastHit>& hit, float weight,
               bool left, float addAngle);
};

}  // namespace LevelObjects
