#pragma once
// Three 32-bit integers: the cell index of the hex grid and the corners of
// BoundingBox. Arithmetic wraps around like the servers' two's-complement
// integers and never fails.
#include <cstdint>
#include <string>

namespace MMO::Common {

struct Vector {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Z = 0;

    Vector() = default;
    Vector(int32_t x, int32_t y, int32_t z) : X(x), Y(y), Z(z) {}

    bool Equals(const Vector& other) const { return X == other.X && Y == other.Y && Z == other.Z; }
    bool operator==(const Vector& other) const { return Equals(other); }
    // X xor Y xor Z.
    int32_t GetHashCode() const { return X ^ Y ^ Z; }

    // Distance to vector, in double from the integer differences.
    double GetDistance(const Vector& vector) const;
    // Distance from the origin.
    double GetMagnitude() const;
    // "MMO.Common.Vector(1,-2,3)".
    std::string ToString() const;

    static Vector Max(const Vector& value1, const Vector& value2);
    static Vector Min(const Vector& value1, const Vector& value2);
};

Vector operator+(const Vector& a, const Vector& b);
Vector operator-(const Vector& a, const Vector& b);
Vector operator-(const Vector& a);
Vector operator*(const Vector& a, int32_t n);
// Truncates toward zero; a divisor of 0 gives the zero vector.
Vector operator/(const Vector& a, int32_t n);

}  // namespace MMO::Common
