/*
 * Puts a robot's feet on the floor and turns its tower, in RoboIK::LateUpdate. The animator's two
 * foot curves become weights, a ray moves each ground object to the floor's height, the foot's
 * chain reaches for its target, and the foot bone is then tilted to the floor's normal. The ground
 * objects go back to their stored offsets at the end. FastIKFabric solves in the space of Root,
 * the parent of its top bone, with the lengths and directions Init measured, so the pose the bones
 * have when Init runs becomes the reference.
 */
#include "battle/movement/RoboIK.h"

#include <algorithm>
#include <stdexcept>

#include "battle/views/TankView.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FindBelow.h"
#include "engine/scene/IntField.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace LevelObjects {

using Oradun::Engine::FindBelow;
using Oradun::Engine::Quaternion;
using Oradun::Engine::Transform;
using Oradun::Engine::Vector3;

namespace {

Quaternion Nlerp(const Quaternion& a, const Quaternion& b, float t) {
    return Quaternion::Lerp(a, b, t);
}

// A set field wins over its name; an empty name sets nothing.
void Resolve(Transform*& slot, Transform& root, const std::string& name) {
    if (!slot) slot = FindBelow(root, name);
}

}  // namespace

void RegisterRobotRig(Oradun::Engine::ComponentRegistry& types) {
    using Oradun::Engine::Field;
    types.Register<FastIKFabric>(
        "FastIKFabric",
        {Field("ChainLength", &FastIKFabric::ChainLength), Field("Target", &FastIKFabric::m_targetName),
         Field("Pole", &FastIKFabric::m_poleName), Field("Iterations", &FastIKFabric::Iterations),
         Field("Delta", &FastIKFabric::Delta), Field("SnapBackStrength", &FastIKFabric::SnapBackStrength)});
    types.Register<RoboIK>(
        "RoboIK",
        {Field("m_leftGround", &RoboIK::m_leftGroundName), Field("m_rightGround", &RoboIK::m_rightGroundName),
         Field("m_leftGroundTracePoint", &RoboIK::m_leftTraceName),
         Field("m_rightGroundTracePoint", &RoboIK::m_rightTraceName),
         Field("m_traceDist", &RoboIK::m_traceDist),
         Oradun::Engine::IntField("m_traceMask", &RoboIK::m_traceMask),
         Field("m_footL", &RoboIK::m_footLName), Field("m_footR", &RoboIK::m_footRName),
         Field("m_footAddAngleL", &RoboIK::m_footAddAngleL),
         Field("m_footAddAngleR", &RoboIK::m_footAddAngleR), Field("m_leftFoot", &RoboIK::m_leftFootName),
         Field("m_rightFoot", &RoboIK::m_rightFootName)});
}

void FastIKFabric::Awake() {
    // The nearest ancestor's match: the robot's own target, not another robot's.
    const auto nearest = [this](Transform*& slot, const std::string& name) {
        for (Transform* a = GetTransform().Parent(); a && !slot && !name.empty(); a = a->Parent())
            slot = FindBelow(*a, name);
    };
    nearest(Target, m_targetName);
    nearest(Pole, m_poleName);
}

Vector3 FastIKFabric::ToRootSpace(const Vector3& world) const {
    if (!Root) return world;
    return Quaternion::Inverse(Root->Rotation()) * (world - Root->Position());
}

Vector3 FastIKFabric::ToWorld(const Vector3& p) const {
    if (!Root) return p;
    return Root->Rotation() * p + Root->Position();
}

Vector3 FastIKFabric::GetPositionRootSpace(const Transform& t) const {
    return ToRootSpace(t.Position());
}

// Gives the inverse of the bone's rotation relative to Root, since Inverse(t) * Root equals
// Inverse(Inverse(Root) * t). ResolveIK inverts it again to get the relative rotation, so the two
// must change together.
Quaternion FastIKFabric::GetRotationRootSpace(const Transform& t) const {
    if (!Root) return t.Rotation();
    return Quaternion::Inverse(t.Rotation()) * Root->Rotation();
}

Quaternion FastIKFabric::RotationToWorld(const Quaternion& q) const {
    if (!Root) return q;
    return Root->Rotation() * q;
}

// A ChainLength of 2 gives three bones and two lengths: Bones[0] is the grandparent and Bones[2]
// this object.
void FastIKFabric::Init() {
    const size_t n = size_t(std::max(ChainLength, 0));
    Bones.assign(n + 1, nullptr);
    TmpBones.assign(n + 1, {});
    Positions.assign(n + 1, {});
    StartDirectionSucc.assign(n + 1, {});
    StartRotationBone.assign(n + 1, Quaternion::Identity());
    BonesLength.assign(n, 0.0f);

    // Root climbs ChainLength + 1 steps. It may end null when the top bone has no parent, and the
    // space helpers then work in world space; running out any earlier throws.
    Root = &GetTransform();
    for (size_t i = 0; i <= n; ++i) {
        if (!Root) throw std::runtime_error("The chain value is longer than the ancestor chain!");
        Root = Root->Parent();
    }
    // A missing target is made at the bone's own position, so the chain starts with nothing to
    // reach for. It must exist before its start rotation is read below.
    if (!Target) {
        auto& obj = GetScene().CreateObject(Object().Name() + " Target");
        obj.GetTransform().SetPosition(GetTransform().Position());
        Target = &obj.GetTransform();
    }
    StartRotationTarget = GetRotationRootSpace(*Target);
    CompleteLength = 0.0f;
    Transform* current = &GetTransform();
    // Runs from the end bone up, because each direction and length needs Bones[k + 1] already
    // filled. Testing before the decrement lets the unsigned k handle 0 and then stop.
    for (size_t k = n + 1; k-- > 0;) {
        Bones[k] = current;
        StartRotationBone[k] = GetRotationRootSpace(*current);
        if (k == n) {
            StartDirectionSucc[k] = GetPositionRootSpace(*Target) - GetPositionRootSpace(*current);
        } else {
            StartDirectionSucc[k] = GetPositionRootSpace(*Bones[k + 1]) - GetPositionRootSpace(*current);
            BonesLength[k] = StartDirectionSucc[k].Magnitude();
            CompleteLength += BonesLength[k];
        }
        current = current->Parent();
    }
}

// Solves from the bones' current pose and blends the result in by Weight. Below 0.03 the bones
// stay as they are and onPostProcessIK is not raised.
void FastIKFabric::ResolveIK() {
    if (!Target || Weight < 0.03f) return;
    if (BonesLength.size() != size_t(ChainLength)) Init();
    const size_t n = Bones.size();
    if (n < 2) return;
    for (size_t i = 0; i < n; ++i) Positions[i] = GetPositionRootSpace(*Bones[i]);
    const Vector3 target = GetPositionRootSpace(*Target);
    const Quaternion targetRotation = GetRotationRootSpace(*Target);

    // Out of reach, or just at its limit: two bones of 0.5 cover 1.0, so a target 1.2 away (1.44
    // >= 1.0) lays the chain in a straight line towards it, ending 0.2 short.
    if ((target - Positions[0]).SqrMagnitude() >= CompleteLength * CompleteLength) {
        const Vector3 dir = (target - Positions[0]).Normalized();
        for (size_t i = 1; i < n; ++i) Positions[i] = Positions[i - 1] + dir * BonesLength[i - 1];
    } else {
        // Pulls the joints towards their start directions before solving. At strength 1 the solve
        // begins from the start shape, at 0 from the current pose. Each joint builds on the one
        // just moved.
        for (size_t i = 0; i + 1 < n; ++i)
            Positions[i + 1] =
                Vector3::Lerp(Positions[i + 1], Positions[i] + StartDirectionSucc[i], SnapBackStrength);
        for (int it = 0; it < Iterations; ++it) {
            // Backward pass: the end goes on the target and the joints above it are pulled to
            // their bone lengths. Positions[0] is not touched, so the chain stays anchored.
            for (size_t i = n; i-- > 1;) {
                if (i == n - 1)
                    Positions[i] = target;
                else
                    Positions[i] =
                        Positions[i + 1] + (Positions[i] - Positions[i + 1]).Normalized() * BonesLength[i];
            }
            // Forward pass: lengths are restored outwards from the fixed first joint. This can
            // move the end off the target again, so the distance is tested after it.
            for (size_t i = 1; i < n; ++i)
                Positions[i] =
                    Positions[i - 1] + (Positions[i] - Positions[i - 1]).Normalized() * BonesLength[i - 1];
            if ((Positions[n - 1] - target).SqrMagnitude() < Delta * Delta) break;
        }
    }
    if (Pole) {
        const Vector3 pole = GetPositionRootSpace(*Pole);
        // Turns each inner joint about the line through its two neighbours until it faces the
        // pole. Both neighbours lie on that axis, so the bone lengths are kept.
        for (size_t i = 1; i + 1 < n; ++i) {
            const Vector3 normal = (Positions[i + 1] - Positions[i - 1]).Normalized();
            const Vector3 projPole = Vector3::ProjectOnPlane(pole - Positions[i - 1], normal);
            const Vector3 projBone = Vector3::ProjectOnPlane(Positions[i] - Positions[i - 1], normal);
            const float angle = Vector3::SignedAngle(projBone, projPole, normal);
            Positions[i] =
                Quaternion::AngleAxis(angle, normal) * (Positions[i] - Positions[i - 1]) + Positions[i - 1];
        }
    }
    for (size_t i = 0; i < n; ++i) {
        Quaternion local;
        // The end bone follows the target's turn since Init. The others take the swing from their
        // start direction to the solved one, applied to their start rotation.
        if (i == n - 1)
            local = Quaternion::Inverse(targetRotation) * StartRotationTarget *
                    Quaternion::Inverse(StartRotationBone[i]);
        else
            local = Quaternion::FromToRotation(StartDirectionSucc[i], Positions[i + 1] - Positions[i]) *
                    Quaternion::Inverse(StartRotationBone[i]);
        TmpBones[i] = {RotationToWorld(local), ToWorld(Positions[i])};
    }
    const float positionWeight = std::clamp(Weight, 0.0001f, 0.999f);
    // Goes from the top bone down, since moving a parent carries its children and the reverse
    // order would disturb bones already placed.
    for (size_t i = 0; i < n; ++i) {
        Bones[i]->SetRotation(Nlerp(Bones[i]->Rotation(), TmpBones[i].rotation, Weight));
        Bones[i]->SetPosition(Vector3::Lerp(Bones[i]->Position(), TmpBones[i].position, positionWeight));
    }
    onPostProcessIK.Invoke();
}

void RoboIK::Awake() {
    Transform& root = GetTransform();
    Resolve(m_leftGround, root, m_leftGroundName);
    Resolve(m_rightGround, root, m_rightGroundName);
    Resolve(m_leftGroundTracePoint, root, m_leftTraceName);
    Resolve(m_rightGroundTracePoint, root, m_rightTraceName);
    Resolve(m_footL, root, m_footLName);
    Resolve(m_footR, root, m_footRName);
    const auto chain = [&root](FastIKFabric*& slot, const std::string& name) {
        if (slot || name.empty()) return;
        if (Transform* t = FindBelow(root, name)) slot = t->Object().GetComponent<FastIKFabric>();
    };
    chain(m_leftFoot, m_leftFootName);
    chain(m_rightFoot, m_rightFootName);
    if (!m_view) m_view = Object().GetComponent<TankView>();
}

void RoboIK::OnEnable() {
    m_animator = Object().GetComponent<Oradun::Engine::AnimatorComponent>();
    if (m_leftGround) m_initialGroundOffsetL = m_leftGround->LocalPosition();
    if (m_rightGround) m_initialGroundOffsetR = m_rightGround->LocalPosition();
}

void RoboIK::OnLeftLanding() {
    if (m_leftFoot && m_leftFoot->Target) m_leftLandPos = m_leftFoot->Target->Position();
    m_leftLanding = true;
    m_rightLanding = false;
}

void RoboIK::OnRightLanding() {
    if (m_rightFoot && m_rightFoot->Target) m_rightLandPos = m_rightFoot->Target->Position();
    m_rightLanding = true;
    m_leftLanding = false;
}

void RoboIK::Trace(Transform* ground, Transform* tracePoint, float weight,
                   std::optional<Oradun::Physics::RaycastHit>& hit) {
    // At a weight of 0.01 or less the previous hit is kept, while a ray that is cast and misses
    // clears it.
    if (!ground || weight <= 0.01f) return;
    auto* physics = GetScene().Context().FindModule<Oradun::Physics::PhysicsScene>();
    if (!physics) return;
    Vector3 from = ground->Position();
    // Starting at the trace point's height lets the ray find a floor above the ground object. From
    // y = 1.5 with the default distance 3 it reaches down to y = -1.5.
    if (tracePoint) from.y = tracePoint->Position().y;
    hit = physics->World().Raycast(from, Vector3::Down(), m_traceDist, m_traceMask);
    if (hit) {
        Vector3 p = ground->Position();
        p.y = hit->point.y;
        ground->SetPosition(p);
    }
}

void RoboIK::Align(Transform* foot, const std::optional<Oradun::Physics::RaycastHit>& hit, float weight,
                   bool left, float addAngle) {
    if (!foot) return;
    if (hit && weight > 0.1f) {
        // The two sides' foot bones point their up axes opposite ways.
        const Vector3 axis = left ? foot->Up() : -foot->Up();
        const Quaternion current = foot->Rotation();
        foot->SetRotation(
            Quaternion::Lerp(current, Quaternion::FromToRotation(axis, hit->normal) * current, weight));
    }
    // Applied with or without a hit, on top of the tilt: an add angle of 10 at weight 0.5 turns
    // the foot by 5.
    foot->SetLocalRotation(foot->LocalRotation() *
                           Quaternion::AngleAxis(addAngle * weight, Vector3::Right()));
}

void RoboIK::LateUpdate() {
    if (!m_view || m_view->IsInDeath) return;
    if (m_view->m_towerIK) m_view->m_towerIK->SetRotation(TowerRotation);
    const Oradun::Engine::Animator* animator = m_animator ? m_animator->GetAnimator() : nullptr;
    // Hashed once, not per robot and frame.
    static const int32_t kRightFoot = Oradun::Engine::Animator::StringToHash("IK_right_foot");
    static const int32_t kLeftFoot = Oradun::Engine::Animator::StringToHash("IK_left_foot");
    // Without an animator both weights are 0, so no ray is cast, the chains return at once and
    // Align adds no turn.
    m_rightFootWeight = animator ? animator->GetFloat(kRightFoot) : 0.0f;
    m_leftFootWeight = animator ? animator->GetFloat(kLeftFoot) : 0.0f;
    Trace(m_leftGround, m_leftGroundTracePoint, m_leftFootWeight, m_oldHit_L);
    Trace(m_rightGround, m_rightGroundTracePoint, m_rightFootWeight, m_oldHit_R);
    if (m_leftFoot) {
        m_leftFoot->Weight = m_leftFootWeight;
        m_leftFoot->ResolveIK();
    }
    if (m_rightFoot) {
        m_rightFoot->Weight = m_rightFootWeight;
        m_rightFoot->ResolveIK();
    }
    // Comes after the chains, because ResolveIK sets the rotation of its bones and would overwrite
    // the tilt of a foot that is one of them.
    Align(m_footL, m_oldHit_L, m_leftFootWeight, true, m_footAddAngleL);
    Align(m_footR, m_oldHit_R, m_rightFootWeight, false, m_footAddAngleR);
    // Undoes Trace's move. Otherwise a later miss would leave the object at an old floor height,
    // and without a trace point the next ray would start from there.
    if (m_leftGround) m_leftGround->SetLocalPosition(m_initialGroundOffsetL);
    if (m_rightGround) m_rightGround->SetLocalPosition(m_initialGroundOffsetR);
}

}  // namespace LevelObjects
