// Sending the wanted render state to the device by differences.
#include <cstring>

#include "core/Log.h"
#include "graphics/Dx9Driver.h"
#include "graphics/Dx9Internal.h"
#include "graphics/GfxTexture.h"

namespace {

// Render states travel as DWORDs, so a float such as the fog start has to be passed as its bit
// pattern: 1.0f goes out as 0x3F800000, where a plain cast would give 1. The memcpy does this
// without breaking the aliasing rules.
DWORD floatBits(float v) {
    DWORD bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}

DWORD address(bool tile) {
    return tile ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
}

} // namespace

// Compares the wanted state with appliedState, the record of what the device was last given, and
// sends only the differences. Each value sent is also written to the record, since a value sent
// but not recorded would go out again at every call. When appliedValid is false the record can't
// be relied on, so the comparisons are overridden and the values go out whole.
void Dx9Driver::applyState() {
    const bool forced = !appliedValid;
    if (!dirty && !forced)
        return;
    GfxDriverState& applied = appliedState;
    IDirect3DDevice9* d = device;
    auto changed = [forced](const auto& wanted, const auto& current) { return forced || wanted != current; };

    if (changed(colorWrite, applied.colorWrite)) {
        d->SetRenderState(D3DRS_COLORWRITEENABLE, colorWrite ? 0xF : 0);
        applied.colorWrite = colorWrite;
    }

    // bindShader binds a named shader at once but for an empty name only clears the stored name,
    // so the unbinding happens here. Storing "FF" makes the name non-empty, which keeps the next
    // send from unbinding again.
    if (vertexShaderName.empty()) {
        d->SetVertexShader(nullptr);
        vertexShaderName = "FF";
    }
    if (pixelShaderName.empty()) {
        d->SetPixelShader(nullptr);
        pixelShaderName = "FF";
    }

    for (int s = 0; s < SAMPLER_STAGES; ++s) {
        const SamplerStage& want = samplerStages[s];
        SamplerStage& have = applied.samplerStages[s];
        if (changed(want.texture, have.texture)) {
            d->SetTexture(s, want.texture ? want.texture->baseTexture() : nullptr);
            have.texture = want.texture;
            ++textureChangeCount;
        }
        // Without a texture the stage's sampler settings don't matter, so they are neither sent
        // nor recorded. Because the record keeps the old values, a filter changed meanwhile still
        // differs and goes out once a texture is set.
        if (!forced && !want.texture)
            continue;
        if (changed(want.filter, have.filter)) {
            if (want.filter == FILTER_POINT) {
                d->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
                d->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_POINT);
                d->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
            } else if (want.filter == FILTER_LINEAR) {
                d->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
                d->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
                // mipFilter takes no part in the comparison above, so a new value reaches a stage
                // only when its filter changes or the whole state is sent.
                d->SetSamplerState(s, D3DSAMP_MIPFILTER, mipFilter);
            }
            have.filter = want.filter;
        }
        if (changed(want.tileU, have.tileU)) {
            d->SetSamplerState(s, D3DSAMP_ADDRESSU, address(want.tileU));
            have.tileU = want.tileU;
        }
        if (changed(want.tileV, have.tileV)) {
            d->SetSamplerState(s, D3DSAMP_ADDRESSV, address(want.tileV));
            have.tileV = want.tileV;
        }
        if (changed(want.tileW, have.tileW)) {
            d->SetSamplerState(s, D3DSAMP_ADDRESSW, address(want.tileW));
            have.tileW = want.tileW;
        }
    }

    for (int i = 0; i < RENDER_TARGETS; ++i) {
        if (changed(renderTargets[i], applied.renderTargets[i])) {
            applyRenderTarget(renderTargets[i], i);
            applied.renderTargets[i] = renderTargets[i];
        }
    }

    // The value to send is separate from the pair compared, because the member may be a bool or
    // float while the device takes a DWORD.
    auto sendState = [&](D3DRENDERSTATETYPE state, const auto& wanted, auto& current, DWORD value) {
        if (changed(wanted, current)) {
            d->SetRenderState(state, value);
            current = wanted;
        }
    };
    // The ints go out unconverted, so these members must hold Direct3D's own numbers.
    auto sendInt = [&](D3DRENDERSTATETYPE state, const int& wanted, int& current) {
        sendState(state, wanted, current, static_cast<DWORD>(wanted));
    };
    auto sendBool = [&](D3DRENDERSTATETYPE state, const bool& wanted, bool& current) {
        sendState(state, wanted, current, wanted ? TRUE : FALSE);
    };

    sendBool(D3DRS_ALPHABLENDENABLE, blending, applied.blending);
    // The factors have no effect while blending is off. A change made then stays unrecorded and is
    // sent when blending is turned on; alpha test and stencil below work the same way.
    if (forced || blending) {
        sendInt(D3DRS_SRCBLEND, blendSource, applied.blendSource);
        sendInt(D3DRS_DESTBLEND, blendDestination, applied.blendDestination);
    }

    sendBool(D3DRS_ALPHATESTENABLE, alphaTest, applied.alphaTest);
    if (forced || alphaTest) {
        sendInt(D3DRS_ALPHAFUNC, alphaFunction, applied.alphaFunction);
        sendInt(D3DRS_ALPHAREF, alphaRef, applied.alphaRef);
    }

    // With both fog modes at NONE and fog enabled, the fog factor comes from the vertex shader;
    // the fixed-function case uses linear table fog between the start and end sent below.
    if (changed(fogMode, applied.fogMode)) {
        if (fogMode == FOG_OFF || fogMode == FOG_VERTEX_SHADER || fogMode == FOG_FIXED_FUNCTION) {
            d->SetRenderState(D3DRS_FOGENABLE, fogMode == FOG_OFF ? FALSE : TRUE);
            d->SetRenderState(D3DRS_FOGTABLEMODE,
                              fogMode == FOG_FIXED_FUNCTION ? D3DFOG_LINEAR : D3DFOG_NONE);
            d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
        }
        applied.fogMode = fogMode;
    }
    sendState(D3DRS_FOGCOLOR, fogColor, applied.fogColor, fogColor);
    sendState(D3DRS_FOGSTART, fogBegin, applied.fogBegin, floatBits(fogBegin));
    sendState(D3DRS_FOGEND, fogEnd, applied.fogEnd, floatBits(fogEnd));

    sendBool(D3DRS_STENCILENABLE, stencilTest, applied.stencilTest);
    if (forced || stencilTest) {
        sendBool(D3DRS_TWOSIDEDSTENCILMODE, twoSidedStencil, applied.twoSidedStencil);
        sendInt(D3DRS_STENCILREF, stencilRef, applied.stencilRef);
        sendInt(D3DRS_STENCILFUNC, stencilFunc, applied.stencilFunc);
        sendInt(D3DRS_STENCILPASS, stencilPassOp, applied.stencilPassOp);
        sendInt(D3DRS_STENCILFAIL, stencilFailOp, applied.stencilFailOp);
        sendInt(D3DRS_STENCILZFAIL, stencilZFailOp, applied.stencilZFailOp);
        // The CCW states count only in two-sided mode; otherwise the states above serve both
        // faces.
        if (forced || twoSidedStencil) {
            sendInt(D3DRS_CCW_STENCILFUNC, backStencilFunc, applied.backStencilFunc);
            sendInt(D3DRS_CCW_STENCILPASS, backStencilPassOp, applied.backStencilPassOp);
            sendInt(D3DRS_CCW_STENCILFAIL, backStencilFailOp, applied.backStencilFailOp);
            sendInt(D3DRS_CCW_STENCILZFAIL, backStencilZFailOp, applied.backStencilZFailOp);
        }
    }

    if (changed(zBuffer, applied.zBuffer)) {
        applyDepthStencil(zBuffer);
        applied.zBuffer = zBuffer;
    }

    if (changed(zBufferType, applied.zBufferType)) {
        if (zBufferType == ZBUFFER_ON) {
            d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
            d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        } else if (zBufferType == ZBUFFER_OFF) {
            // The write flag can stay as it was, since nothing is written with depth testing
            // disabled and both other modes set it again.
            d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        } else if (zBufferType == ZBUFFER_NO_WRITE) {
            d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
            d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        }
        applied.zBufferType = zBufferType;
    }
    sendInt(D3DRS_ZFUNC, zFunction, applied.zFunction);
    sendInt(D3DRS_CULLMODE, cullMode, applied.cullMode);

    // The world matrix has no applied copy to compare with, so it goes out on every call that gets
    // past the early return.
    sendTransform(d, D3DTS_WORLD, worldMatrix);
    appliedValid = true;
}

// Binds by the kind of device object the target holds: level 0 of a texture, or a surface
// directly. It leaves appliedState alone, so each caller has to update the record itself.
void Dx9Driver::applyRenderTarget(GfxTexture* target, int index) {
    IDirect3DResource9* resource = target ? target->resource() : nullptr;
    if (!resource) {
        // No target, or one whose device object is gone: the default target
        // at 0 (binding nothing there is invalid), nothing at 1 to 3.
        device->SetRenderTarget(index, index == 0 ? defaultRenderTarget : nullptr);
        return;
    }
    D3DRESOURCETYPE type = resource->GetType();
    if (type == D3DRTYPE_TEXTURE && target->texture) {
        IDirect3DSurface9* surface = nullptr;
        if (SUCCEEDED(target->texture->GetSurfaceLevel(0, &surface)) && surface) {
            device->SetRenderTarget(index, surface);
            // GetSurfaceLevel added a reference and the device holds its own while the surface is
            // bound, so this one must be given back or the surface would leak.
            surface->Release();
        }
    } else if (type == D3DRTYPE_SURFACE && target->surface) {
        device->SetRenderTarget(index, target->surface);
    } else {
        logLine("ERROR: Failed to cast base texture '%i' to a texture", pointerAsInt(target));
    }
}

// A null wrapper and one without a device surface, as createZBuffer makes while objects are
// released, both fall back to the default depth buffer.
void Dx9Driver::applyDepthStencil(GfxTexture* surface) {
    IDirect3DSurface9* deviceSurface = surface ? surface->surface : nullptr;
    device->SetDepthStencilSurface(deviceSurface ? deviceSurface : defaultDepthStencil);
}
