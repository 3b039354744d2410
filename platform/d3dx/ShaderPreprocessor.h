// The shader preprocessor: #include through the caller's handler, object-like
// #define, #ifdef/#ifndef/#if/#else/#endif, comments removed.
#pragma once

#include <vector>

#include "ShaderSource.h"

struct ID3DXInclude;
struct _D3DXMACRO;

namespace zolt::d3dx::shader {

// The lines of `text` that remain, each with its file and line number.
// `defines` ends with a { null, null } entry or is null; errors go to `diag`.
std::vector<SourceLine> preprocess(const char* text, size_t length, const _D3DXMACRO* defines,
                                   ID3DXInclude* include, Diagnostics& diag);

} // namespace zolt::d3dx::shader
