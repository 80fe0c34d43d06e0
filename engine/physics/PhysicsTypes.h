#pragma once
// Descriptions, query results and events of the physics world. Units:
// metres, seconds, kilograms; angles in degrees where named so.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/EnumList.h"
#include "engine/physics/CollisionMatrix.h"
#include "engine/physics/PhysicsHandles.h"
#include "engine/physics/PhysicsMath.h"
#include "engine/physics/TriangleMesh.h"

namespace Oradun::Physics {

// Largest coordinate accepted anywhere. [Units: m]
inline constexpr float kMaxCoordinate = 1.0e5f;
// Smallest and largest shape size and scale component. [Units: m]
inline constexpr float kMinSize = 1.0e-4f;
inline constexpr float kMaxSize = 1.0e4f;
// Longest ray; a longer or infinite distance is clamped to it. [Units: m]
inline constexpr float kMaxRayDistance = 1.0e5f;
// Fastest accepted linear speed. [Units: m/s]
inline constexpr float kMaxSpeed = 1.0e4f;
// Fastest accepted angular speed. [Units: rad/s]
inline constexpr float kMaxAngularSpeed = 1.0e3f;
// Heaviest accepted body. [Units: kg]
inline constexpr float kMaxMass = 1.0e6f;

#define RC_PHYSICS_SHAPE_LIST(X) X(Box, 0) X(Sphere, 1) X(Capsule, 2) X(Mesh, 3)
RC_ENUM(ColliderShape, int32_t, RC_PHYSICS_SHAPE_LIST)

// World pose of a free collider, or its pose relative to its body when it
// is attached to one. Scale is the lossy (per-axis) scale of the owner.
struct ColliderPose {
    Vector3 position;                 // [Units: m] [Limit: |c| <= kMaxCoordinate]
    Quaternion rotation;              // [Limit: finite, non-zero; normalised]
    Vector3 scale{1.0f, 1.0f, 1.0f};  // [Limit: kMinSize <= |c| <= kMaxSize]
};

struct ColliderDesc {
    ColliderShape shape = ColliderShape::Box;
    Vector3 center;                            // shape centre in the owner's space [Units: m]
    Vector3 size{1.0f, 1.0f, 1.0f};            // box: full edge lengths [Limit: kMinSize..kMaxSize]
    float radius = 0.5f;                       // sphere, capsule [Limit: kMinSize..kMaxSize]
    float height = 2.0f;                       // capsule along y, caps included; below 2 radius
                                               // it is a sphere [Limit: 0..kMaxSize]
    std::shared_ptr<const TriangleMesh> mesh;  // mesh: required; static, not a trigger
    int layer = 0;                             // [Limit: 0..31]
    bool enabled = true;
    bool isTrigger = false;
    BodyId body;  // none: a free (static) collider
    ColliderPose pose;
    uint64_t userData = 0;  // opaque to the world; the owner's tag
};

struct BodyDesc {
    float mass = 1.0f;  // [Units: kg] [Limit: > 0, <= kMaxMass]
    bool isKinematic = false;
    bool useGravity = true;
    Vector3 position;  // [Units: m]
    Quaternion rotation;
    float friction = 0.5f;     // [Limit: 0..1]; static colliders do not damp it
    float restitution = 0.0f;  // bounciness [Limit: 0..1]
    uint64_t userData = 0;
};

struct RaycastHit {
    Vector3 point;          // world hit point [Units: m]
    Vector3 normal;         // unit surface normal, facing the ray's origin
    float distance = 0.0f;  // from the origin [Units: m]
    ColliderId collider;
    BodyId body;  // the collider's body; none for a free collider
    int layer = 0;
    int triangleIndex = -1;     // mesh colliders: triangle n of TriangleMesh; else -1
    uint64_t userData = 0;      // the collider's
    uint64_t bodyUserData = 0;  // the body's; 0 without a body
};

struct ContactPoint {
    Vector3 point;            // [Units: m]
    Vector3 normal;           // unit, pointing from the other collider towards this one
    float separation = 0.0f;  // negative when penetrating [Units: m]
};

#define RC_PHYSICS_EVENT_LIST(X) X(TriggerExit, 0) X(TriggerEnter, 1) X(CollisionEnter, 2)
RC_ENUM(PhysicsEventType, int32_t, RC_PHYSICS_EVENT_LIST)

// One event for one side of a pair: both sides get their own event. A side
// whose collider was destroyed gets none.
struct PhysicsEvent {
    PhysicsEventType type = PhysicsEventType::TriggerEnter;
    ColliderId self;
    ColliderId other;
    BodyId selfBody;
    BodyId otherBody;
    int otherLayer = 0;
    uint64_t selfUserData = 0;
    uint64_t otherUserData = 0;
    std::vector<ContactPoint> contacts;  // CollisionEnter only
};

struct CharacterDesc {
    Vector3 position;                  // the owner's position [Units: m]
    Vector3 center{0.0f, 1.0f, 0.0f};  // capsule centre relative to position [Units: m]
    float radius = 0.5f;               // [Units: m] [Limit: kMinSize..kMaxSize]
    float height = 2.0f;               // caps included; clamped to >= 2 radius [Units: m]
    float slopeLimit = 45.0f;          // steepest walkable ground [Units: degrees] [Limit: 0..90]
    float stepOffset = 0.3f;           // tallest step climbed [Units: m] [Limit: 0..height]
    float skinWidth = 0.02f;           // gap kept to surfaces [Units: m] [Limit: 0.001..0.1]
    int layer = 0;                     // [Limit: 0..31]; moves sweep against its matrix row
    uint64_t userData = 0;
};

// Bits of a Move's result: where the capsule touched something.
enum CollisionFlags : uint32_t {
    CollidedNone = 0,
    CollidedSides = 1,
    CollidedAbove = 2,
    CollidedBelow = 4,
};

struct CharacterHit {
    ColliderId collider;    // what the capsule touched
    int layer = 0;          // that collider's layer
    Vector3 point;          // [Units: m]
    Vector3 normal;         // unit, away from the touched surface
    Vector3 moveDirection;  // unit direction of the move segment that touched
    uint64_t userData = 0;  // the touched collider's
};

}  // namespace Oradun::Physics
