// The DirectX error-string face: a symbolic name and a short description for
// every result code that the platform layer hands out (generic COM codes,
// Direct3D 9, D3DX and DirectInput 8).
#pragma once

// As on the platform, the interface headers bring the whole Windows API.
#include "windows.h"

// The result's symbolic name, e.g. "D3DERR_INVALIDCALL"; "Unknown" for a code
// the layer never returns. The text has static storage and never changes.
const char* WINAPI DXGetErrorString9A(HRESULT hr);

// One short sentence about the result; "Unknown error." for an unknown code.
const char* WINAPI DXGetErrorDescription9A(HRESULT hr);
