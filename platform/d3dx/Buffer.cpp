// ID3DXBuffer: a reference-counted block of bytes.
#include "Buffer.h"

#include "d3dx9.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

// {8BA5FB08-5195-40E2-AC58-0D989C3A0102}
const IID IID_ID3DXBuffer = {0x8ba5fb08, 0x5195, 0x40e2, {0xac, 0x58, 0x0d, 0x98, 0x9c, 0x3a, 0x01, 0x02}};

namespace zolt::d3dx {

namespace {

class Buffer final : public ID3DXBuffer {
  public:
    // Sizing the vector zero-fills it, which is what makeBuffer() relies on when data is null.
    explicit Buffer(size_t bytes) : bytes_(bytes) {}

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
        if (!ppvObject)
            return E_POINTER;
        if (riid == IID_ID3DXBuffer || riid == IID_IUnknown) {
            AddRef();
            *ppvObject = static_cast<ID3DXBuffer*>(this);
            return S_OK;
        }
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++count_; }
    ULONG Release() override {
        // The count is kept in a local because the member is gone once delete has run.
        const ULONG left = --count_;
        if (left == 0)
            delete this;
        return left;
    }
    // A zero-length buffer is a valid object that reports a null pointer and size 0.
    LPVOID GetBufferPointer() override { return bytes_.empty() ? nullptr : bytes_.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

    std::vector<unsigned char>& bytes() { return bytes_; }

  private:
    std::vector<unsigned char> bytes_;
    // Starts at 1: the creator owns that reference and gives it up with Release().
    std::atomic<ULONG> count_{1};
};

} // namespace

ID3DXBuffer* makeBuffer(const void* data, size_t bytes) {
    // GetBufferSize() returns a 32-bit DWORD, so a larger size could not be reported.
    if (bytes > 0xFFFFFFFFu)
        return nullptr;
    try {
        Buffer* b = new Buffer(bytes);
        if (data && bytes)
            std::memcpy(b->bytes().data(), data, bytes);
        return b;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace zolt::d3dx

HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer) {
    if (!ppBuffer)
        return D3DERR_INVALIDCALL;
    *ppBuffer = zolt::d3dx::makeBuffer(nullptr, NumBytes);
    // NumBytes is a DWORD and so passes the size limit; null here can only mean that memory ran
    // out.
    return *ppBuffer ? S_OK : E_OUTOFMEMORY;
}
