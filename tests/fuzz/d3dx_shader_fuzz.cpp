// Fuzz target for D3DXAssembleShader. The input is the shader text, up to a
// NUL byte; what follows the NUL is served as the text of every #include.
#include "d3dx9.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class FuzzInclude : public ID3DXInclude {
  public:
    FuzzInclude(const char* data, size_t size) : data_(data), size_(size) {}
    HRESULT Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
        // Refused before the count goes up, since a failed open gets no matching close. The name
        // "missing" lets an input reach that failure.
        if (!name || std::strcmp(name, "missing") == 0)
            return E_FAIL;
        ++open_;
        *data = data_;
        *bytes = static_cast<UINT>(size_);
        return S_OK;
    }
    // Nothing to free: Open hands out a pointer into the fuzzer's own input.
    HRESULT Close(LPCVOID) override {
        ++closed_;
        return S_OK;
    }
    int open_ = 0, closed_ = 0;

  private:
    const char* data_;
    size_t size_;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::keepFreedMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(data, 0, size);
    // Ten bytes with the NUL at index 4 give 4 bytes of shader text and 5 of include text,
    // starting at index 5. Without a NUL the include text is empty.
    const size_t textLength = nul ? static_cast<const uint8_t*>(nul) - data : size;
    const size_t rest = nul ? size - textLength - 1 : 0;
    FuzzInclude include(text + textLength + (nul ? 1 : 0), rest);
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr =
        D3DXAssembleShader(text, static_cast<UINT>(textLength), nullptr, &include, 0, &code, &errors);
    // Success must bring code and no errors, failure errors and no code.
    if (SUCCEEDED(hr) != (code != nullptr) || SUCCEEDED(hr) == (errors != nullptr))
        abort();
    // Holds after a failed assembly too: every include opened must have been closed.
    if (include.open_ != include.closed_)
        abort();
    if (code) {
        const uint32_t* t = static_cast<const uint32_t*>(code->GetBufferPointer());
        const size_t n = code->GetBufferSize() / 4;
        // The size is counted in 32-bit tokens; the last must be the end token, with at least one
        // before it.
        if (n < 2 || t[n - 1] != 0x0000FFFF)
            abort();
        code->Release();
    }
    if (errors)
        errors->Release();
    return 0;
}
