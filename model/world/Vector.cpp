/*
 * Adds, subtracts, scales and divides integer vectors component by component, and measures their
 * lengths. The operators and GetDistance go through the small helpers at the top, which calculate
 * in uint32_t and convert back, so INT_MAX + 1 comes out as INT_MIN instead of being undefined.
 * Squares and roots are worked out in double.
 */
#include "model/world/Vector.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace MMO::Common {

namespace {
// Two's-complement wrap-around without signed overflow.
int32_t Wrap(uint32_t v) {
    return static_cast<int32_t>(v);
}
int32_t Add(int32_t a, int32_t b) {
    return Wrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub(int32_t a, int32_t b) {
    return Wrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t Mul(int32_t a, int32_t b) {
    return Wrap(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Divisors 0 and -1 are answered before the plain division, which would be undefined for n = 0 and
// for INT_MIN / -1. Otherwise -7 / 2 gives -3.
int32_t Div(int32_t a, int32_t n) {
    if (n == 0) return 0;
    if (n == -1) return Sub(0, a);  // INT_MIN / -1 stays INT_MIN
    return a / n;
}
// Widens before multiplying: in int32_t the square would overflow from 46341 upward.
double Sq(int32_t v) {
    double d = static_cast<double>(v);
    return d * d;
}
}  // namespace

double Vector::GetDistance(const Vector& vector) const {
    // Each difference wraps in 32 bits before it is squared.
    double sum = Sq(Sub(vector.X, X)) + Sq(Sub(vector.Y, Y));
    sum = sum + Sq(Sub(vector.Z, Z));
    return std::sqrt(sum);
}

double Vector::GetMagnitude() const {
    double sum = Sq(X) + Sq(Y);
    sum = sum + Sq(Z);
    return std::sqrt(sum);
}

std::string Vector::ToString() const {
    return "MMO.Common.Vector(" + std::to_string(X) + "," + std::to_string(Y) + "," + std::to_string(Z) + ")";
}

Vector Vector::Max(const Vector& value1, const Vector& value2) {
    return {std::max(value1.X, value2.X), std::max(value1.Y, value2.Y), std::max(value1.Z, value2.Z)};
}

Vector Vector::Min(const Vector& value1, const Vector& value2) {
    return {std::min(value1.X, value2.X), std::min(value1.Y, value2.Y), std::min(value1.Z, value2.Z)};
}

Vector operator+(const Vector& a, const Vector& b) {
    return {Add(a.X, b.X), Add(a.Y, b.Y), Add(a.Z, b.Z)};
}
Vector operator-(const Vector& a, const Vector& b) {
    return {Sub(a.X, b.X), Sub(a.Y, b.Y), Sub(a.Z, b.Z)};
}
Vector operator-(const Vector& a) {
    return {Sub(0, a.X), Sub(0, a.Y), Sub(0, a.Z)};
}
Vector operator*(const Vector& a, int32_t n) {
    return {Mul(a.X, n), Mul(a.Y, n), Mul(a.Z, n)};
}
Vector operator/(const Vector& a, int32_t n) {
    return {Div(a.X, n), Div(a.Y, n), Div(a.Z, n)};
}

}  // namespace MMO::Common
