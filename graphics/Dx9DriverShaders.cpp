// Vertex and pixel shaders by name, assembled from ".vsh" and ".psh" files on
// first use and kept (failures as null) for the rest of the run.
#include "core/Log.h"
#include "core/Stream.h"
#include "graphics/Dx9Driver.h"
#include "graphics/IncludeLoader.h"

HRESULT STDMETHODCALLTYPE IncludeLoader::Open(D3DXINCLUDE_TYPE, LPCSTR fileName, LPCVOID, LPCVOID* data,
                                              UINT* bytes) {
    if (!fileName || !data || !bytes)
        return E_FAIL;
    FileInStream file(fileName);
    if (!file.isValid()) {
        logLine("Failed to assemble shader since file '%s' cannot be opened.", fileName);
        return E_FAIL;
    }
    u8* copy = new u8[file.size ? file.size : 1];
    for (u32 i = 0; i < file.size; ++i)
        copy[i] = file.buffer[i];
    *data = copy;
    *bytes = file.size;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE IncludeLoader::Close(LPCVOID data) {
    delete[] static_cast<const u8*>(data);
    return S_OK;
}

ID3DXBuffer* assembleShaderFromFile(const std::string& path) {
    FileInStream file(path);
    if (!file.isValid()) {
        logLine("Failed to assemble shader since file '%s' cannot be opened.", path.c_str());
        return nullptr;
    }
    IncludeLoader includes;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXAssembleShader(reinterpret_cast<LPCSTR>(file.buffer), file.size, nullptr, &includes, 0,
                                    &code, &errors);
    if (SUCCEEDED(hr) && code) {
        if (errors)
            errors->Release();
        return code;
    }
    if (errors) {
        // The text need not end in a NUL; a line end after the last error
        // would only give the log an empty line.
        const char* text = static_cast<const char*>(errors->GetBufferPointer());
        std::string message(text ? text : "", text ? errors->GetBufferSize() : 0);
        while (!message.empty() &&
               (message.back() == '\0' || message.back() == '\n' || message.back() == '\r'))
            message.pop_back();
        logLine("Failed to assemble shader from file %s, errors: %s", file.getFullName().c_str(),
                message.c_str());
        errors->Release();
    } else {
        logLine("Failed to assemble shader from file %s,  no error information", file.getFullName().c_str());
    }
    if (code)
        code->Release();
    return nullptr;
}

namespace {

// Assembles "<name><extension>" and makes the shader with the device's create
// call; null (and the failure logged) when either step fails.
template <typename Shader>
Shader* createShader(IDirect3DDevice9* device, const std::string& file,
                     HRESULT (STDMETHODCALLTYPE IDirect3DDevice9::*create)(const DWORD*, Shader**),
                     const char* operation) {
    ID3DXBuffer* code = assembleShaderFromFile(file);
    if (!code)
        return nullptr;
    Shader* shader = nullptr;
    HRESULT hr = (device->*create)(static_cast<const DWORD*>(code->GetBufferPointer()), &shader);
    code->Release();
    if (FAILED(hr)) {
        reportDxError(operation, hr);
        return nullptr;
    }
    return shader;
}

// Binds the named shader, made on first use and kept (a failure as null);
// an empty name leaves it to the next state send to unbind.
template <typename Shader, typename Make>
void bindShader(IDirect3DDevice9* device, const std::string& name, HashTable<std::string, Shader*>& cache,
                std::string& boundName, Make make,
                HRESULT (STDMETHODCALLTYPE IDirect3DDevice9::*set)(Shader*)) {
    if (name.empty()) {
        boundName.clear();
        return;
    }
    Shader* shader = nullptr;
    if (!cache.find(name, shader)) {
        shader = make(name);
        cache.insert(name, shader);
    }
    (device->*set)(shader);
    boundName = name;
}

} // namespace

IDirect3DVertexShader9* Dx9Driver::createVertexShader(const std::string& name) {
    return createShader(device, name + ".vsh", &IDirect3DDevice9::CreateVertexShader, "createVertexShader");
}

IDirect3DPixelShader9* Dx9Driver::createPixelShader(const std::string& name) {
    return createShader(device, name + ".psh", &IDirect3DDevice9::CreatePixelShader, "createPixelShader");
}

void Dx9Driver::setVertexShader(const std::string& name) {
    bindShader(
        device, name, vertexShaders, vertexShaderName,
        [this](const std::string& n) { return createVertexShader(n); }, &IDirect3DDevice9::SetVertexShader);
}

void Dx9Driver::setPixelShader(const std::string& name) {
    bindShader(
        device, name, pixelShaders, pixelShaderName,
        [this](const std::string& n) { return createPixelShader(n); }, &IDirect3DDevice9::SetPixelShader);
}

void Dx9Driver::setVertexShaderConstant(int reg, const float* v) {
    device->SetVertexShaderConstantF(reg, v, 1);
}

void Dx9Driver::setVertexShaderConstants(int reg, const float* data, int count) {
    device->SetVertexShaderConstantF(reg, data, count);
}

void Dx9Driver::setVertexShaderBool(int reg, bool value) {
    BOOL b = value ? TRUE : FALSE;
    device->SetVertexShaderConstantB(reg, &b, 1);
}

void Dx9Driver::setPixelShaderConstant(int reg, const float* v) {
    device->SetPixelShaderConstantF(reg, v, 1);
}

void Dx9Driver::setPixelShaderConstants(int reg, const float* data, int count) {
    device->SetPixelShaderConstantF(reg, data, count);
}
