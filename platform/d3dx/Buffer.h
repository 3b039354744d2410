// The face's own ID3DXBuffer, for the other D3DX calls that hand out bytes.
#pragma once

#include "wintypes.h"

#include <cstddef>

struct ID3DXBuffer;

namespace zolt::d3dx {

// A buffer holding a copy of `bytes` (zero-filled when data is null), count
// 1; null when the memory cannot be had.
ID3DXBuffer* makeBuffer(const void* data, size_t bytes);

} // namespace zolt::d3dx
