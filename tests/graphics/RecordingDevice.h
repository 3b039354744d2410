// A device that records every call a test cares about and forwards all of
// them to the real device of the platform layer, so a test can check the
// exact calls the driver makes (and their order) while the frame still
// renders for real.
#pragma once

#include <d3d9.h>

#include <cstdio>
#include <string>
#include <vector>

// Wraps a device so that each method outside the three IUnknown ones first appends a line of text
// to calls, while recording is on, and then passes its arguments on and returns the inner device's
// result. Lines have the form Name(arg,arg) without spaces, built by the arg overloads, and count
// searches them by prefix. Because the line is stored before the call is forwarded, failed calls
// appear too, and the position in calls is the order in which the calls arrived. Objects handed
// out come straight from the inner device, so calls made on textures, buffers or queries leave no
// line.
class RecordingDevice : public IDirect3DDevice9 {
  public:
    // Stores the pointer without AddRef, so wrapping a device leaves its reference count as it
    // was.
    explicit RecordingDevice(IDirect3DDevice9* inner) : inner(inner) {}
    // Does not release inner. Deleting the recorder ends only the wrapper; the device's lifetime
    // still runs through its own reference count.
    virtual ~RecordingDevice() = default;

    // Public, so a test can query or prepare the device through it without adding lines to calls.
    IDirect3DDevice9* inner;
    // Grows by one line per recorded call, duplicates included, until clearCalls empties it.
    // Repeated settings of the same state therefore stay visible.
    std::vector<std::string> calls;
    // Gates only the logging: when false, calls still reach the device, and lines recorded earlier
    // are kept.
    bool recording = true;

    // Leaves the recording flag alone, so a test can run its setup, clear, and then see just the
    // calls of the step under test.
    void clearCalls() { calls.clear(); }
    // How many recorded calls start with the prefix ("SetRenderState(27,").
    int count(const std::string& prefix) const {
        // The match is anchored at the start, and the closing punctuation in the prefix matters.
        // With "SetTexture(0,null)" and "SetTextureStageState(0,1,4)" recorded, "SetTexture("
        // counts 1 but "SetTexture" counts 2. An empty prefix counts every line.
        int n = 0;
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0)
                ++n;
        return n;
    }

    // Null gets a fixed word because the text that %p prints for it depends on the C library.
    // Returning std::string copies the characters before the local buffer goes away.
    static std::string arg(const void* p) {
        char b[32];
        std::snprintf(b, sizeof b, "%p", p);
        return p ? b : "null";
    }
    // Keeps fractions, which the integer template below would cut off: 0.5 gives "0.5" and 1.0
    // gives "1". %g rounds to six significant digits, so floats that differ only beyond that
    // record alike.
    static std::string arg(float v) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", v);
        return b;
    }
    // Sends typed pointers to the const void* overload. Without it they would pick the by-value
    // template, whose static_cast to long long does not compile for a pointer.
    template <typename T> static std::string arg(T* p) { return arg(static_cast<const void*>(p)); }
    // Takes integers, BOOLs and enums and writes them in decimal, so expected strings need
    // numbers, not enum names or hex. Widening to long long keeps the sign of an INT and keeps a
    // large DWORD positive: 0xFFFFFFFF becomes 4294967295.
    template <typename T> static std::string arg(T v) { return std::to_string(static_cast<long long>(v)); }

    // Answered by the inner device and not logged. An interface obtained here belongs to that
    // device, so calls made through it bypass the recorder.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        return inner->QueryInterface(riid, object);
    }
    // Reference counting acts on the inner device alone. The count never covers the wrapper, so a
    // final Release destroys the device but not this object, which its creator must delete
    // separately.
    ULONG AddRef() override { return inner->AddRef(); }
    ULONG Release() override { return inner->Release(); }

    // With nothing to list, the line is just "TestCooperativeLevel()". The empty pair of brackets
    // keeps the common form, so a prefix ending in "(" works for calls without arguments as well.
    HRESULT TestCooperativeLevel() override {
        if (recording)
            calls.push_back(std::string("TestCooperativeLevel(") + "" + ")");
        return inner->TestCooperativeLevel();
    }
    UINT GetAvailableTextureMem() override {
        if (recording)
            calls.push_back(std::string("GetAvailableTextureMem(") + "" + ")");
        return inner->GetAvailableTextureMem();
    }
    // The interface returned is the one the inner device gives, and devices created from it are
    // not wrapped.
    HRESULT GetDirect3D(IDirect3D9** ppD3D9) override {
        if (recording)
            calls.push_back(std::string("GetDirect3D(") + "" + ")");
        return inner->GetDirect3D(ppD3D9);
    }
    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override {
        if (recording)
            calls.push_back(std::string("GetDeviceCaps(") + "" + ")");
        return inner->GetDeviceCaps(pCaps);
    }
    // Only the swap chain index is logged. The output pointer is left out, as its contents are
    // filled in by the forwarded call, after the line has been stored.
    HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override {
        if (recording)
            calls.push_back(std::string("GetDisplayMode(") + arg(iSwapChain) + ")");
        return inner->GetDisplayMode(iSwapChain, pMode);
    }
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override {
        if (recording)
            calls.push_back(std::string("GetCreationParameters(") + "" + ")");
        return inner->GetCreationParameters(pParameters);
    }
    // The bitmap is identified by address, so a test compares it with the surface pointer it
    // holds; a null surface appears as "null".
    HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) override {
        if (recording)
            calls.push_back(std::string("SetCursorProperties(") + arg(XHotSpot) + "," + arg(YHotSpot) + "," +
                            arg(static_cast<const void*>(pCursorBitmap)) + ")");
        return inner->SetCursorProperties(XHotSpot, YHotSpot, pCursorBitmap);
    }
    // Returns nothing, so unlike its neighbours it has no result to pass back after forwarding.
    void SetCursorPosition(int X, int Y, DWORD Flags) override {
        if (recording)
            calls.push_back(std::string("SetCursorPosition(") + arg(X) + "," + arg(Y) + "," + arg(Flags) +
                            ")");
        inner->SetCursorPosition(X, Y, Flags);
    }
    // The result is the inner device's previous visibility, not a success code; the line holds the
    // requested state, as in "ShowCursor(1)".
    BOOL ShowCursor(BOOL bShow) override {
        if (recording)
            calls.push_back(std::string("ShowCursor(") + arg(bShow) + ")");
        return inner->ShowCursor(bShow);
    }
    // The presentation parameters are not in the line, so a changed size or window mode must be
    // checked by other means. A Reset that the device refuses is still counted as a call.
    HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override {
        if (recording)
            calls.push_back(std::string("Reset(") + "" + ")");
        return inner->Reset(pPresentationParameters);
    }
    // Logs the window override alone: "Present(null)" means the frame goes to the device's own
    // window. Source, destination and dirty region are forwarded but not recorded, so a partial
    // present looks like a full one.
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion) override {
        if (recording)
            calls.push_back(std::string("Present(") + arg(static_cast<const void*>(hDestWindowOverride)) +
                            ")");
        return inner->Present(pSourceRect, pDestRect, hDestWindowOverride, pDirtyRegion);
    }
    // Lists which buffer was asked for. The surface comes back with a reference that the caller
    // must release, as usual in Direct3D 9.
    HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                          IDirect3DSurface9** ppBackBuffer) override {
        if (recording)
            calls.push_back(std::string("GetBackBuffer(") + arg(iSwapChain) + "," + arg(iBackBuffer) + "," +
                            arg(Type) + ")");
        return inner->GetBackBuffer(iSwapChain, iBackBuffer, Type, ppBackBuffer);
    }
    HRESULT SetDialogBoxMode(BOOL bEnableDialogs) override {
        if (recording)
            calls.push_back(std::string("SetDialogBoxMode(") + arg(bEnableDialogs) + ")");
        return inner->SetDialogBoxMode(bEnableDialogs);
    }
    // Format and pool appear as their numeric values: a 256x128 D3DFMT_A8R8G8B8 (21) texture in
    // the managed pool (1), with a full mip chain and no usage flags, records
    // "CreateTexture(256,128,0,0,21,1)". A FourCC format such as DXT1 shows as one large number,
    // 827611204.
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override {
        if (recording)
            calls.push_back(std::string("CreateTexture(") + arg(Width) + "," + arg(Height) + "," +
                            arg(Levels) + "," + arg(Usage) + "," + arg(Format) + "," + arg(Pool) + ")");
        return inner->CreateTexture(Width, Height, Levels, Usage, Format, Pool, ppTexture, pSharedHandle);
    }
    // Usage flags are recorded as their combined decimal value. A 4096-byte buffer that is dynamic
    // (512) and write-only (8), without an FVF, in the default pool gives
    // "CreateVertexBuffer(4096,520,0,0)".
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override {
        if (recording)
            calls.push_back(std::string("CreateVertexBuffer(") + arg(Length) + "," + arg(Usage) + "," +
                            arg(FVF) + "," + arg(Pool) + ")");
        return inner->CreateVertexBuffer(Length, Usage, FVF, Pool, ppVertexBuffer, pSharedHandle);
    }
    // Length is in bytes, not indices. The third value is the index format, 101 for 16-bit and 102
    // for 32-bit, where the vertex buffer line has its FVF.
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override {
        if (recording)
            calls.push_back(std::string("CreateIndexBuffer(") + arg(Length) + "," + arg(Usage) + "," +
                            arg(Format) + "," + arg(Pool) + ")");
        return inner->CreateIndexBuffer(Length, Usage, Format, Pool, ppIndexBuffer, pSharedHandle);
    }
    // The multisample type and quality come between the format and the lockable flag, so an
    // expected string must include both even when they are 0.
    HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                               DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                               HANDLE* pSharedHandle) override {
        if (recording)
            calls.push_back(std::string("CreateRenderTarget(") + arg(Width) + "," + arg(Height) + "," +
                            arg(Format) + "," + arg(MultiSample) + "," + arg(MultisampleQuality) + "," +
                            arg(Lockable) + ")");
        return inner->CreateRenderTarget(Width, Height, Format, MultiSample, MultisampleQuality, Lockable,
                                         ppSurface, pSharedHandle);
    }
    // Has the same layout as the CreateRenderTarget line, but its last value is the discard flag
    // rather than lockable.
    HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                      D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Discard,
                                      IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override {
        if (recording)
            calls.push_back(std::string("CreateDepthStencilSurface(") + arg(Width) + "," + arg(Height) + "," +
                            arg(Format) + "," + arg(MultiSample) + "," + arg(MultisampleQuality) + "," +
                            arg(Discard) + ")");
        return inner->CreateDepthStencilSurface(Width, Height, Format, MultiSample, MultisampleQuality,
                                                Discard, ppSurface, pSharedHandle);
    }
    // No usage value here, so the pool follows the format directly, unlike in the CreateTexture
    // line.
    HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                        IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override {
        if (recording)
            calls.push_back(std::string("CreateOffscreenPlainSurface(") + arg(Width) + "," + arg(Height) +
                            "," + arg(Format) + "," + arg(Pool) + ")");
        return inner->CreateOffscreenPlainSurface(Width, Height, Format, Pool, ppSurface, pSharedHandle);
    }
    // Source first, then destination, both as addresses. Which texture was uploaded can thus be
    // checked, but the line says nothing about its contents.
    HRESULT UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                          IDirect3DBaseTexture9* pDestinationTexture) override {
        if (recording)
            calls.push_back(std::string("UpdateTexture(") + arg(static_cast<const void*>(pSourceTexture)) +
                            "," + arg(static_cast<const void*>(pDestinationTexture)) + ")");
        return inner->UpdateTexture(pSourceTexture, pDestinationTexture);
    }
    // Records the direction of the copy: the render target read from, then the surface that
    // receives it.
    HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override {
        if (recording)
            calls.push_back(std::string("GetRenderTargetData(") +
                            arg(static_cast<const void*>(pRenderTarget)) + "," +
                            arg(static_cast<const void*>(pDestSurface)) + ")");
        return inner->GetRenderTargetData(pRenderTarget, pDestSurface);
    }
    // Only what the caller asked for is logged. Effects within the device, such as Direct3D 9
    // resetting the viewport when target 0 changes, add no SetViewport line.
    HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override {
        if (recording)
            calls.push_back(std::string("SetRenderTarget(") + arg(RenderTargetIndex) + "," +
                            arg(static_cast<const void*>(pRenderTarget)) + ")");
        return inner->SetRenderTarget(RenderTargetIndex, pRenderTarget);
    }
    HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override {
        if (recording)
            calls.push_back(std::string("GetRenderTarget(") + arg(RenderTargetIndex) + ")");
        return inner->GetRenderTarget(RenderTargetIndex, ppRenderTarget);
    }
    // "SetDepthStencilSurface(null)" shows that depth and stencil were detached.
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override {
        if (recording)
            calls.push_back(std::string("SetDepthStencilSurface(") +
                            arg(static_cast<const void*>(pNewZStencil)) + ")");
        return inner->SetDepthStencilSurface(pNewZStencil);
    }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override {
        if (recording)
            calls.push_back(std::string("GetDepthStencilSurface(") + "" + ")");
        return inner->GetDepthStencilSurface(ppZStencilSurface);
    }
    // Together with the EndScene line this brackets the draw lines in calls, so a test can check
    // that drawing falls inside a scene.
    HRESULT BeginScene() override {
        if (recording)
            calls.push_back(std::string("BeginScene(") + "" + ")");
        return inner->BeginScene();
    }
    HRESULT EndScene() override {
        if (recording)
            calls.push_back(std::string("EndScene(") + "" + ")");
        return inner->EndScene();
    }
    // Flags and colour are decimal: clearing target and depth (1 + 2) to opaque black with depth 1
    // and stencil 0 records "Clear(0,3,4278190080,1,0)". Of the rectangles only the count is kept;
    // 0 means the whole viewport.
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                  DWORD Stencil) override {
        if (recording)
            calls.push_back(std::string("Clear(") + arg(Count) + "," + arg(Flags) + "," + arg(Color) + "," +
                            arg(Z) + "," + arg(Stencil) + ")");
        return inner->Clear(Count, pRects, Flags, Color, Z, Stencil);
    }
    // Identifies the matrix slot but not its values: the world matrix is "SetTransform(256)", view
    // is 2 and projection 3. The values can be read back with GetTransform.
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override {
        if (recording)
            calls.push_back(std::string("SetTransform(") + arg(State) + ")");
        return inner->SetTransform(State, pMatrix);
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override {
        if (recording)
            calls.push_back(std::string("GetTransform(") + arg(State) + ")");
        return inner->GetTransform(State, pMatrix);
    }
    // The rectangle and depth range are not logged. A test that needs them can call GetViewport on
    // inner, which adds no line.
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override {
        if (recording)
            calls.push_back(std::string("SetViewport(") + "" + ")");
        return inner->SetViewport(pViewport);
    }
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override {
        if (recording)
            calls.push_back(std::string("GetViewport(") + "" + ")");
        return inner->GetViewport(pViewport);
    }
    // Shows that a material was set, not which one; its colours are forwarded without being
    // recorded.
    HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override {
        if (recording)
            calls.push_back(std::string("SetMaterial(") + "" + ")");
        return inner->SetMaterial(pMaterial);
    }
    HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override {
        if (recording)
            calls.push_back(std::string("GetMaterial(") + "" + ")");
        return inner->GetMaterial(pMaterial);
    }
    // Just the light's index is kept, so two different lights set in the same slot give equal
    // lines.
    HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) override {
        if (recording)
            calls.push_back(std::string("SetLight(") + arg(Index) + ")");
        return inner->SetLight(Index, pLight);
    }
    HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) override {
        if (recording)
            calls.push_back(std::string("GetLight(") + arg(Index) + ")");
        return inner->GetLight(Index, pLight);
    }
    // Separate from SetLight, so a test can tell defining a light from switching it on:
    // "LightEnable(0,1)" against "LightEnable(0,0)".
    HRESULT LightEnable(DWORD Index, BOOL Enable) override {
        if (recording)
            calls.push_back(std::string("LightEnable(") + arg(Index) + "," + arg(Enable) + ")");
        return inner->LightEnable(Index, Enable);
    }
    HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override {
        if (recording)
            calls.push_back(std::string("GetLightEnable(") + arg(Index) + ")");
        return inner->GetLightEnable(Index, pEnable);
    }
    // Enabling alpha blending (state 27) gives "SetRenderState(27,1)". States that take a float
    // arrive as its bit pattern in a DWORD and are logged that way, so 1.0 appears as 1065353216.
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override {
        if (recording)
            calls.push_back(std::string("SetRenderState(") + arg(State) + "," + arg(Value) + ")");
        return inner->SetRenderState(State, Value);
    }
    // Reads are logged under their own name, so they do not disturb a count of "SetRenderState("
    // but do take a place in calls when a test compares the whole list.
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override {
        if (recording)
            calls.push_back(std::string("GetRenderState(") + arg(State) + ")");
        return inner->GetRenderState(State, pValue);
    }
    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override {
        if (recording)
            calls.push_back(std::string("GetTexture(") + arg(Stage) + ")");
        return inner->GetTexture(Stage, ppTexture);
    }
    // Unbinding a stage is recorded as "SetTexture(0,null)"; otherwise the address tells which
    // texture was bound.
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override {
        if (recording)
            calls.push_back(std::string("SetTexture(") + arg(Stage) + "," +
                            arg(static_cast<const void*>(pTexture)) + ")");
        return inner->SetTexture(Stage, pTexture);
    }
    HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override {
        if (recording)
            calls.push_back(std::string("GetTextureStageState(") + arg(Stage) + "," + arg(Type) + ")");
        return inner->GetTextureStageState(Stage, Type, pValue);
    }
    // Stage, state and value in that order: setting the colour operation (1) of stage 0 to
    // modulate (4) gives "SetTextureStageState(0,1,4)".
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override {
        if (recording)
            calls.push_back(std::string("SetTextureStageState(") + arg(Stage) + "," + arg(Type) + "," +
                            arg(Value) + ")");
        return inner->SetTextureStageState(Stage, Type, Value);
    }
    HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override {
        if (recording)
            calls.push_back(std::string("GetSamplerState(") + arg(Sampler) + "," + arg(Type) + ")");
        return inner->GetSamplerState(Sampler, Type, pValue);
    }
    // Laid out like the stage state line but with sampler state numbers: linear (2) magnification
    // (5) on sampler 0 is "SetSamplerState(0,5,2)".
    HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override {
        if (recording)
            calls.push_back(std::string("SetSamplerState(") + arg(Sampler) + "," + arg(Type) + "," +
                            arg(Value) + ")");
        return inner->SetSamplerState(Sampler, Type, Value);
    }
    // The rectangle is left out; whether scissoring is on at all is a render state and shows up as
    // a SetRenderState line.
    HRESULT SetScissorRect(const RECT* pRect) override {
        if (recording)
            calls.push_back(std::string("SetScissorRect(") + "" + ")");
        return inner->SetScissorRect(pRect);
    }
    HRESULT GetScissorRect(RECT* pRect) override {
        if (recording)
            calls.push_back(std::string("GetScissorRect(") + "" + ")");
        return inner->GetScissorRect(pRect);
    }
    // The last value counts primitives, not vertices: two triangles from a triangle list (4)
    // starting at vertex 0 give "DrawPrimitive(4,0,2)", though six vertices are read.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override {
        if (recording)
            calls.push_back(std::string("DrawPrimitive(") + arg(PrimitiveType) + "," + arg(StartVertex) +
                            "," + arg(PrimitiveCount) + ")");
        return inner->DrawPrimitive(PrimitiveType, StartVertex, PrimitiveCount);
    }
    // A quad of four vertices and six indices gives "DrawIndexedPrimitive(4,0,0,4,0,2)": list
    // type, base vertex, lowest index, vertex count, first index, triangle count. The base vertex
    // is signed and can print with a minus.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                 UINT NumVertices, UINT startIndex, UINT primCount) override {
        if (recording)
            calls.push_back(std::string("DrawIndexedPrimitive(") + arg(PrimitiveType) + "," +
                            arg(BaseVertexIndex) + "," + arg(MinVertexIndex) + "," + arg(NumVertices) + "," +
                            arg(startIndex) + "," + arg(primCount) + ")");
        return inner->DrawIndexedPrimitive(PrimitiveType, BaseVertexIndex, MinVertexIndex, NumVertices,
                                           startIndex, primCount);
    }
    // The vertex data is the caller's own memory, so neither its address nor its contents is
    // logged; the stride is the only sign of the vertex layout. The prefix "DrawPrimitive(" does
    // not count these calls, because "UP" comes before the bracket.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                            const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override {
        if (recording)
            calls.push_back(std::string("DrawPrimitiveUP(") + arg(PrimitiveType) + "," + arg(PrimitiveCount) +
                            "," + arg(VertexStreamZeroStride) + ")");
        return inner->DrawPrimitiveUP(PrimitiveType, PrimitiveCount, pVertexStreamZeroData,
                                      VertexStreamZeroStride);
    }
    // Logs the index format (101 or 102) because no index buffer is bound whose creation would
    // show it. Both data pointers are omitted.
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                   UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                   const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override {
        if (recording)
            calls.push_back(std::string("DrawIndexedPrimitiveUP(") + arg(PrimitiveType) + "," +
                            arg(MinVertexIndex) + "," + arg(NumVertices) + "," + arg(PrimitiveCount) + "," +
                            arg(IndexDataFormat) + "," + arg(VertexStreamZeroStride) + ")");
        return inner->DrawIndexedPrimitiveUP(PrimitiveType, MinVertexIndex, NumVertices, PrimitiveCount,
                                             pIndexData, IndexDataFormat, pVertexStreamZeroData,
                                             VertexStreamZeroStride);
    }
    // The flags are one decimal sum: position (2), diffuse colour (64) and one texture coordinate
    // set (256) give "SetFVF(322)".
    HRESULT SetFVF(DWORD FVF) override {
        if (recording)
            calls.push_back(std::string("SetFVF(") + arg(FVF) + ")");
        return inner->SetFVF(FVF);
    }
    HRESULT GetFVF(DWORD* pFVF) override {
        if (recording)
            calls.push_back(std::string("GetFVF(") + "" + ")");
        return inner->GetFVF(pFVF);
    }
    // Buffer address, byte offset and stride are all kept, so a test can tell a rebind at a new
    // offset from a change of buffer.
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                            UINT Stride) override {
        if (recording)
            calls.push_back(std::string("SetStreamSource(") + arg(StreamNumber) + "," +
                            arg(static_cast<const void*>(pStreamData)) + "," + arg(OffsetInBytes) + "," +
                            arg(Stride) + ")");
        return inner->SetStreamSource(StreamNumber, pStreamData, OffsetInBytes, Stride);
    }
    HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                            UINT* pStride) override {
        if (recording)
            calls.push_back(std::string("GetStreamSource(") + arg(StreamNumber) + ")");
        return inner->GetStreamSource(StreamNumber, ppStreamData, pOffsetInBytes, pStride);
    }
    // Carries the buffer alone; the first index used appears in the later DrawIndexedPrimitive
    // line.
    HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override {
        if (recording)
            calls.push_back(std::string("SetIndices(") + arg(static_cast<const void*>(pIndexData)) + ")");
        return inner->SetIndices(pIndexData);
    }
    HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) override {
        if (recording)
            calls.push_back(std::string("GetIndices(") + "" + ")");
        return inner->GetIndices(ppIndexData);
    }
    // The bytecode is not logged, so creating different shaders gives identical lines; count shows
    // how many were made.
    HRESULT CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) override {
        if (recording)
            calls.push_back(std::string("CreateVertexShader(") + "" + ")");
        return inner->CreateVertexShader(pFunction, ppShader);
    }
    // "SetVertexShader(null)" marks the return to fixed-function vertex processing.
    HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) override {
        if (recording)
            calls.push_back(std::string("SetVertexShader(") + arg(static_cast<const void*>(pShader)) + ")");
        return inner->SetVertexShader(pShader);
    }
    HRESULT GetVertexShader(IDirect3DVertexShader9** ppShader) override {
        if (recording)
            calls.push_back(std::string("GetVertexShader(") + "" + ")");
        return inner->GetVertexShader(ppShader);
    }
    // The count is in registers of four floats: a 4x4 matrix at register 0 records
    // "SetVertexShaderConstantF(0,4)" for sixteen floats. The values themselves are not kept, so
    // uploads of different data to the same range look alike.
    HRESULT SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData,
                                     UINT Vector4fCount) override {
        if (recording)
            calls.push_back(std::string("SetVertexShaderConstantF(") + arg(StartRegister) + "," +
                            arg(Vector4fCount) + ")");
        return inner->SetVertexShaderConstantF(StartRegister, pConstantData, Vector4fCount);
    }
    HRESULT GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override {
        if (recording)
            calls.push_back(std::string("GetVertexShaderConstantF(") + arg(StartRegister) + "," +
                            arg(Vector4fCount) + ")");
        return inner->GetVertexShaderConstantF(StartRegister, pConstantData, Vector4fCount);
    }
    // Counts registers of four ints, in the same unit as the float version.
    HRESULT SetVertexShaderConstantI(UINT StartRegister, const int* pConstantData,
                                     UINT Vector4iCount) override {
        if (recording)
            calls.push_back(std::string("SetVertexShaderConstantI(") + arg(StartRegister) + "," +
                            arg(Vector4iCount) + ")");
        return inner->SetVertexShaderConstantI(StartRegister, pConstantData, Vector4iCount);
    }
    HRESULT GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override {
        if (recording)
            calls.push_back(std::string("GetVertexShaderConstantI(") + arg(StartRegister) + "," +
                            arg(Vector4iCount) + ")");
        return inner->GetVertexShaderConstantI(StartRegister, pConstantData, Vector4iCount);
    }
    // Here the count is of single BOOLs, not groups of four.
    HRESULT SetVertexShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override {
        if (recording)
            calls.push_back(std::string("SetVertexShaderConstantB(") + arg(StartRegister) + "," +
                            arg(BoolCount) + ")");
        return inner->SetVertexShaderConstantB(StartRegister, pConstantData, BoolCount);
    }
    HRESULT GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override {
        if (recording)
            calls.push_back(std::string("GetVertexShaderConstantB(") + arg(StartRegister) + "," +
                            arg(BoolCount) + ")");
        return inner->GetVertexShaderConstantB(StartRegister, pConstantData, BoolCount);
    }
    HRESULT CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) override {
        if (recording)
            calls.push_back(std::string("CreatePixelShader(") + "" + ")");
        return inner->CreatePixelShader(pFunction, ppShader);
    }
    // Null selects the fixed-function texture stages and is logged as "null", which a test can
    // look for after an effect has been drawn.
    HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) override {
        if (recording)
            calls.push_back(std::string("SetPixelShader(") + arg(static_cast<const void*>(pShader)) + ")");
        return inner->SetPixelShader(pShader);
    }
    HRESULT GetPixelShader(IDirect3DPixelShader9** ppShader) override {
        if (recording)
            calls.push_back(std::string("GetPixelShader(") + "" + ")");
        return inner->GetPixelShader(ppShader);
    }
    // Pixel constants have their own register file and their own line name, so a prefix can
    // separate them from vertex uploads to the same register number.
    HRESULT SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData,
                                    UINT Vector4fCount) override {
        if (recording)
            calls.push_back(std::string("SetPixelShaderConstantF(") + arg(StartRegister) + "," +
                            arg(Vector4fCount) + ")");
        return inner->SetPixelShaderConstantF(StartRegister, pConstantData, Vector4fCount);
    }
    HRESULT GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override {
        if (recording)
            calls.push_back(std::string("GetPixelShaderConstantF(") + arg(StartRegister) + "," +
                            arg(Vector4fCount) + ")");
        return inner->GetPixelShaderConstantF(StartRegister, pConstantData, Vector4fCount);
    }
    HRESULT SetPixelShaderConstantI(UINT StartRegister, const int* pConstantData,
                                    UINT Vector4iCount) override {
        if (recording)
            calls.push_back(std::string("SetPixelShaderConstantI(") + arg(StartRegister) + "," +
                            arg(Vector4iCount) + ")");
        return inner->SetPixelShaderConstantI(StartRegister, pConstantData, Vector4iCount);
    }
    HRESULT GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override {
        if (recording)
            calls.push_back(std::string("GetPixelShaderConstantI(") + arg(StartRegister) + "," +
                            arg(Vector4iCount) + ")");
        return inner->GetPixelShaderConstantI(StartRegister, pConstantData, Vector4iCount);
    }
    // As for vertex shaders, one register holds one BOOL, so the count equals the number of array
    // elements read.
    HRESULT SetPixelShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override {
        if (recording)
            calls.push_back(std::string("SetPixelShaderConstantB(") + arg(StartRegister) + "," +
                            arg(BoolCount) + ")");
        return inner->SetPixelShaderConstantB(StartRegister, pConstantData, BoolCount);
    }
    HRESULT GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override {
        if (recording)
            calls.push_back(std::string("GetPixelShaderConstantB(") + arg(StartRegister) + "," +
                            arg(BoolCount) + ")");
        return inner->GetPixelShaderConstantB(StartRegister, pConstantData, BoolCount);
    }
    // Logs the query type by number, for example 8 for an event and 9 for occlusion. Issuing the
    // query and fetching its data happen on the returned object and are not recorded.
    HRESULT CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) override {
        if (recording)
            calls.push_back(std::string("CreateQuery(") + arg(Type) + ")");
        return inner->CreateQuery(Type, ppQuery);
    }
};
