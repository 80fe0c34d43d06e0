/*
 * Stores a pose relative to the parent and works out world values by walking up the parent chain.
 * The world setters convert their argument into the parent's space and pass it to the local
 * setters, where non-finite input is stopped. Reparenting lets the scene do the unlinking and
 * linking, then restores the world pose through those same setters. Sibling lists can hold null
 * holes, so code that reads or reorders one closes the holes first.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"

namespace Oradun::Engine {

namespace {

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Below this a parent's scale axis is taken as collapsed: the local scale
// cannot restore the world scale along it and is kept.
constexpr float kMinScale = 1e-6f;

// Local scale that gives the wanted world scale under a parent: world 6 under parent 2 gives 3. A
// parent axis of 0 would divide by zero, so there the local value stays.
float KeepScale(float world, float parent, float local) {
    return std::fabs(parent) < kMinScale ? local : world / parent;
}

}  // namespace

// Returns the live list, not a copy, with its holes closed. Whoever reorders it must renumber it
// afterwards.
std::vector<Transform*>& Transform::Siblings() {
    if (m_parent) {
        m_parent->CompactChildren();
        return m_parent->m_children;
    }
    Scene& scene = m_object.GetScene();
    scene.CompactRoots();
    return scene.m_roots;
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return *t;
}

// Starts at this object itself, so a transform counts as its own child. SetParent relies on that
// to refuse both itself and its descendants, which would close the parent chain into a loop.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == &ancestor) return true;
    return false;
}

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
    SceneObject& self = m_object;
    Scene& scene = self.GetScene();
    if (self.Destroyed()) return false;
    // An unchanged parent counts as success and leaves the sibling order alone.
    if (parent == m_parent) return true;
    if (parent && (&parent->m_object.GetScene() != &scene || parent->m_object.Destroyed() ||
                   parent->m_object.m_building != self.m_building || parent->IsChildOf(*this))) {
        scene.Context().Log().LogErrorFormat(
            "SetParent of \"{}\" under \"{}\" refused: the parent is itself, a descendant, destroyed or of "
            "another scene",
            self.Name(), parent->m_object.Name());
        return false;
    }
    // Read before relinking, because all three are computed through the current parent chain.
    const Vector3 position = Position();
    const Quaternion rotation = Rotation();
    const Vector3 scale = LossyScale();
    scene.Unlink(*this);
    scene.LinkLast(*this, parent);
    if (worldPositionStays) {
        // Must follow the relinking: these setters convert through the parent chain as it stands
        // when they run.
        SetPosition(position);
        SetRotation(rotation);
        const Vector3 ps = parent ? parent->LossyScale() : Vector3::One();
        m_localScale = {KeepScale(scale.x, ps.x, m_localScale.x), KeepScale(scale.y, ps.y, m_localScale.y),
                        KeepScale(scale.z, ps.z, m_localScale.z)};
    }
    if (!self.m_building) scene.Refresh(self);
    return true;
}

void Transform::SetLocalPosition(const Vector3& p) {
    if (!Finite(p)) {
        m_object.GetScene().Context().Log().LogErrorFormat("Non-finite position for \"{}\" refused",
                                                           m_object.Name());
        return;
    }
    m_localPosition = p;
}

void Transform::SetLocalRotation(const Quaternion& q) {
    if (!Finite(q)) {
        m_object.GetScene().Context().Log().LogErrorFormat("Non-finite rotation for \"{}\" refused",
                                                           m_object.Name());
        return;
    }
    m_localRotation = q.Normalized();
}

void Transform::SetLocalScale(const Vector3& s) {
    if (!Finite(s)) {
        m_object.GetScene().Context().Log().LogErrorFormat("Non-finite scale for \"{}\" refused",
                                                           m_object.Name());
        return;
    }
    m_localScale = s;
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    Matrix4x4 m = Matrix4x4::TRS(m_localPosition, m_localRotation, m_localScale);
    // Each ancestor multiplies from the left, so a point passes through the local transform first
    // and the topmost one last.
    for (const Transform* p = m_parent; p; p = p->m_parent)
        m = Matrix4x4::TRS(p->m_localPosition, p->m_localRotation, p->m_localScale) * m;
    return m;
}

Vector3 Transform::Position() const {
    if (!m_parent) return m_localPosition;
    return m_parent->LocalToWorldMatrix().MultiplyPoint3x4(m_localPosition);
}

// Only the parent's matrix is inverted, since a local position lives in the parent's space and
// this object's own rotation and scale play no part.
void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(m_parent ? m_parent->WorldToLocalMatrix().MultiplyPoint3x4(p) : p);
}

Quaternion Transform::Rotation() const {
    Quaternion q = m_localRotation;
    for (const Transform* p = m_parent; p; p = p->m_parent) q = p->m_localRotation * q;
    return q;
}

void Transform::SetRotation(const Quaternion& q) {
    // Cancels the parent's world rotation: under a parent turned 90 degrees about y, a world turn
    // of 120 about y is stored as 30.
    SetLocalRotation(m_parent ? Quaternion::Inverse(m_parent->Rotation()) * q : q);
}

// The order is free, as neither local value depends on the other. Each is checked separately, so a
// refused position still lets the rotation through.
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

Vector3 Transform::LossyScale() const {
    // The world matrix seen along this object's own rotated axes: its
    // diagonal is the scale per axis, sign included.
    const Matrix4x4 s = Matrix4x4::Rotate(Quaternion::Inverse(Rotation())) * LocalToWorldMatrix();
    return {s.m[0][0], s.m[1][1], s.m[2][2]};
}

// Places behind a hole shift down, hence the renumbering: in [A, null, C], C moves from 2 to 1.
// The holes must go first because Renumber dereferences every entry.
void Transform::CloseHoles(std::vector<Transform*>& siblings, size_t& holes) {
    if (holes == 0) return;
    std::erase(siblings, nullptr);
    holes = 0;
    Renumber(siblings);
}

void Transform::Renumber(const std::vector<Transform*>& siblings) {
    for (size_t i = 0; i < siblings.size(); ++i) siblings[i]->m_siblingIndex = i;
}

Transform* Transform::GetChild(int index) const {
    // ChildCount also closes the holes, so the direct access below cannot land on one.
    if (index < 0 || index >= ChildCount()) return nullptr;
    return m_children[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view name) const {
    for (Transform* c : Children())
        if (c->m_object.Name() == name) return c;
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    // Closing holes changes the list, hence the cast. An object absent from its list reports 0.
    auto& siblings = const_cast<Transform*>(this)->Siblings();
    auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() ? 0 : static_cast<int>(it - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto& siblings = Siblings();
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end()) return;
    siblings.erase(it);
    // Clamped after the removal, so index is the final place: moving A to 2 in [A, B, C] leaves
    // [B, C] and then gives [B, C, A]. An index of 9 gives the same result.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
    if (m_parent)
        m_parent->RenumberChildren();
    else
        m_object.GetScene().RenumberRoots();
}

}  // namespace Oradun::Engine
