/*
 * Builds, combines and tests integer boxes component by component; results pass through the
 * constructor's order, Max first and Min second.
 */
#include "model/world/BoundingBox.h"

#include <stdexcept>

namespace MMO::Common {

BoundingBox BoundingBox::CreateFromPoints(std::span<const Vector> points) {
    if (points.empty()) throw std::invalid_argument("points");
    // Starting from a real point rather than zero keeps the origin out of boxes that don't hold
    // it.
    BoundingBox box(points[0], points[0]);
    for (size_t i = 1; i < points.size(); ++i) {
        box.Max = Vector::Max(box.Max, points[i]);
        box.Min = Vector::Min(box.Min, points[i]);
    }
    return box;
}

bool BoundingBox::Contains(const Vector& p) const {
    return Min.X <= p.X && p.X <= Max.X && Min.Y <= p.Y && p.Y <= Max.Y && Min.Z <= p.Z && p.Z <= Max.Z;
}

BoundingBox BoundingBox::IntersectWith(const BoundingBox& other) const {
    // The smaller Max and larger Min bound the overlap: X ranges 0..4 and 6..9 give Max 4, Min 6,
    // which IsValid rejects, while 0..4 and 4..9 give the valid 4..4.
    return {Vector::Min(Max, other.Max), Vector::Max(Min, other.Min)};
}

BoundingBox BoundingBox::UnionWith(const BoundingBox& other) const {
    return {Vector::Max(Max, other.Max), Vector::Min(Min, other.Min)};
}

bool BoundingBox::IsValid() const {
    return Max.X >= Min.X && Max.Y >= Min.Y && Max.Z >= Min.Z;
}

std::array<Vector, 4> BoundingBox::GetCorners2D() const {
    return {Vector(Min.X, Min.Y, Min.Z), Vector(Max.X, Min.Y, Min.Z), Vector(Min.X, Max.Y, Min.Z),
            Vector(Max.X, Max.Y, Min.Z)};
}

std::array<Vector, 8> BoundingBox::GetCorners3D() const {
    auto c = GetCorners2D();
    std::array<Vector, 8> out;
    for (size_t i = 0; i < 4; ++i) {
        out[i] = c[i];
        out[i + 4] = Vector(c[i].X, c[i].Y, Max.Z);
    }
    return out;
}

int32_t BoundingBox::GetHashCode() const {
    // Added as unsigned because signed overflow would be undefined behaviour.
    return static_cast<int32_t>(static_cast<uint32_t>(Min.GetHashCode()) +
                                static_cast<uint32_t>(Max.GetHashCode()));
}

}  // namespace MMO::Common
