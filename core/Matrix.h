// 4x4 float matrices in Direct3D's conventions: row vectors on the left
// (p' = p M), translation in the last row, projection depth 0..1.
#pragma once

#include "core/Vector3.h"

struct Matrix {
    float m[4][4];

    // The identity.
    Matrix() {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m[i][j] = (i == j) ? 1.0f : 0.0f;
    }

    // this x m; safe when the result is assigned to an operand.
    Matrix operator*(const Matrix& o) const {
        Matrix r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.m[i][j] =
                    m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j] + m[i][3] * o.m[3][j];
        return r;
    }
    bool operator==(const Matrix& o) const {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (m[i][j] != o.m[i][j])
                    return false;
        return true;
    }

    // For affine matrices only (last column 0, 0, 0, 1); a singular 3x3 part
    // gives infinities or NaN, which callers' hit tests then reject.
    Matrix inverse() const;

    // (p, 1) M with x, y, z divided by the resulting w.
    Vector3 transformPoint(const Vector3& p) const {
        float rx = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
        float ry = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
        float rz = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
        float rw = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
        return Vector3(rx / rw, ry / rw, rz / rw);
    }

    // Each make... sets this matrix and returns a copy of it.
    Matrix makeIdentity();
    Matrix makeTranslation(const Vector3& t);
    Matrix makeScaling(const Vector3& s);
    Matrix makeRotationX(float angle);
    Matrix makeRotationY(float angle);
    Matrix makeRotationZ(float angle);
    // About X first, then Y, then Z (RotationX x RotationY x RotationZ).
    Matrix makeRotationXYZ(float x, float y, float z);
    // Object-to-world for something at position whose local -z side faces
    // target (billboards and sprites turned toward the camera).
    Matrix makeOrientation(const Vector3& position, const Vector3& target);

    // Left-handed perspective projection; aspect is height / width (the
    // camera's convention). Always true.
    static bool makePerspective(Matrix& out, float fovY, float aspect, float zNear, float zFar);
};
