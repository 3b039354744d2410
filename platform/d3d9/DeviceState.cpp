// The fixed-function state, textures, samplers, streams and indices, shaders
// and their constants, and queries: recorded and marked for the next draw.
#include "Device.h"

#include "zolt_platform/sdl_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zolt_d3d9 {

namespace {

// The drawing group each render state belongs to.
struct StateGroups {
    // Dirty bits indexed by render state number. SetRenderState ORs the entry into dirty_, so
    // changing D3DRS_ZFUNC marks DIRTY_DEPTH. An entry of 0 means the value is stored and can be
    // read back, but marks nothing.
    uint32_t rs[RS_COUNT];
    StateGroups() {
        for (uint32_t& g : rs)
            g = 0;
        // The helper assigns the bits and does not OR them, so a state listed in two groups would
        // keep the later one alone. A state that should mark two groups needs both bits in a
        // single call.
        auto set = [&](std::initializer_list<int> states, uint32_t bits) {
            for (int s : states)
                rs[s] = bits;
        };
        set({D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_ZFUNC, D3DRS_DEPTHBIAS, D3DRS_SLOPESCALEDEPTHBIAS},
            DIRTY_DEPTH);
        set({D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_BLENDOP,
             D3DRS_SEPARATEALPHABLENDENABLE, D3DRS_SRCBLENDALPHA, D3DRS_DESTBLENDALPHA, D3DRS_BLENDOPALPHA,
             D3DRS_BLENDFACTOR},
            DIRTY_BLEND);
        set({D3DRS_ALPHATESTENABLE, D3DRS_ALPHAFUNC, D3DRS_ALPHAREF}, DIRTY_ALPHATEST);
        set({D3DRS_CULLMODE, D3DRS_FILLMODE, D3DRS_SHADEMODE, D3DRS_DITHERENABLE, D3DRS_POINTSIZE},
            DIRTY_RASTER);
        set({D3DRS_STENCILENABLE, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_STENCILFUNC,
             D3DRS_STENCILREF, D3DRS_STENCILMASK, D3DRS_STENCILWRITEMASK, D3DRS_TWOSIDEDSTENCILMODE,
             D3DRS_CCW_STENCILFAIL, D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS, D3DRS_CCW_STENCILFUNC},
            DIRTY_STENCIL);
        set({D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2,
             D3DRS_COLORWRITEENABLE3},
            DIRTY_COLORWRITE);
        set({D3DRS_FOGENABLE, D3DRS_FOGCOLOR, D3DRS_FOGTABLEMODE, D3DRS_FOGSTART, D3DRS_FOGEND,
             D3DRS_FOGDENSITY, D3DRS_RANGEFOGENABLE, D3DRS_FOGVERTEXMODE},
            DIRTY_FOG);
        set({D3DRS_LIGHTING, D3DRS_AMBIENT, D3DRS_COLORVERTEX, D3DRS_LOCALVIEWER, D3DRS_NORMALIZENORMALS,
             D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
             D3DRS_EMISSIVEMATERIALSOURCE, D3DRS_SPECULARENABLE},
            DIRTY_LIGHTING);
        rs[D3DRS_TEXTUREFACTOR] = DIRTY_STAGES;
        rs[D3DRS_SCISSORTESTENABLE] = DIRTY_SCISSOR;
    }
};
// Filled once during static initialization and constant from then on.
const StateGroups STATE_GROUPS;

} // namespace

// --- fixed-function state -------------------------------------------------------------
HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) {
    // Each matrix is copied, so the caller's memory is not needed after the call. The switch works
    // on the plain number because the world matrices are not enumerators of the type.
    ZD3D_ENTRY("SetTransform");
    if (!m)
        return D3DERR_INVALIDCALL;
    switch (DWORD(state)) {
    case D3DTS_VIEW:
        view_ = *m;
        // Lights are given in world space, so moving the camera changes where they stand relative
        // to it. That is why the view matrix marks lighting as well as the transform.
        dirty_ |= DIRTY_TRANSFORM | DIRTY_LIGHTING;
        return D3D_OK;
    case D3DTS_PROJECTION:
        projection_ = *m;
        dirty_ |= DIRTY_TRANSFORM;
        return D3D_OK;
    // 256 is the number Direct3D gives to the first world matrix, D3DTS_WORLD.
    case 256:
        world_ = *m;
        dirty_ |= DIRTY_TRANSFORM;
        return D3D_OK;
    default:
        // The eight texture matrices are numbered consecutively, so subtracting the first gives
        // the array index: D3DTS_TEXTURE3 lands in textureMatrix_[3].
        if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
            textureMatrix_[state - D3DTS_TEXTURE0] = *m;
            return D3D_OK;
        }
        // Further world matrices (vertex blending) are kept by nothing here.
        if (DWORD(state) > 256 && DWORD(state) < 512)
            return D3D_OK;
        return D3DERR_INVALIDCALL;
    }
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) {
    ZD3D_ENTRY("GetTransform");
    // State getters in this file fail on a pure device, as Direct3D lets such a device decline
    // state queries. The setters are unaffected.
    if (!m || pure())
        return D3DERR_INVALIDCALL;
    switch (DWORD(state)) {
    case D3DTS_VIEW:
        *m = view_;
        return D3D_OK;
    case D3DTS_PROJECTION:
        *m = projection_;
        return D3D_OK;
    case 256:
        *m = world_;
        return D3D_OK;
    default:
        if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
            *m = textureMatrix_[state - D3DTS_TEXTURE0];
            return D3D_OK;
        }
        // World matrices 257 to 511 end here as well: SetTransform accepts them without storing
        // them, so there is nothing to hand back.
        return D3DERR_INVALIDCALL;
    }
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* vp) {
    ZD3D_ENTRY("SetViewport");
    if (!vp || !renderTargets_[0])
        return D3DERR_INVALIDCALL;
    const Surface* rt = renderTargets_[0];
    // The position is tested first so that the subtractions cannot wrap below zero. On a 640 wide
    // target, X 600 with Width 50 fails because 50 exceeds 40. Testing X + Width instead could
    // overflow for a huge X and let it through.
    if (vp->Width == 0 || vp->Height == 0 || vp->X > rt->width || vp->Y > rt->height ||
        vp->Width > rt->width - vp->X || vp->Height > rt->height - vp->Y)
        return D3DERR_INVALIDCALL;
    // Written as a negated conjunction so that NaN is refused too, since any comparison with NaN
    // is false. MinZ may be larger than MaxZ.
    if (!(vp->MinZ >= 0.f && vp->MinZ <= 1.f && vp->MaxZ >= 0.f && vp->MaxZ <= 1.f))
        return D3DERR_INVALIDCALL;
    viewport_ = *vp;
    // The viewport shares the transform bit; it has none of its own.
    dirty_ |= DIRTY_TRANSFORM;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* vp) {
    ZD3D_ENTRY("GetViewport");
    if (!vp || pure())
        return D3DERR_INVALIDCALL;
    *vp = viewport_;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* m) {
    ZD3D_ENTRY("SetMaterial");
    if (!m)
        return D3DERR_INVALIDCALL;
    material_ = *m;
    dirty_ |= DIRTY_LIGHTING;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* m) {
    ZD3D_ENTRY("GetMaterial");
    if (!m || pure())
        return D3DERR_INVALIDCALL;
    *m = material_;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
    ZD3D_ENTRY("SetLight");
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    // This limit also bounds how far extraLights_ can grow below.
    if (index >= 1024)
        return D3DERR_INVALIDCALL;
    // The first MAX_LIGHTS lights live in a fixed array and mark lighting for the next draw.
    // Higher ones are recorded so that GetLight can return them, and mark nothing. Neither branch
    // touches the enabled flag.
    if (index < MAX_LIGHTS) {
        lights_[index].light = *light;
        lights_[index].set = true;
        dirty_ |= DIRTY_LIGHTING;
    } else {
        // Grows just far enough for this index: light MAX_LIGHTS + 2 needs three entries. A vector
        // that is already long enough is left alone, so it does not shrink.
        if (extraLights_.size() <= index - MAX_LIGHTS)
            extraLights_.resize(index - MAX_LIGHTS + 1);
        extraLights_[index - MAX_LIGHTS].light = *light;
        extraLights_[index - MAX_LIGHTS].set = true;
    }
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
    ZD3D_ENTRY("GetLight");
    if (!light || pure())
        return D3DERR_INVALIDCALL;
    // The subtraction is reached for an index of at least MAX_LIGHTS, so it cannot wrap. An index
    // beyond the stored extras gives null and is then treated like a light that was not set.
    const Light* l = index < MAX_LIGHTS                         ? &lights_[index]
                     : index - MAX_LIGHTS < extraLights_.size() ? &extraLights_[index - MAX_LIGHTS]
                                                                : nullptr;
    if (!l || !l->set)
        return D3DERR_INVALIDCALL;
    *light = l->light;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
    ZD3D_ENTRY("LightEnable");
    if (index >= 1024)
        return D3DERR_INVALIDCALL;
    Light* l;
    if (index < MAX_LIGHTS) {
        l = &lights_[index];
        dirty_ |= DIRTY_LIGHTING;
    } else {
        // The resize must come before the address is taken, because growing the vector can move
        // its elements and leave l dangling.
        if (extraLights_.size() <= index - MAX_LIGHTS)
            extraLights_.resize(index - MAX_LIGHTS + 1);
        l = &extraLights_[index - MAX_LIGHTS];
    }
    if (!l->set) {
        // Enabling a light never set gives D3D's default light: white, from above.
        l->light = D3DLIGHT9{};
        l->light.Type = D3DLIGHT_DIRECTIONAL;
        l->light.Diffuse = {1.f, 1.f, 1.f, 0.f};
        l->light.Direction = {0.f, 0.f, 1.f};
        // From here on GetLight and GetLightEnable accept this index, although SetLight was not
        // called for it.
        l->set = true;
    }
    l->enabled = enable != FALSE;
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
    ZD3D_ENTRY("GetLightEnable");
    if (!enable || pure())
        return D3DERR_INVALIDCALL;
    // Same lookup as in GetLight. An enabled light is reported as 128, so callers have to test for
    // non-zero and not compare with TRUE.
    const Light* l = index < MAX_LIGHTS                         ? &lights_[index]
                     : index - MAX_LIGHTS < extraLights_.size() ? &extraLights_[index - MAX_LIGHTS]
                                                                : nullptr;
    if (!l || !l->set)
        return D3DERR_INVALIDCALL;
    *enable = l->enabled ? 128 : FALSE;
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    ZD3D_ENTRY("SetRenderState");
    if (DWORD(state) >= RS_COUNT)
        return D3DERR_INVALIDCALL;
    // Setting a value that is already current returns before anything is marked, which spares the
    // next draw from applying that group again.
    if (rs_[state] == value)
        return D3D_OK;
    rs_[state] = value;
    dirty_ |= STATE_GROUPS.rs[state];
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    ZD3D_ENTRY("GetRenderState");
    if (!value || DWORD(state) >= RS_COUNT || pure())
        return D3DERR_INVALIDCALL;
    *value = rs_[state];
    return D3D_OK;
}

namespace {
// Sampler numbers: 0..15, then the displacement-map and vertex samplers,
// which are accepted and never sampled.
int samplerSlot(DWORD s) {
    // The result is an array index, -2 for a sampler that is accepted but has no storage, or -1
    // for an invalid number: 3 gives 3, 257 gives -2 and 300 gives -1. Callers must rule out both
    // negative values before indexing.
    if (s < DWORD(MAX_SAMPLERS))
        return int(s);
    if (s >= 256 && s <= 260)
        return -2;
    return -1;
}
} // namespace

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** out) {
    ZD3D_ENTRY("GetTexture");
    if (!out || pure())
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    int slot = samplerSlot(stage);
    if (slot == -1)
        return D3DERR_INVALIDCALL;
    // A sampler without storage succeeds with a null texture, just like an empty slot. A bound
    // texture is returned with a reference that the caller must release.
    if (slot >= 0 && textures_[slot]) {
        textures_[slot]->AddRef();
        *out = textures_[slot];
    }
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    ZD3D_ENTRY("SetTexture");
    int slot = samplerSlot(stage);
    if (slot == -1)
        return D3DERR_INVALIDCALL;
    Texture* t = nullptr;
    if (texture) {
        ResourceCore* r = findResource(texture);
        if (!r || r->type != D3DRTYPE_TEXTURE)
            return D3DERR_INVALIDCALL;
        t = static_cast<Texture*>(static_cast<IDirect3DTexture9*>(texture));
        // Textures in these two pools cannot be bound for drawing. The way to use a system-memory
        // one is UpdateTexture, which copies it into a default-pool texture.
        if (t->pool == D3DPOOL_SYSTEMMEM || t->pool == D3DPOOL_SCRATCH)
            return D3DERR_INVALIDCALL;
    }
    // This exit comes after the validation, so a bad texture is refused even for a sampler that
    // has no storage.
    if (slot < 0)
        return D3D_OK;
    if (textures_[slot] == t)
        return D3D_OK;
    bindRef(textures_[slot], t);
    dirty_ |= DIRTY_TEXTURES;
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    ZD3D_ENTRY("GetTextureStageState");
    if (!value || stage >= DWORD(MAX_STAGES) || DWORD(type) >= DWORD(TSS_COUNT) || pure())
        return D3DERR_INVALIDCALL;
    *value = tss_[stage][type];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    ZD3D_ENTRY("SetTextureStageState");
    // Stage state types start at 1 in Direct3D, so 0 names no state and is refused.
    if (stage >= DWORD(MAX_STAGES) || DWORD(type) >= DWORD(TSS_COUNT) || type == 0)
        return D3DERR_INVALIDCALL;
    if (tss_[stage][type] == value)
        return D3D_OK;
    tss_[stage][type] = value;
    dirty_ |= DIRTY_STAGES;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    ZD3D_ENTRY("GetSamplerState");
    int slot = samplerSlot(sampler);
    // Any negative slot is refused here, while SetSamplerState accepts the samplers without
    // storage and drops the value. For those there is nothing to read back.
    if (!value || slot < 0 || DWORD(type) >= DWORD(SAMP_COUNT) || type == 0 || pure())
        return D3DERR_INVALIDCALL;
    *value = samp_[slot][type];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    ZD3D_ENTRY("SetSamplerState");
    int slot = samplerSlot(sampler);
    if (slot == -1 || DWORD(type) >= DWORD(SAMP_COUNT) || type == 0)
        return D3DERR_INVALIDCALL;
    // The slot test has to stand first: with -2 the comparison on its right would index outside
    // the table.
    if (slot < 0 || samp_[slot][type] == value)
        return D3D_OK;
    samp_[slot][type] = value;
    dirty_ |= DIRTY_SAMPLERS;
    return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* r) {
    ZD3D_ENTRY("SetScissorRect");
    // Edges may coincide, so an empty rectangle such as 10, 10, 10, 10 is valid; reversed or
    // negative ones are not. Binding render target 0 later replaces whatever is stored here.
    if (!r || r->left < 0 || r->top < 0 || r->left > r->right || r->top > r->bottom)
        return D3DERR_INVALIDCALL;
    scissor_ = *r;
    dirty_ |= DIRTY_SCISSOR;
    return D3D_OK;
}

HRESULT Device::GetScissorRect(RECT* r) {
    ZD3D_ENTRY("GetScissorRect");
    if (!r || pure())
        return D3DERR_INVALIDCALL;
    *r = scissor_;
    return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
    ZD3D_ENTRY("SetFVF");
    if (fvf == fvf_)
        return D3D_OK;
    // The code is decoded before anything is stored, so a refused one leaves the previous format
    // in place. An fvf of 0 passes and means no fixed format. fvf_ and fvfLayout_ must change
    // together, because the early return above trusts the layout to match the code.
    FvfLayout l = layoutOfFvf(fvf);
    if (fvf && !l.valid)
        return D3DERR_INVALIDCALL;
    fvf_ = fvf;
    fvfLayout_ = l;
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
    ZD3D_ENTRY("GetFVF");
    if (!fvf || pure())
        return D3DERR_INVALIDCALL;
    *fvf = fvf_;
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* vb, UINT offset, UINT stride) {
    ZD3D_ENTRY("SetStreamSource");
    // Stream 0 is the one that is kept. Streams 1 to 15 report success without recording anything,
    // and 16 and above are errors.
    if (stream != 0)
        return stream < 16 ? D3D_OK : D3DERR_INVALIDCALL;
    VertexBuffer* b = nullptr;
    if (vb) {
        ResourceCore* r = findResource(vb);
        if (!r || r->type != D3DRTYPE_VERTEXBUFFER)
            return D3DERR_INVALIDCALL;
        b = static_cast<VertexBuffer*>(vb);
        // An offset equal to the length is allowed, although no vertex data follows it.
        if (offset > b->length)
            return D3DERR_INVALIDCALL;
    }
    bindRef(stream0_, b);
    // Unbinding also clears offset and stride, so values passed along with a null buffer are not
    // kept.
    stream0Offset_ = b ? offset : 0;
    stream0Stride_ = b ? stride : 0;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** out, UINT* offset, UINT* stride) {
    ZD3D_ENTRY("GetStreamSource");
    if (!out || !offset || !stride || pure() || stream >= 16)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    *offset = *stride = 0;
    // Streams 1 to 15 succeed with a null buffer and zeros, which matches SetStreamSource
    // recording nothing for them.
    if (stream == 0 && stream0_) {
        stream0_->AddRef();
        *out = stream0_;
        *offset = stream0Offset_;
        *stride = stream0Stride_;
    }
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* ib) {
    ZD3D_ENTRY("SetIndices");
    IndexBuffer* b = nullptr;
    if (ib) {
        ResourceCore* r = findResource(ib);
        if (!r || r->type != D3DRTYPE_INDEXBUFFER)
            return D3DERR_INVALIDCALL;
        b = static_cast<IndexBuffer*>(ib);
    }
    // Null unbinds the index buffer.
    bindRef(indices_, b);
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** out) {
    ZD3D_ENTRY("GetIndices");
    if (!out || pure())
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (indices_) {
        indices_->AddRef();
        *out = indices_;
    }
    return D3D_OK;
}

// --- shaders ------------------------------------------------------------------------------
namespace {
// A token stream must open with a version token of the right kind and end
// with the end token; the search for the end is bounded.
bool readShaderTokens(const DWORD* fn, bool pixel, std::vector<DWORD>* out) {
    if (!fn)
        return false;
    // The high word of the first token tells the kind, 0xffff for pixel and 0xfffe for vertex
    // shaders; the low word holds major and minor version. 0xffff0200 is thus pixel shader 2.0,
    // and is refused when a vertex shader is wanted.
    DWORD version = fn[0];
    DWORD kind = version & 0xffff0000u;
    if (kind != (pixel ? 0xffff0000u : 0xfffe0000u))
        return false;
    DWORD major = D3DSHADER_VERSION_MAJOR(version), minor = D3DSHADER_VERSION_MINOR(version);
    // Accepts 1.0 to 1.4, 2.0, 2.1 and 3.0. The middle clause rejects a non-zero minor from major
    // 2 upwards, with 2.1 as its exception.
    if (major < 1 || major > 3 || (major >= 2 && minor != 0 && !(major == 2 && minor == 1)) || minor > 4)
        return false;
    // Direct3D passes no length with a shader, so the end token is what gives it. The search gives
    // up after 1048576 tokens.
    const size_t limit = 1u << 20;
    for (size_t i = 1; i < limit; ++i) {
        if (fn[i] == 0x0000ffffu) {
            // The copy includes the end token: if it is found at fn[5], six tokens are stored. The
            // shader object thus owns its code and the caller may free the array.
            out->assign(fn, fn + i + 1);
            return true;
        }
    }
    return false;
}
} // namespace

HRESULT Device::CreateVertexShader(const DWORD* fn, IDirect3DVertexShader9** out) {
    ZD3D_ENTRY("CreateVertexShader");
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    std::vector<DWORD> tokens;
    if (!readShaderTokens(fn, false, &tokens))
        return D3DERR_INVALIDCALL;
    *out = new VertexShader(this, std::move(tokens), false);
    return D3D_OK;
}

HRESULT Device::CreatePixelShader(const DWORD* fn, IDirect3DPixelShader9** out) {
    ZD3D_ENTRY("CreatePixelShader");
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    std::vector<DWORD> tokens;
    if (!readShaderTokens(fn, true, &tokens))
        return D3DERR_INVALIDCALL;
    *out = new PixelShader(this, std::move(tokens), true);
    return D3D_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
    ZD3D_ENTRY("SetVertexShader");
    // Membership in shaders_ is tested before the cast, so a pointer the device does not know is
    // refused. Null passes and unbinds the shader.
    if (shader && !shaders_.count(shader))
        return D3DERR_INVALIDCALL;
    VertexShader* s = static_cast<VertexShader*>(shader);
    bindRef(vertexShader_, s);
    return D3D_OK;
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** out) {
    ZD3D_ENTRY("GetVertexShader");
    if (!out || pure())
        return D3DERR_INVALIDCALL;
    *out = vertexShader_;
    if (vertexShader_)
        vertexShader_->AddRef();
    return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader) {
    ZD3D_ENTRY("SetPixelShader");
    if (shader && !shaders_.count(shader))
        return D3DERR_INVALIDCALL;
    PixelShader* s = static_cast<PixelShader*>(shader);
    bindRef(pixelShader_, s);
    return D3D_OK;
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** out) {
    ZD3D_ENTRY("GetPixelShader");
    if (!out || pure())
        return D3DERR_INVALIDCALL;
    *out = pixelShader_;
    if (pixelShader_)
        pixelShader_->AddRef();
    return D3D_OK;
}

namespace {
// The tables are flat arrays with width values per register, while start and count are in
// registers. Comparing count with what is left after start avoids the overflow that start + count
// could have. With 1024 floats and width 4 there are 256 registers: start 250 allows a count of 6,
// filling values 1000 to 1023, and 7 is refused without writing anything.
template <class T>
HRESULT setConstants(std::vector<T>& table, UINT width, UINT start, const T* data, UINT count) {
    if (!data || start > table.size() / width || count > table.size() / width - start)
        return D3DERR_INVALIDCALL;
    std::copy(data, data + size_t(count) * width, table.begin() + size_t(start) * width);
    return D3D_OK;
}
// The mirror of setConstants, with the same bounds. As a free function it cannot ask the device
// whether it is pure, so the caller passes that in.
template <class T>
HRESULT getConstants(const std::vector<T>& table, UINT width, UINT start, T* data, UINT count, bool pure) {
    if (pure || !data || start > table.size() / width || count > table.size() / width - start)
        return D3DERR_INVALIDCALL;
    std::copy(table.begin() + size_t(start) * width, table.begin() + size_t(start + count) * width, data);
    return D3D_OK;
}
} // namespace

HRESULT Device::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    ZD3D_ENTRY("SetVertexShaderConstantF");
    // Float and integer registers hold four values each, so data must supply count * 4 of them.
    return setConstants(vsConstF_, 4, start, data, count);
}
HRESULT Device::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
    return getConstants(vsConstF_, 4, start, data, count, pure());
}
HRESULT Device::SetVertexShaderConstantI(UINT start, const int* data, UINT count) {
    ZD3D_ENTRY("SetVertexShaderConstantI");
    return setConstants(vsConstI_, 4, start, data, count);
}
HRESULT Device::GetVertexShaderConstantI(UINT start, int* data, UINT count) {
    return getConstants(vsConstI_, 4, start, data, count, pure());
}
HRESULT Device::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) {
    ZD3D_ENTRY("SetVertexShaderConstantB");
    // Boolean registers are single values, hence width 1: here count is the number of BOOLs.
    return setConstants(vsConstB_, 1, start, data, count);
}
HRESULT Device::GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) {
    return getConstants(vsConstB_, 1, start, data, count, pure());
}
HRESULT Device::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    ZD3D_ENTRY("SetPixelShaderConstantF");
    return setConstants(psConstF_, 4, start, data, count);
}
HRESULT Device::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
    return getConstants(psConstF_, 4, start, data, count, pure());
}
HRESULT Device::SetPixelShaderConstantI(UINT start, const int* data, UINT count) {
    ZD3D_ENTRY("SetPixelShaderConstantI");
    return setConstants(psConstI_, 4, start, data, count);
}
HRESULT Device::GetPixelShaderConstantI(UINT start, int* data, UINT count) {
    return getConstants(psConstI_, 4, start, data, count, pure());
}
HRESULT Device::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) {
    ZD3D_ENTRY("SetPixelShaderConstantB");
    return setConstants(psConstB_, 1, start, data, count);
}
HRESULT Device::GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) {
    return getConstants(psConstB_, 1, start, data, count, pure());
}

HRESULT Device::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** out) {
    ZD3D_ENTRY("CreateQuery");
    // The type is checked before out, because a null out is a valid way to probe for support and
    // must still get D3DERR_NOTAVAILABLE for anything but event queries.
    if (type != D3DQUERYTYPE_EVENT)
        return D3DERR_NOTAVAILABLE;
    if (!out)
        return D3D_OK; // asks only whether the type is supported
    *out = new Query(this, type);
    return D3D_OK;
}

} // namespace zolt_d3d9
