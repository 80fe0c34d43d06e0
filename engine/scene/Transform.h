#pragma once
// Position, rotation and scale of a scene object relative to its parent,
// and its place among the parent's ordered children. World values are
// derived from the parent chain on every read (no cache to go stale).
// Units: world units and degrees; y up, left-handed (docs/ENGINE.md).
#include <string_view>
#include <vector>

#include "engine/core/Matrix4x4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace Oradun::Engine {

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject& object) : m_object(object) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Object() const { return m_object; }
    // Null for a root object.
    Transform* Parent() const { return m_parent; }
    Transform& Root();

    // Moves this object under parent (null: a root), last among its
    // children. worldPositionStays keeps the world position, rotation and
    // (as far as a scale can be kept) lossy scale; otherwise the local
    // values stay and the world pose follows the new parent. Refused (false,
    // logged) for a parent that is this object, one of its descendants, of
    // another scene, or destroyed.
    bool SetParent(Transform* parent, bool worldPositionStays = true);

    // Setters refuse non-finite values (logged, value kept).
    Vector3 LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(const Vector3& p);
    Quaternion LocalRotation() const { return m_localRotation; }
    void SetLocalRotation(const Quaternion& q);
    Vector3 LocalScale() const { return m_localScale; }
    void SetLocalScale(const Vector3& s);
    Vector3 LocalEulerAngles() const { return m_localRotation.EulerAngles(); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

    Vector3 Position() const;
    void SetPosition(const Vector3& p);
    // The parent chain's rotations; scale (also negative) does not enter.
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& q);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    // World scale along this object's own axes, sign included (one negative
    // axis in the chain reads negative); skew under a rotated, non-uniformly
    // scaled parent is lost, hence "lossy".
    Vector3 LossyScale() const;

    // World directions of the local +z, +x and +y (unit, scale ignored).
    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }

    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }
    Vector3 TransformPoint(const Vector3& p) const { return LocalToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(const Vector3& p) const { return WorldToLocalMatrix().MultiplyPoint3x4(p); }
    // Rotation only, as Forward.
    Vector3 TransformDirection(const Vector3& d) const { return Rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(Rotation()) * d; }

    // Children in order; destroyed ones are gone from the list at once.
    int ChildCount() const { return static_cast<int>(Children().size()); }
    // Null when index is out of range.
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& Children() const {
        if (m_childHoles) CompactChildren();
        return m_children;
    }
    // The first direct child of that name, or null.
    Transform* Find(std::string_view name) const;
    int GetSiblingIndex() const;
    // Clamped to the sibling range.
    void SetSiblingIndex(int index);
    bool IsChildOf(const Transform& ancestor) const;

private:
    friend class Scene;
    std::vector<Transform*>& Siblings();
    // A child that leaves leaves a hole (so removing many children of one
    // parent is linear); readers of the list close them first.
    void CompactChildren() const { CloseHoles(m_children, m_childHoles); }
    void RenumberChildren() const { Renumber(m_children); }
    // Of a sibling list (children, or the scene's roots): drops its holes
    // and renumbers it, or gives each member its place.
    static void CloseHoles(std::vector<Transform*>& siblings, size_t& holes);
    static void Renumber(const std::vector<Transform*>& siblings);

    SceneObject& m_object;
    Transform* m_parent = nullptr;
    mutable std::vector<Transform*> m_children;  // null: a hole
    mutable size_t m_childHoles = 0;
    // The place in the parent's child list or, for a root, the scene's root
    // list (either may hold holes).
    size_t m_siblingIndex = 0;
    Vector3 m_localPosition;
    Quaternion m_localRotation = Quaternion::Identity();
    Vector3 m_localScale = Vector3::One();
};

}  // namespace Oradun::Engine
