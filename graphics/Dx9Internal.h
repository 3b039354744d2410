// Helpers shared by the Direct3D 9 driver's source files.
#pragma once

#include <cstdint>
#include <d3d9.h>

#include "core/Matrix.h"

inline void sendTransform(IDirect3DDevice9* device, D3DTRANSFORMSTATETYPE state, const Matrix& m) {
    D3DMATRIX d3d;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            d3d.m[r][c] = m.m[r][c];
    device->SetTransform(state, &d3d);
}

// Log lines print references as the int their formats expect.
inline int pointerAsInt(const void* p) {
    return static_cast<int>(reinterpret_cast<intptr_t>(p));
}
