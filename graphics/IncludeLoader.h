// Shader assembly from text files with #include served through the file
// lookup of every input file.
#pragma once

#include <d3dx9.h>
#include <string>

// Stateless; one lives on the stack for each assembly.
class IncludeLoader : public ID3DXInclude {
  public:
    HRESULT STDMETHODCALLTYPE Open(D3DXINCLUDE_TYPE type, LPCSTR fileName, LPCVOID parentData, LPCVOID* data,
                                   UINT* bytes) override;
    HRESULT STDMETHODCALLTYPE Close(LPCVOID data) override;
};

// The assembled code, or null (logged).
ID3DXBuffer* assembleShaderFromFile(const std::string& path);
