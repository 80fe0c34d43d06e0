#pragma once
// 4x4 float matrix acting on column vectors (p' = M * p); m[row][col].
// Translation sits in the last column.
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace Oradun::Engine {

struct Matrix4x4 {
    float m[4][4] = {};

    static Matrix4x4 Zero() { return {}; }
    static Matrix4x4 Identity();
    static Matrix4x4 Translate(const Vector3& v);
    static Matrix4x4 Rotate(const Quaternion& q);
    static Matrix4x4 Scale(const Vector3& s);
    // Translate(pos) * Rotate(q) * Scale(s).
    static Matrix4x4 TRS(const Vector3& pos, const Quaternion& q, const Vector3& s);

    float operator()(int row, int col) const { return m[row][col]; }
    float& operator()(int row, int col) { return m[row][col]; }
    bool operator==(const Matrix4x4&) const = default;

    // The full inverse; the zero matrix when this one is singular.
    Matrix4x4 Inverse() const;
    Matrix4x4 Transpose() const;
    // With the perspective divide (w 0 leaves the point undivided).
    Vector3 MultiplyPoint(const Vector3& p) const;
    // Affine: the last row is taken as (0, 0, 0, 1).
    Vector3 MultiplyPoint3x4(const Vector3& p) const;
    // Direction: no translation.
    Vector3 MultiplyVector(const Vector3& v) const;
};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);

}  // namespace Oradun::Engine
