// The assembler behind D3DXAssembleShader, usable without COM objects:
// vs_1_1 .. vs_3_0 and ps_1_1 .. ps_3_0 assembly text to shader tokens.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct ID3DXInclude;
struct _D3DXMACRO;

namespace zolt::d3dx {

struct AssemblyResult {
    bool ok = false;
    std::vector<uint32_t> tokens; // version token first, end token last
    std::string errors;           // one "name(line): error: ..." line per fault
};

// `defines` ends with a { null, null } entry or is null. `include` serves
// #include lines; without it every #include fails.
AssemblyResult assembleShader(const char* text, size_t length, const _D3DXMACRO* defines,
                              ID3DXInclude* include);

} // namespace zolt::d3dx
