#pragma once
// Integer axis-aligned box of two Vector corners. Valid when Max >= Min in
// every component; the operations do not enforce it.
#include <array>
#include <span>

#include "model/world/Vector.h"

namespace MMO::Common {

struct BoundingBox {
    Vector Max;
    Vector Min;

    BoundingBox() = default;
    BoundingBox(const Vector& max, const Vector& min) : Max(max), Min(min) {}

    // Smallest box holding every point; an empty span throws
    // std::invalid_argument("points").
    static BoundingBox CreateFromPoints(std::span<const Vector> points);

    // Bounds included.
    bool Contains(const Vector& point) const;
    // May be invalid when the boxes do not overlap.
    BoundingBox IntersectWith(const BoundingBox& other) const;
    BoundingBox UnionWith(const BoundingBox& other) const;
    bool IsValid() const;
    // (Min.X, Min.Y), (Max.X, Min.Y), (Min.X, Max.Y), (Max.X, Max.Y), all at Min.Z.
    std::array<Vector, 4> GetCorners2D() const;
    // The four of GetCorners2D at Min.Z, then the same four at Max.Z.
    std::array<Vector, 8> GetCorners3D() const;

    bool Equals(const BoundingBox& other) const { return Min.Equals(other.Min) && Max.Equals(other.Max); }
    bool operator==(const BoundingBox& other) const { return Equals(other); }
    // Min's hash plus Max's hash, wrapping.
    int32_t GetHashCode() const;
};

}  // namespace MMO::Common
