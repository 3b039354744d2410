// 3-D and 4-D float vectors. Points are row vectors (p' = p M) in a
// left-handed frame with y up, as Direct3D has them.
#pragma once

#include <cmath>
#include <string>

struct Matrix;

struct Vector3 {
    float x, y, z;

    Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    Vector3(float x, float y, float z) : x(x), y(y), z(z) {}

    Vector3 operator+(const Vector3& v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
    Vector3 operator-(const Vector3& v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
    Vector3 operator-() const { return Vector3(-x, -y, -z); }
    Vector3 operator*(float s) const { return Vector3(x * s, y * s, z * s); }
    Vector3 operator/(float s) const { return Vector3(x / s, y / s, z / s); }
    Vector3& operator+=(const Vector3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const Vector3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3& v) const { return !(*this == v); }

    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }

    // Too short a vector has no trustworthy direction: it stays as it is.
    void normalize() {
        float len = length();
        if (len <= 1e-5f)
            return;
        x /= len;
        y /= len;
        z /= len;
    }

    void setLength(float len) {
        float current = length();
        if (current == 0.0f)
            return;
        float s = len / current;
        x *= s;
        y *= s;
        z *= s;
    }

    // Replaces the vector by m.transformPoint(*this).
    void transform(const Matrix& m);

    // "(x, y, z)", four decimals each.
    std::string toString() const;
};

inline Vector3 operator*(float s, const Vector3& v) {
    return Vector3(s * v.x, s * v.y, s * v.z);
}

inline float dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vector3 cross(const Vector3& a, const Vector3& b) {
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

struct Vector4 {
    float x, y, z, w;

    Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
};
