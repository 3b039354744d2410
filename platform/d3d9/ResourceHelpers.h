// What the resource files of the Direct3D 9 face share. Local to the face.
#pragma once

#include "Device.h"

#include <initializer_list>

namespace zolt_d3d9 {

inline const char* poolName(D3DPOOL p) {
    switch (p) {
    case D3DPOOL_DEFAULT:
        return "DEFAULT";
    case D3DPOOL_MANAGED:
        return "MANAGED";
    case D3DPOOL_SYSTEMMEM:
        return "SYSTEMMEM";
    case D3DPOOL_SCRATCH:
        return "SCRATCH";
    default:
        return "?";
    }
}

// All ids answer with the same address, so self must already be cast to the interface and the ids
// may name only it and its bases. A match gives the caller a reference; otherwise the caller's
// pointer is cleared.
template <class T>
inline HRESULT answerInterface(T* self, REFIID riid, void** ppv, std::initializer_list<const GUID*> ids) {
    if (!ppv)
        return E_POINTER;
    for (const GUID* id : ids) {
        if (riid == *id) {
            *ppv = self;
            self->AddRef();
            return S_OK;
        }
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

} // namespace zolt_d3d9
