// Drawing: the GL context's setup, the wanted state applied by groups (the
// groups themselves are in DeviceGlState.cpp), vertex arrays and the draw
// calls. Clear, Present and reading pixels back are in DevicePresent.cpp.
//
// Conventions bridged here:
// - Render targets are stored top row first, so D3D's pixel (x, y) is GL's
//   window (x, y) in every framebuffer object; Present flips once.
// - D3D samples pixel centres at integer coordinates, GL at half-integers:
//   every position is moved by half a pixel.
// - D3D's clip-space depth is 0..1, GL's -1..1; D3D matrices are row-vector,
//   which is GL's column-major layout read as is.
#include "Device.h"
#include "GlCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zolt_d3d9 {

namespace {

// Unknown types fall back to triangles, but the draw methods reject them before getting here.
GLenum glPrimitive(D3DPRIMITIVETYPE t) {
    switch (t) {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST:
        return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    default:
        return GL_TRIANGLES;
    }
}

} // namespace

// Adds up offsets in the fixed order FVF vertices are laid out. XYZRHW with diffuse and one
// 2-float texture set gives diffuse at 16, texture at 20 and a stride of 28. The valid flag is set
// last, so an early return leaves it at its default for drawChecks to test.
FvfLayout layoutOfFvf(DWORD fvf) {
    FvfLayout l;
    if (fvf & ~(D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                D3DFVF_TEXCOUNT_MASK | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR | 0xffff0000u))
        return l;
    UINT off = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        off = 12;
        break;
    case D3DFVF_XYZRHW:
        off = 16;
        l.rhw = true;
        l.positionSize = 4;
        break;
    case D3DFVF_XYZW:
        off = 16;
        l.positionSize = 4;
        break;
    // Blend weights follow the three position floats, 4 bytes each. They are stepped over to keep
    // later offsets right, and their own offset is not recorded.
    case D3DFVF_XYZB1:
        off = 16;
        break;
    case D3DFVF_XYZB2:
        off = 20;
        break;
    case D3DFVF_XYZB3:
        off = 24;
        break;
    case D3DFVF_XYZB4:
        off = 28;
        break;
    case D3DFVF_XYZB5:
        off = 32;
        break;
    default:
        return l; // no position: nothing the fixed function can draw
    }
    if (fvf & D3DFVF_NORMAL) {
        // Pretransformed vertices are not lit, so a normal beside rhw makes the format invalid.
        if (l.rhw)
            return l;
        l.normal = int(off);
        off += 12;
    }
    if (fvf & D3DFVF_PSIZE)
        off += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = int(off);
        off += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specular = int(off);
        off += 4;
    }
    l.texCount = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // The count field can hold up to 15; this test must precede the loop that fills the per-set
    // arrays.
    if (l.texCount > 8)
        return l;
    for (int i = 0; i < l.texCount; ++i) {
        // Each set has a two-bit size code from bit 16 up, and the codes are not in size order: 0
        // means two floats, 1 three, 2 four and 3 one.
        static const int sizes[4] = {2, 3, 4, 1};
        l.texSize[i] = sizes[(fvf >> (16 + 2 * i)) & 3];
        l.texOffset[i] = int(off);
        off += UINT(l.texSize[i]) * 4;
    }
    l.stride = off;
    l.valid = true;
    return l;
}

// Two triangles need 6 vertices as a list and 4 as a strip. A count of 0 still yields 1 or 2 for
// strips and fans, so callers test the count itself before drawing. Their limit of 0xfffff
// primitives keeps the multiplications from overflowing.
UINT vertexCountOf(D3DPRIMITIVETYPE type, UINT n) {
    switch (type) {
    case D3DPT_POINTLIST:
        return n;
    case D3DPT_LINELIST:
        return n * 2;
    case D3DPT_LINESTRIP:
        return n + 1;
    case D3DPT_TRIANGLELIST:
        return n * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return n + 2;
    default:
        return 0;
    }
}

// --- setup -------------------------------------------------------------------------------
bool Device::initGl() {
    makeCurrent();
    // The cache must exist before bindUploadTexture runs below, since that method reads and
    // updates it.
    cache_ = new GlCache;
    gl.glGenFramebuffers(1, &fbo_);
    gl.glGenFramebuffers(1, &readFbo_);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenTextures(1, &whiteTexture_);
    bindUploadTexture(whiteTexture_);
    const uint32_t white = 0xffffffffu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    // With one level declared as the last, the texture stays complete even under a mipmapping
    // filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // D3D takes a flat-shaded primitive's colour from its first vertex; GL's default is the last.
    gl.glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glFrontFace(GL_CCW);
    // GL pads rows to 4 bytes by default. Surface reads and writes describe their rows by length
    // alone, so narrow formats would be skewed without an alignment of 1.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Keeps specular apart until after texturing, as D3D does; otherwise textures would darken the
    // highlights.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glDisable(GL_DITHER);
    glMatrixMode(GL_MODELVIEW);
    return glGetError() == GL_NO_ERROR;
}

void Device::releaseGl() {
    // cache_ doubles as the sign that initGl has run. A second release returns here, and the
    // forget methods for textures, renderbuffers and buffers do nothing once it is null. The
    // context must already be current, as this method does not make it so.
    if (!cache_)
        return;
    for (auto& s : samplers_)
        gl.glDeleteSamplers(1, &s.second);
    samplers_.clear();
    glDeleteTextures(1, &whiteTexture_);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &fbo_);
    gl.glDeleteFramebuffers(1, &readFbo_);
    delete cache_;
    cache_ = nullptr;
}

void Device::bindUploadTexture(GLuint name) {
    // The active unit stays on UPLOAD_UNIT afterwards. Code that binds for another unit has to
    // compare activeUnit first, or it would bind to the wrong one.
    if (cache_->activeUnit != UPLOAD_UNIT) {
        gl.glActiveTexture(GL_TEXTURE0 + UPLOAD_UNIT);
        cache_->activeUnit = UPLOAD_UNIT;
    }
    glBindTexture(GL_TEXTURE_2D, name);
    cache_->boundTexture[UPLOAD_UNIT] = name;
}

void Device::bindArrayBuffer(GLuint name) {
    // Name 0 means client memory, and it is cached like a real buffer. The cache holds only as
    // long as array buffer binds go through here.
    if (cache_->arrayBuffer == name)
        return;
    gl.glBindBuffer(GL_ARRAY_BUFFER, name);
    cache_->arrayBuffer = name;
}

void Device::bindElementBuffer(GLuint name) {
    if (cache_->elementBuffer == name)
        return;
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    cache_->elementBuffer = name;
}

// GL may hand a deleted name out again. If the cache kept the old one, a new texture with the same
// number would look already bound or attached and the GL call would be skipped.
void Device::forgetGlTexture(GLuint name) {
    if (!cache_)
        return;
    for (GLuint& t : cache_->boundTexture)
        if (t == name)
            t = 0;
    for (int i = 0; i < MAX_RENDER_TARGETS; ++i) {
        if (cache_->colorAttachment[i] == name) {
            // Deleting a texture detaches it only from the currently bound framebuffer, so fbo_ is
            // bound and the attachment is cleared by hand. The dirty bit has the attachments
            // worked out again before the next draw or clear.
            gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
            cache_->colorAttachment[i] = 0;
            dirty_ |= DIRTY_FRAMEBUFFER;
        }
    }
    dirty_ |= DIRTY_TEXTURES;
}

void Device::forgetGlRenderbuffer(GLuint name) {
    if (!cache_ || cache_->depthAttachment != name)
        return;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // This attachment point covers depth and stencil together, so one call drops both.
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    cache_->depthAttachment = 0;
    dirty_ |= DIRTY_FRAMEBUFFER;
}

void Device::forgetGlBuffer(GLuint name) {
    if (!cache_)
        return;
    if (cache_->arrayBuffer == name)
        cache_->arrayBuffer = 0;
    if (cache_->elementBuffer == name)
        cache_->elementBuffer = 0;
    // Array pointers may point into the buffer: specify them afresh.
    cache_->arrays = ~0u;
}

void Device::setVertexKind(const FvfLayout& l) {
    // Packs what the layout contains into bits and dirties the groups that depend on those that
    // changed. Going from rhw with diffuse (3) to diffuse with normal (6) changes bits 1 and 4,
    // and bit 1 marks transform, lighting and fog. A change of normal alone marks nothing, as
    // bindVertexArrays handles it. This has to run before applyState for the marks to count in the
    // same draw.
    unsigned kind = (l.rhw ? 1u : 0u) | (l.diffuse >= 0 ? 2u : 0u) | (l.normal >= 0 ? 4u : 0u) |
                    (l.specular >= 0 ? 8u : 0u);
    if (kind == cache_->vertexKind)
        return;
    unsigned changed = kind ^ cache_->vertexKind;
    cache_->vertexKind = kind;
    if (changed & 1)
        dirty_ |= DIRTY_TRANSFORM | DIRTY_LIGHTING | DIRTY_FOG;
    if (changed & 2)
        dirty_ |= DIRTY_LIGHTING;
    if (changed & 8)
        dirty_ |= DIRTY_FOG | DIRTY_LIGHTING;
}

void Device::applyState() {
    if (dirty_) {
        if (dirty_ & DIRTY_FRAMEBUFFER)
            applyFramebuffer();
        if (dirty_ & DIRTY_TRANSFORM)
            applyTransforms();
        if (dirty_ & DIRTY_LIGHTING)
            applyLighting();
        // Stages and samplers also rerun when a texture changes, since a new binding can affect
        // both.
        if (dirty_ & (DIRTY_STAGES | DIRTY_TEXTURES))
            applyStages();
        if (dirty_ & (DIRTY_SAMPLERS | DIRTY_STAGES | DIRTY_TEXTURES))
            applySamplers();
        if (dirty_ & DIRTY_FOG)
            applyFog();
        if (dirty_ & (DIRTY_DEPTH | DIRTY_BLEND | DIRTY_ALPHATEST | DIRTY_RASTER | DIRTY_STENCIL |
                      DIRTY_COLORWRITE | DIRTY_SCISSOR))
            applyRaster();
        // Clears the whole mask at once, so a bit raised by one of the apply methods above does
        // not survive to the next draw.
        dirty_ = 0;
    }
    // Runs even when no state is dirty, because a texture's contents can change while its binding
    // stays the same. It follows the stage update so that it sees the current activeStages.
    for (int u = 0; u < cache_->activeStages; ++u)
        if (textures_[u] && textures_[u]->anyDirty)
            textures_[u]->uploadDirty();
}

void Device::disableUnusedArrays(unsigned wanted) {
    GlCache& c = *cache_;
    // The XOR leaves just the arrays to switch: enabled 3 and wanted 5 give 6, so one goes off and
    // one comes on.
    unsigned change = c.arrays ^ wanted;
    // All ones is the mark forgetGlBuffer leaves for an unknown state. Each array is then set
    // explicitly, whatever the XOR says.
    if (c.arrays == ~0u)
        change = ~0u;
    if (!change)
        return;
    auto toggle = [&](unsigned bit, GLenum array) {
        if (!(change & bit))
            return;
        if (wanted & bit)
            glEnableClientState(array);
        else
            glDisableClientState(array);
    };
    toggle(ARRAY_VERTEX, GL_VERTEX_ARRAY);
    toggle(ARRAY_COLOR, GL_COLOR_ARRAY);
    toggle(ARRAY_NORMAL, GL_NORMAL_ARRAY);
    toggle(ARRAY_SECONDARY, GL_SECONDARY_COLOR_ARRAY);
    toggle(ARRAY_FOG, GL_FOG_COORD_ARRAY);
    for (int u = 0; u < MAX_STAGES; ++u) {
        unsigned bit = ARRAY_TEX0 << u;
        if (!(change & bit))
            continue;
        // Texture coordinate arrays are enabled per client unit, a selector separate from the
        // active texture unit and cached separately.
        if (c.clientUnit != u) {
            gl.glClientActiveTexture(GL_TEXTURE0 + u);
            c.clientUnit = u;
        }
        if (wanted & bit)
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        else
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    c.arrays = wanted;
}

// `cpu` is where the vertices can be read on this side; `glBase` is the same
// place for OpenGL: the client address, or the offset into `buffer`.
void Device::bindVertexArrays(const FvfLayout& l, const uint8_t* cpu, uintptr_t glBase, GLuint buffer,
                              UINT strideIn, UINT firstVertex, UINT vertexCount) {
    // Reads lighting, specularSum, fog and activeStages from the cache, so applyState must have
    // run for this draw. GL stores the bound array buffer with each pointer when it is set, so the
    // buffer is bound first and can be changed later for the scratch arrays.
    GlCache& c = *cache_;
    const GLsizei stride = GLsizei(strideIn);
    const UINT end = firstVertex + vertexCount;
    auto at = [glBase](int offset) { return reinterpret_cast<const void*>(glBase + uintptr_t(offset)); };
    unsigned wanted = ARRAY_VERTEX;
    bindArrayBuffer(buffer);

    // When every rhw in the range is exactly 1, x, y and z can be used straight from the vertices
    // as three floats. A single other value, NaN included, sends the whole range through the
    // conversion below.
    bool convert = false;
    if (l.rhw) {
        for (UINT v = firstVertex; v < end && !convert; ++v) {
            float rhw;
            std::memcpy(&rhw, cpu + size_t(v) * stride + 12, 4);
            convert = rhw != 1.f;
        }
    }
    if (!convert)
        glVertexPointer(l.rhw ? 3 : l.positionSize, GL_FLOAT, stride, at(0));

    if (l.diffuse >= 0) {
        wanted |= ARRAY_COLOR;
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(l.diffuse));
    } else {
        // No colour in the vertex: D3D takes opaque white.
        glColor4f(1.f, 1.f, 1.f, 1.f);
    }
    if (c.lighting) {
        if (l.normal >= 0) {
            wanted |= ARRAY_NORMAL;
            glNormalPointer(GL_FLOAT, stride, at(l.normal));
        } else {
            // A zero normal makes the light's dot products zero, so a vertex without a normal gets
            // no diffuse light instead of using whatever normal was set last.
            glNormal3f(0.f, 0.f, 0.f);
        }
    }
    if (c.specularSum) {
        wanted |= ARRAY_SECONDARY;
        // Takes the specular offset as present, so specularSum may be on only for layouts that
        // have one. setVertexKind marks lighting and fog when that offset appears or goes away.
        gl.glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(l.specular));
    }
    for (int u = 0; u < c.activeStages; ++u) {
        // The high half of this state selects coordinate generation; the low half is the set
        // number. Two stages may name the same set, and a stage whose set is missing gets no
        // array.
        int set = int(tss_[u][D3DTSS_TEXCOORDINDEX] & 0xffff);
        if (set >= l.texCount)
            continue;
        wanted |= ARRAY_TEX0 << u;
        if (c.clientUnit != u) {
            gl.glClientActiveTexture(GL_TEXTURE0 + u);
            c.clientUnit = u;
        }
        glTexCoordPointer(l.texSize[set], GL_FLOAT, stride, at(l.texOffset[set]));
    }

    // Attributes worked out here live in client memory.
    if (convert || c.fog == FogSource::SpecularAlpha || c.fog == FogSource::W) {
        // Pointers set from here on are client addresses; those set above keep the buffer they
        // were given.
        bindArrayBuffer(0);
        if (convert) {
            // Sized to the range's end and indexed by absolute vertex number, so the draw's own
            // numbering fits unchanged. First vertex 100 with 4 vertices gives 104 slots, of which
            // 100..103 are filled.
            scratchPositions_.resize(size_t(end) * 4);
            for (UINT v = firstVertex; v < end; ++v) {
                float p[4];
                std::memcpy(p, cpu + size_t(v) * stride, 16);
                // Multiplying by w cancels GL's later division while keeping interpolation
                // perspective-correct. With x = 100 and rhw = 0.5, w is 2 and x becomes 200, which
                // divides back to 100. A zero, negative, infinite or NaN rhw counts as w = 1.
                float w = (p[3] > 0.f && std::isfinite(p[3])) ? 1.f / p[3] : 1.f;
                float* o = &scratchPositions_[size_t(v) * 4];
                o[0] = p[0] * w;
                o[1] = p[1] * w;
                o[2] = p[2] * w;
                o[3] = w;
            }
            glVertexPointer(4, GL_FLOAT, 0, scratchPositions_.data());
        }
        if (c.fog == FogSource::SpecularAlpha || c.fog == FogSource::W) {
            wanted |= ARRAY_FOG;
            scratchFog_.resize(end);
            for (UINT v = firstVertex; v < end; ++v) {
                const uint8_t* vert = cpu + size_t(v) * stride;
                if (c.fog == FogSource::SpecularAlpha) {
                    // The alpha byte is the fourth in memory. D3D's 255 means no fog and 0 full
                    // fog, while a fog coordinate grows with fog, so the value is inverted: 255
                    // gives 0 and 0 gives 1.
                    scratchFog_[v] = 1.f - float(vert[l.specular + 3]) / 255.f;
                } else {
                    float rhw;
                    std::memcpy(&rhw, vert + 12, 4);
                    // Recovers w from the float after x, y and z, so this source needs an rhw
                    // layout. Unusable values become 1, as in the position conversion.
                    scratchFog_[v] = (rhw > 0.f && std::isfinite(rhw)) ? 1.f / rhw : 1.f;
                }
            }
            gl.glFogCoordPointer(GL_FLOAT, 0, scratchFog_.data());
        }
    }
    // Comes last because the wanted mask keeps growing through the steps above, fog included.
    disableUnusedArrays(wanted);
}

// --- draws --------------------------------------------------------------------------------
bool Device::drawChecks(HRESULT* result) {
    *result = D3D_OK;
    if (!inScene_ || !fvfLayout_.valid) {
        *result = D3DERR_INVALIDCALL;
        return false;
    }
    // False with D3D_OK means the device is lost: callers carry on validating, then return success
    // without drawing. A failure code means the call itself is invalid.
    return !isLost();
}

HRESULT Device::drawUp(D3DPRIMITIVETYPE type, UINT count, const void* indices, D3DFORMAT indexFormat,
                       UINT minIndex, UINT numVertices, const void* vertices, UINT stride) {
    makeCurrent();
    setVertexKind(fvfLayout_);
    applyState();
    const UINT n = vertexCountOf(type, count);
    const uint8_t* cpu = static_cast<const uint8_t*>(vertices);
    if (!indices) {
        // With no buffer bound, the GL base is the client address itself, so both views of the
        // vertices are the same pointer.
        bindVertexArrays(fvfLayout_, cpu, uintptr_t(cpu), 0, stride, 0, n);
        glDrawArrays(glPrimitive(type), 0, GLsizei(n));
    } else {
        bindVertexArrays(fvfLayout_, cpu, uintptr_t(cpu), 0, stride, minIndex, numVertices);
        // With an element buffer bound, GL would read the index pointer as an offset into it.
        bindElementBuffer(0);
        // The range's end is inclusive, so numVertices must be at least 1; the caller passes hi -
        // lo + 1.
        gl.glDrawRangeElements(glPrimitive(type), minIndex, minIndex + numVertices - 1, GLsizei(n),
                               indexFormat == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices);
    }
    return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) {
    ZD3D_ENTRY("DrawPrimitiveUP");
    if (!vertices || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || count > 0xfffff)
        return D3DERR_INVALIDCALL;
    HRESULT hr;
    bool draw = drawChecks(&hr);
    if (FAILED(hr))
        return hr;
    // A larger stride is fine, as extra bytes are skipped; a smaller one would make attributes
    // overlap the next vertex.
    if (stride < fvfLayout_.stride)
        return D3DERR_INVALIDCALL;
    // Drawing from user memory leaves stream 0 unbound.
    bindRef(stream0_, static_cast<VertexBuffer*>(nullptr));
    stream0Offset_ = stream0Stride_ = 0;
    if (!draw || count == 0)
        return D3D_OK;
    return drawUp(type, count, nullptr, D3DFMT_UNKNOWN, 0, 0, vertices, stride);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                       const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                       UINT stride) {
    ZD3D_ENTRY("DrawIndexedPrimitiveUP");
    if (!vertices || !indices || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || count > 0xfffff ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) || numVertices == 0)
        return D3DERR_INVALIDCALL;
    HRESULT hr;
    bool draw = drawChecks(&hr);
    if (FAILED(hr))
        return hr;
    if (stride < fvfLayout_.stride)
        return D3DERR_INVALIDCALL;
    // Keeps minIndex + numVertices from wrapping around in 32 bits, which the index test below
    // relies on.
    if (numVertices > 0xffffff || minIndex > 0xffffff)
        return D3DERR_INVALIDCALL;
    const UINT n = vertexCountOf(type, count);
    // Every index must name one of the vertices given; only the vertices
    // the indices reach are ever read.
    const UINT last = minIndex + numVertices;
    // Starting from inverted extremes lets the first index set both ends. Indices 5, 9 and 7 give
    // 5..9, so five vertices are prepared even if numVertices is far larger.
    UINT lo = 0xffffffffu, hi = 0;
    auto check = [&](const auto* p) {
        for (UINT i = 0; i < n; ++i) {
            UINT v = p[i];
            if (v < minIndex || v >= last)
                return false;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return true;
    };
    if (!(indexFormat == D3DFMT_INDEX16 ? check(static_cast<const uint16_t*>(indices))
                                        : check(static_cast<const uint32_t*>(indices))))
        return D3DERR_INVALIDCALL;
    // Unbinding waits until the indices have passed, so a refused call leaves the application's
    // streams and indices bound.
    bindRef(stream0_, static_cast<VertexBuffer*>(nullptr));
    stream0Offset_ = stream0Stride_ = 0;
    bindRef(indices_, static_cast<IndexBuffer*>(nullptr));
    if (!draw || count == 0)
        return D3D_OK;
    return drawUp(type, count, indices, indexFormat, lo, hi - lo + 1, vertices, stride);
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) {
    ZD3D_ENTRY("DrawPrimitive");
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || count > 0xfffff)
        return D3DERR_INVALIDCALL;
    HRESULT hr;
    bool draw = drawChecks(&hr);
    if (FAILED(hr))
        return hr;
    if (!stream0_ || stream0Stride_ < fvfLayout_.stride || stream0Stride_ == 0)
        return D3DERR_INVALIDCALL;
    const UINT n = vertexCountOf(type, count);
    // Computed in 64 bits so that a huge start cannot wrap past the test. Start 10 with 6 vertices
    // of 28 bytes at offset 0 needs 448 bytes.
    const uint64_t endByte = uint64_t(stream0Offset_) + (uint64_t(start) + n) * stream0Stride_;
    if (n && endByte > stream0_->length)
        return D3DERR_INVALIDCALL;
    if (!draw || count == 0)
        return D3D_OK;
    makeCurrent();
    setVertexKind(fvfLayout_);
    applyState();
    // The base already includes the stream offset but not start, which goes in as the first vertex
    // and again to glDrawArrays; adding it to the base would count it twice.
    bindVertexArrays(fvfLayout_, stream0_->data.data() + stream0Offset_, stream0Offset_, stream0_->glBuffer,
                     stream0Stride_, start, n);
    glDrawArrays(glPrimitive(type), GLint(start), GLsizei(n));
    return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                     UINT startIndex, UINT count) {
    ZD3D_ENTRY("DrawIndexedPrimitive");
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || count > 0xfffff || numVertices == 0)
        return D3DERR_INVALIDCALL;
    HRESULT hr;
    bool draw = drawChecks(&hr);
    if (FAILED(hr))
        return hr;
    if (!stream0_ || !indices_ || stream0Stride_ < fvfLayout_.stride || stream0Stride_ == 0)
        return D3DERR_INVALIDCALL;
    const UINT n = vertexCountOf(type, count);
    const UINT isz = indices_->indexSize();
    // The division counts whole indices, and the sum is widened first so that a large startIndex
    // cannot wrap.
    if (uint64_t(startIndex) + n > indices_->length / isz)
        return D3DERR_INVALIDCALL;
    // Every vertex the indices reach must lie inside the vertex buffer.
    if (n) {
        UINT lo, hi;
        indices_->indexRange(startIndex, n, &lo, &hi);
        const int64_t available = int64_t(stream0_->length - stream0Offset_) / stream0Stride_;
        // The base vertex may be negative, hence the signed 64-bit sums and the test at both ends.
        // With 960 bytes left at stride 32 there are 30 vertices: base 10 with a highest index of
        // 19 reaches vertex 29 and passes, while 20 is refused.
        if (int64_t(lo) + baseVertex < 0 || int64_t(hi) + baseVertex >= available)
            return D3DERR_INVALIDCALL;
    }
    if (!draw || count == 0)
        return D3D_OK;
    makeCurrent();
    setVertexKind(fvfLayout_);
    applyState();
    const UINT vertexEnd = UINT(int64_t(stream0_->length - stream0Offset_) / stream0Stride_);
    // These layouts and fog sources make bindVertexArrays read vertices on the CPU. It then gets
    // the whole buffer from vertex 0, since the scratch arrays are indexed after baseVertex is
    // added. Otherwise a count of 0 skips those loops and the draw costs no CPU pass over the
    // vertices.
    const bool cpuWork =
        fvfLayout_.rhw || cache_->fog == FogSource::SpecularAlpha || cache_->fog == FogSource::W;
    bindVertexArrays(fvfLayout_, stream0_->data.data() + stream0Offset_, stream0Offset_, stream0_->glBuffer,
                     stream0Stride_, 0, cpuWork ? vertexEnd : 0);
    bindElementBuffer(indices_->glBuffer);
    // The index range is given before baseVertex is added. The last pointer is a byte offset into
    // the element buffer: startIndex 30 with 2-byte indices gives 60.
    gl.glDrawRangeElementsBaseVertex(glPrimitive(type), minIndex, minIndex + numVertices - 1, GLsizei(n),
                                     isz == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                     reinterpret_cast<const void*>(uintptr_t(startIndex) * isz), baseVertex);
    return D3D_OK;
}

} // namespace zolt_d3d9
