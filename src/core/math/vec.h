// Small value types shared by every layer: points, scales and colours.
#pragma once

#include <cmath>

namespace core {

struct Vec2 {
    float x = 0, y = 0;
    friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    // Compares each component exactly, with no tolerance: a NaN makes a vector unequal even to
    // itself, while 0 and -0 are equal.
    friend constexpr bool operator==(Vec2 a, Vec2 b) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    // Drops z without any projection.
    constexpr Vec2 xy() const { return {x, y}; }
    friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr bool operator==(Vec3 a, Vec3 b) = default;
};

// Red, green, blue and alpha, each from 0 to 1.
struct Color {
    // The default is opaque white, which leaves the other colour unchanged when multiplied.
    float r = 1, g = 1, b = 1, a = 1;
    friend constexpr bool operator==(Color a, Color b) = default;
    // Alpha multiplies as well, so 0.5 over 0.5 gives 0.25; nothing is clamped, but factors from 0
    // to 1 stay there.
    friend constexpr Color operator*(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
};

}  // namespace core
