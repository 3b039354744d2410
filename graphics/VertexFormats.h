// Vertex records of the driver's draws and meshes: plain 32-bit fields in the
// order the device's flexible vertex format expects them, each with its
// format code (FVF). Colours are packed 0xAARRGGBB.
#pragma once

#include "core/Types.h"
#include "core/Vector3.h"

// Pre-transformed: x, y in back-buffer pixels, rhw = 1 / w. Text, screen
// images and sprites.
struct ScreenVertex {
    static constexpr u32 FVF = 0x1C4; // XYZRHW | DIFFUSE | SPECULAR | TEX1
    float x, y, z, rhw;
    u32 diffuse;
    u32 specular;
    float u, v;
};

struct LitVertex {
    static constexpr u32 FVF = 0x1C2; // XYZ | DIFFUSE | SPECULAR | TEX1
    float x, y, z;
    u32 diffuse;
    u32 specular;
    float u, v;
};

struct PositionVertex {
    static constexpr u32 FVF = 0x2; // XYZ
    float x, y, z;
};

struct ColoredNormalVertex {
    static constexpr u32 FVF = 0x152; // XYZ | NORMAL | DIFFUSE | TEX1
    float x, y, z;
    float nx, ny, nz;
    u32 diffuse;
    float u, v;
};

// Also the vertex of every mesh built outside the driver; collision reads the
// position from its first 12 bytes.
struct NormalVertex {
    static constexpr u32 FVF = 0x112; // XYZ | NORMAL | TEX1
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Layouts that only meshes take.
struct PositionNormalVertex {
    static constexpr u32 FVF = 0x12; // XYZ | NORMAL
    float x, y, z;
    float nx, ny, nz;
};

struct Tex3Vertex {
    static constexpr u32 FVF = 0x1403D2; // XYZ | NORMAL | DIFFUSE | SPECULAR | TEX3, sets of 2, 3, 3 floats
    float x, y, z;
    float nx, ny, nz;
    u32 diffuse;
    u32 specular;
    float t0[2];
    float t1[3];
    float t2[3];
};

struct Tex4Vertex {
    static constexpr u32 FVF =
        0x9404D2; // XYZ | NORMAL | DIFFUSE | SPECULAR | TEX4, sets of 2, 3, 3, 4 floats
    float x, y, z;
    float nx, ny, nz;
    u32 diffuse;
    u32 specular;
    float t0[2];
    float t1[3];
    float t2[3];
    float t3[4];
};

static_assert(sizeof(ScreenVertex) == 32, "ScreenVertex layout");
static_assert(sizeof(LitVertex) == 28, "LitVertex layout");
static_assert(sizeof(PositionVertex) == 12, "PositionVertex layout");
static_assert(sizeof(ColoredNormalVertex) == 36, "ColoredNormalVertex layout");
static_assert(sizeof(NormalVertex) == 32, "NormalVertex layout");
static_assert(sizeof(PositionNormalVertex) == 24, "PositionNormalVertex layout");
static_assert(sizeof(Tex3Vertex) == 64, "Tex3Vertex layout");
static_assert(sizeof(Tex4Vertex) == 80, "Tex4Vertex layout");

// Every field written, in one place, so a vertex never leaves a builder with a
// field unset or filled by another rule. Screen vertices always have rhw 1 and
// no specular colour.
inline ScreenVertex makeScreenVertex(float x, float y, float z, u32 diffuse, float u, float v) {
    ScreenVertex out;
    out.x = x;
    out.y = y;
    out.z = z;
    out.rhw = 1.0f;
    out.diffuse = diffuse;
    out.specular = 0;
    out.u = u;
    out.v = v;
    return out;
}

inline NormalVertex makeNormalVertex(const Vector3& position, const Vector3& normal, float u, float v) {
    NormalVertex out;
    out.x = position.x;
    out.y = position.y;
    out.z = position.z;
    out.nx = normal.x;
    out.ny = normal.y;
    out.nz = normal.z;
    out.u = u;
    out.v = v;
    return out;
}
