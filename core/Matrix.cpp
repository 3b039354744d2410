/*
 * Builds and inverts the 4x4 transforms. The make functions overwrite the whole matrix, so two of
 * them called on one object do not combine; transforms are combined by multiplying separate
 * matrices, as makeRotationXYZ does. The single-axis rotations, scaling and translation start from
 * makeIdentity and then set only the elements that can differ.
 */
#include "core/Matrix.h"

#include <cmath>

Matrix Matrix::inverse() const {
    const float r00 = m[0][0], r01 = m[0][1], r02 = m[0][2];
    const float r10 = m[1][0], r11 = m[1][1], r12 = m[1][2];
    const float r20 = m[2][0], r21 = m[2][1], r22 = m[2][2];

    // First-row cofactors, used both for the determinant and, divided by it, as the first column
    // of the inverse.
    const float c00 = r11 * r22 - r12 * r21;
    const float c01 = r12 * r20 - r10 * r22;
    const float c02 = r10 * r21 - r11 * r20;
    const float det = r00 * c00 + r01 * c01 + r02 * c02;
    const float inv = 1.0f / det;

    Matrix out;
    out.m[0][0] = c00 * inv;
    out.m[0][1] = (r02 * r21 - r01 * r22) * inv;
    out.m[0][2] = (r01 * r12 - r02 * r11) * inv;
    out.m[1][0] = c01 * inv;
    out.m[1][1] = (r00 * r22 - r02 * r20) * inv;
    out.m[1][2] = (r02 * r10 - r00 * r12) * inv;
    out.m[2][0] = c02 * inv;
    out.m[2][1] = (r01 * r20 - r00 * r21) * inv;
    out.m[2][2] = (r00 * r11 - r01 * r10) * inv;

    const float tx = m[3][0], ty = m[3][1], tz = m[3][2];
    // Undoes the translation through the inverted 3x3 part, so those rows must be finished first:
    // scale 2 with translation 4 on x gives 0.5 and -(4 * 0.5) = -2.
    for (int j = 0; j < 3; ++j)
        out.m[3][j] = -(tx * out.m[0][j] + ty * out.m[1][j] + tz * out.m[2][j]);
    out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
    out.m[3][3] = 1.0f;
    return out;
}

Matrix Matrix::makeIdentity() {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = (i == j) ? 1.0f : 0.0f;
    return *this;
}

Matrix Matrix::makeTranslation(const Vector3& t) {
    makeIdentity();
    m[3][0] = t.x;
    m[3][1] = t.y;
    m[3][2] = t.z;
    return *this;
}

Matrix Matrix::makeScaling(const Vector3& s) {
    makeIdentity();
    m[0][0] = s.x;
    m[1][1] = s.y;
    m[2][2] = s.z;
    return *this;
}

Matrix Matrix::makeRotationX(float angle) {
    makeIdentity();
    float c = std::cos(angle), s = std::sin(angle);
    // With row vectors, row 1 is where +y goes: a quarter turn takes it to +z.
    m[1][1] = c;
    m[1][2] = s;
    m[2][1] = -s;
    m[2][2] = c;
    return *this;
}

Matrix Matrix::makeRotationY(float angle) {
    makeIdentity();
    float c = std::cos(angle), s = std::sin(angle);
    m[0][0] = c;
    m[0][2] = -s;
    m[2][0] = s;
    m[2][2] = c;
    return *this;
}

Matrix Matrix::makeRotationZ(float angle) {
    makeIdentity();
    float c = std::cos(angle), s = std::sin(angle);
    m[0][0] = c;
    m[0][1] = s;
    m[1][0] = -s;
    m[1][1] = c;
    return *this;
}

Matrix Matrix::makeRotationXYZ(float x, float y, float z) {
    Matrix rx, ry, rz;
    rx.makeRotationX(x);
    ry.makeRotationY(y);
    rz.makeRotationZ(z);
    *this = rx * ry * rz;
    return *this;
}

Matrix Matrix::makeOrientation(const Vector3& position, const Vector3& target) {
    // Points away from the target, which leaves local -z facing it.
    Vector3 f = position - target;
    if (f.length() > 1e-5f)
        f = f / f.length();
    // World up less its part along f, so u is perpendicular to f; the length checks avoid dividing
    // by almost nothing.
    Vector3 u = Vector3(0.0f, 1.0f, 0.0f) - f.y * f;
    if (u.length() > 1e-5f)
        u = u / u.length();
    Vector3 r(u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x);

    const Vector3 rows[4] = {r, u, f, position};
    for (int i = 0; i < 4; ++i) {
        m[i][0] = rows[i].x;
        m[i][1] = rows[i].y;
        m[i][2] = rows[i].z;
        m[i][3] = (i == 3) ? 1.0f : 0.0f;
    }
    return *this;
}

bool Matrix::makePerspective(Matrix& out, float fovY, float aspect, float zNear, float zFar) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[i][j] = 0.0f;
    float h = std::cos(fovY / 2) / std::sin(fovY / 2);
    // Depth becomes q * (z - zNear) / z: with planes at 1 and 101, q is 1.01, giving 0 at z = 1
    // and 1 at z = 101.
    float q = zFar / (zFar - zNear);
    out.m[0][0] = aspect * h;
    out.m[1][1] = h;
    out.m[2][2] = q;
    out.m[2][3] = 1.0f;
    out.m[3][2] = -q * zNear;
    return true;
}
