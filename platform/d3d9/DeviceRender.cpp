// Drawing: D3D's fixed-function state sent to OpenGL's fixed function and
// texture combiners, by groups and only when changed; the draw calls; Clear,
// Present and reading pixels back.
//
// Conventions bridged here:
// - Render targets are stored top row first, so D3D's pixel (x, y) is GL's
//   window (x, y) in every framebuffer object; Present flips once.
// - D3D samples pixel centres at integer coordinates, GL at half-integers:
//   every position is moved by half a pixel.
// - D3D's clip-space depth is 0..1, GL's -1..1; D3D matrices are row-vector,
//   which is GL's column-major layout read as is.
#include "Device.h"

#include "zolt_platform/sdl_bridge.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zolt_d3d9 {

namespace {

constexpr int UPLOAD_UNIT = MAX_STAGES;  // a unit no stage draws with

enum ArrayBits : unsigned {
    ARRAY_VERTEX = 1u << 0,
    ARRAY_COLOR = 1u << 1,
    ARRAY_NORMAL = 1u << 2,
    ARRAY_SECONDARY = 1u << 3,
    ARRAY_FOG = 1u << 4,
    ARRAY_TEX0 = 1u << 8,
};

enum class FogSource { None, Depth, SpecularAlpha, W };

float asFloat(DWORD d) {
    float f;
    std::memcpy(&f, &d, 4);
    return f;
}

void colorToFloats(D3DCOLOR c, float out[4]) {
    out[0] = float((c >> 16) & 0xff) / 255.f;
    out[1] = float((c >> 8) & 0xff) / 255.f;
    out[2] = float(c & 0xff) / 255.f;
    out[3] = float((c >> 24) & 0xff) / 255.f;
}

GLenum glCompare(DWORD f) {
    if (f < D3DCMP_NEVER || f > D3DCMP_ALWAYS) return GL_ALWAYS;
    return GL_NEVER + (f - D3DCMP_NEVER);
}

GLenum glBlendFactor(DWORD b) {
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

void blendPair(DWORD src, DWORD dst, GLenum* s, GLenum* d) {
    if (src == D3DBLEND_BOTHSRCALPHA) {
        *s = GL_SRC_ALPHA;
        *d = GL_ONE_MINUS_SRC_ALPHA;
    } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
        *s = GL_ONE_MINUS_SRC_ALPHA;
        *d = GL_SRC_ALPHA;
    } else {
        *s = glBlendFactor(src);
        *d = glBlendFactor(dst);
    }
}

GLenum glBlendOp(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum glStencilOp(DWORD op) {
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum glAddress(DWORD a) {
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

GLenum glPrimitive(D3DPRIMITIVETYPE t) {
    switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

} // namespace

FvfLayout layoutOfFvf(DWORD fvf) {
    FvfLayout l;
    if (fvf & ~(D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                D3DFVF_TEXCOUNT_MASK | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR | 0xffff0000u))
        return l;
    UINT off = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: off = 12; break;
    case D3DFVF_XYZRHW:
        off = 16;
        l.rhw = true;
        l.positionSize = 4;
        break;
    case D3DFVF_XYZW:
        off = 16;
        l.positionSize = 4;
        break;
    case D3DFVF_XYZB1: off = 16; break;
    case D3DFVF_XYZB2: off = 20; break;
    case D3DFVF_XYZB3: off = 24; break;
    case D3DFVF_XYZB4: off = 28; break;
    case D3DFVF_XYZB5: off = 32; break;
    default: return l;  // no position: nothing the fixed function can draw
    }
    if (fvf & D3DFVF_NORMAL) {
        if (l.rhw) return l;
        l.normal = int(off);
        off += 12;
    }
    if (fvf & D3DFVF_PSIZE) off += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = int(off);
        off += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specular = int(off);
        off += 4;
    }
    l.texCount = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    if (l.texCount > 8) return l;
    for (int i = 0; i < l.texCount; ++i) {
        static const int sizes[4] = {2, 3, 4, 1};
        l.texSize[i] = sizes[(fvf >> (16 + 2 * i)) & 3];
        l.texOffset[i] = int(off);
        off += UINT(l.texSize[i]) * 4;
    }
    l.stride = off;
    l.valid = true;
    return l;
}

UINT vertexCountOf(D3DPRIMITIVETYPE type, UINT n) {
    switch (type) {
    case D3DPT_POINTLIST: return n;
    case D3DPT_LINELIST: return n * 2;
    case D3DPT_LINESTRIP: return n + 1;
    case D3DPT_TRIANGLELIST: return n * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n + 2;
    default: return 0;
    }
}

// What was last sent to OpenGL, so that nothing is sent twice.
struct Device::GlCache {
    int activeUnit = -1;
    int clientUnit = -1;
    GLuint boundTexture[UPLOAD_UNIT + 1] = {};
    bool textureEnabled[MAX_STAGES] = {};
    GLuint boundSampler[MAX_STAGES] = {};
    uint64_t combiner[MAX_STAGES] = {};
    DWORD envColor[MAX_STAGES] = {};
    bool envColorValid[MAX_STAGES] = {};
    int activeStages = 0;
    GLuint arrayBuffer = 0, elementBuffer = 0;
    unsigned arrays = 0;
    unsigned vertexKind = ~0u;
    FogSource fog = FogSource::None;
    bool lighting = false;
    bool specularSum = false;
    GLuint colorAttachment[MAX_RENDER_TARGETS] = {};
    UINT colorLevel[MAX_RENDER_TARGETS] = {};
    GLuint depthAttachment = 0;
    bool depthHasStencil = false;
    int enabled[16];
    GlCache() {
        for (int& e : enabled) e = -1;
    }
};

namespace {
enum CapSlot { CAP_DEPTH, CAP_BLEND, CAP_ALPHA, CAP_CULL, CAP_STENCIL, CAP_SCISSOR, CAP_FOG, CAP_LIGHTING,
               CAP_COLORMATERIAL, CAP_NORMALIZE, CAP_COLORSUM, CAP_OFFSET, CAP_COUNT };
const GLenum CAP_NAMES[CAP_COUNT] = {GL_DEPTH_TEST, GL_BLEND,          GL_ALPHA_TEST,  GL_CULL_FACE,
                                     GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_FOG,         GL_LIGHTING,
                                     GL_COLOR_MATERIAL, GL_NORMALIZE,  GL_COLOR_SUM,   GL_POLYGON_OFFSET_FILL};

inline void setCap(int* cache, CapSlot slot, bool on) {
    if (cache[slot] == int(on)) return;
    cache[slot] = int(on);
    if (on)
        glEnable(CAP_NAMES[slot]);
    else
        glDisable(CAP_NAMES[slot]);
}
} // namespace

// --- setup -------------------------------------------------------------------------------
bool Device::initGl() {
    makeCurrent();
    cache_ = new GlCache;
    gl.glGenFramebuffers(1, &fbo_);
    gl.glGenFramebuffers(1, &readFbo_);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenTextures(1, &whiteTexture_);
    bindUploadTexture(whiteTexture_);
    const uint32_t white = 0xffffffffu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glFrontFace(GL_CCW);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glDisable(GL_DITHER);
    glMatrixMode(GL_MODELVIEW);
    return glGetError() == GL_NO_ERROR;
}

void Device::releaseGl() {
    if (!cache_) return;
    for (auto& s : samplers_) gl.glDeleteSamplers(1, &s.second);
    samplers_.clear();
    glDeleteTextures(1, &whiteTexture_);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &fbo_);
    gl.glDeleteFramebuffers(1, &readFbo_);
    delete cache_;
    cache_ = nullptr;
}

void Device::bindUploadTexture(GLuint name) {
    if (cache_->activeUnit != UPLOAD_UNIT) {
        gl.glActiveTexture(GL_TEXTURE0 + UPLOAD_UNIT);
        cache_->activeUnit = UPLOAD_UNIT;
    }
    glBindTexture(GL_TEXTURE_2D, name);
    cache_->boundTexture[UPLOAD_UNIT] = name;
}

void Device::bindArrayBuffer(GLuint name) {
    if (cache_->arrayBuffer == name) return;
    gl.glBindBuffer(GL_ARRAY_BUFFER, name);
    cache_->arrayBuffer = name;
}

void Device::bindElementBuffer(GLuint name) {
    if (cache_->elementBuffer == name) return;
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    cache_->elementBuffer = name;
}

void Device::forgetGlTexture(GLuint name) {
    if (!cache_) return;
    for (GLuint& t : cache_->boundTexture)
        if (t == name) t = 0;
    for (int i = 0; i < MAX_RENDER_TARGETS; ++i) {
        if (cache_->colorAttachment[i] == name) {
            gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
            cache_->colorAttachment[i] = 0;
            dirty_ |= DIRTY_FRAMEBUFFER;
        }
    }
    dirty_ |= DIRTY_TEXTURES;
}

void Device::forgetGlRenderbuffer(GLuint name) {
    if (!cache_ || cache_->depthAttachment != name) return;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    cache_->depthAttachment = 0;
    dirty_ |= DIRTY_FRAMEBUFFER;
}

void Device::forgetGlBuffer(GLuint name) {
    if (!cache_) return;
    if (cache_->arrayBuffer == name) cache_->arrayBuffer = 0;
    if (cache_->elementBuffer == name) cache_->elementBuffer = 0;
    // Array pointers may point into the buffer: specify them afresh.
    cache_->arrays = ~0u;
}

// --- state groups ------------------------------------------------------------------------
void Device::applyFramebuffer() {
    GlCache& c = *cache_;
    GLenum buffers[MAX_RENDER_TARGETS];
    int count = 0;
    for (int i = 0; i < MAX_RENDER_TARGETS; ++i) {
        Surface* s = renderTargets_[i];
        GLuint tex = s ? s->colorTexture() : 0;
        UINT level = s ? s->colorLevel() : 0;
        if (c.colorAttachment[i] != tex || c.colorLevel[i] != level) {
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, tex, GLint(level));
            c.colorAttachment[i] = tex;
            c.colorLevel[i] = level;
        }
        buffers[i] = tex ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        if (tex) count = i + 1;
    }
    gl.glDrawBuffers(count ? count : 1, buffers);
    GLuint rb = depthStencil_ ? depthStencil_->glRenderbuffer : 0;
    bool stencil = depthStencil_ && depthStencil_->format.stencil;
    if (c.depthAttachment != rb || c.depthHasStencil != stencil) {
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        if (rb)
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                         GL_RENDERBUFFER, rb);
        c.depthAttachment = rb;
        c.depthHasStencil = stencil;
    }
    dirty_ |= DIRTY_TRANSFORM | DIRTY_SCISSOR;
}

void Device::applyTransforms() {
    const bool pre = (cache_->vertexKind & 1) != 0;
    const Surface* rt = renderTargets_[0];
    const float w = rt ? float(rt->width) : 1.f, h = rt ? float(rt->height) : 1.f;
    float m[16] = {};
    if (pre) {
        glViewport(0, 0, GLsizei(w), GLsizei(h));
        glDepthRange(0.0, 1.0);
        // Pixels to clip space, with D3D's pixel centres.
        m[0] = 2.f / w;
        m[5] = 2.f / h;
        m[10] = 2.f;
        m[12] = 1.f / w - 1.f;
        m[13] = 1.f / h - 1.f;
        m[14] = -1.f;
        m[15] = 1.f;
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(m);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    } else {
        const D3DVIEWPORT9& vp = viewport_;
        glViewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
        glDepthRange(vp.MinZ, vp.MaxZ);
        // After D3D's projection: y flipped into top-row-first storage, the
        // half-pixel move, and depth 0..1 widened to -1..1.
        m[0] = 1.f;
        m[5] = -1.f;
        m[10] = 2.f;
        m[12] = 1.f / float(vp.Width);
        m[13] = 1.f / float(vp.Height);
        m[14] = -1.f;
        m[15] = 1.f;
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(m);
        glMultMatrixf(&projection_.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&view_.m[0][0]);
        glMultMatrixf(&world_.m[0][0]);
    }
}

void Device::applyLighting() {
    GlCache& c = *cache_;
    const bool pre = (c.vertexKind & 1) != 0;
    const bool hasDiffuse = (c.vertexKind & 2) != 0;
    const bool lighting = rs_[D3DRS_LIGHTING] && !pre;
    c.lighting = lighting;
    setCap(c.enabled, CAP_LIGHTING, lighting);
    const bool specular = rs_[D3DRS_SPECULARENABLE] != 0;
    c.specularSum = specular && !lighting && (c.vertexKind & 8);
    setCap(c.enabled, CAP_COLORSUM, c.specularSum);
    if (!lighting) {
        setCap(c.enabled, CAP_COLORMATERIAL, false);
        return;
    }
    float v[4];
    colorToFloats(rs_[D3DRS_AMBIENT], v);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, v);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs_[D3DRS_LOCALVIEWER] ? 1 : 0);
    setCap(c.enabled, CAP_NORMALIZE, rs_[D3DRS_NORMALIZENORMALS] != 0);
    const float zero[4] = {0, 0, 0, 0};
    // Materials first: colour tracking then overrides what it tracks.
    setCap(c.enabled, CAP_COLORMATERIAL, false);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material_.Diffuse.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material_.Ambient.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? &material_.Specular.r : zero);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material_.Emissive.r);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material_.Power, 0.f, 128.f));
    if (rs_[D3DRS_COLORVERTEX] && hasDiffuse) {
        const bool d = rs_[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        const bool a = rs_[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
        const bool e = rs_[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1;
        GLenum mode = d && a ? GL_AMBIENT_AND_DIFFUSE : d ? GL_DIFFUSE : a ? GL_AMBIENT : e ? GL_EMISSION : 0;
        if (mode) {
            glColorMaterial(GL_FRONT_AND_BACK, mode);
            setCap(c.enabled, CAP_COLORMATERIAL, true);
        }
    }
    // D3D lights are given in world space: send them through the view matrix.
    glPushMatrix();
    glLoadMatrixf(&view_.m[0][0]);
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        const Light& L = lights_[i];
        GLenum id = GL_LIGHT0 + i;
        if (!L.enabled) {
            glDisable(id);
            continue;
        }
        glEnable(id);
        const D3DLIGHT9& l = L.light;
        glLightfv(id, GL_DIFFUSE, &l.Diffuse.r);
        glLightfv(id, GL_SPECULAR, specular ? &l.Specular.r : zero);
        glLightfv(id, GL_AMBIENT, &l.Ambient.r);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            const float dir[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.f};
            glLightfv(id, GL_POSITION, dir);
            glLightf(id, GL_SPOT_CUTOFF, 180.f);
            glLightf(id, GL_CONSTANT_ATTENUATION, 1.f);
            glLightf(id, GL_LINEAR_ATTENUATION, 0.f);
            glLightf(id, GL_QUADRATIC_ATTENUATION, 0.f);
        } else {
            const float pos[4] = {l.Position.x, l.Position.y, l.Position.z, 1.f};
            glLightfv(id, GL_POSITION, pos);
            glLightf(id, GL_CONSTANT_ATTENUATION, l.Attenuation0);
            glLightf(id, GL_LINEAR_ATTENUATION, l.Attenuation1);
            glLightf(id, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
            if (l.Type == D3DLIGHT_SPOT) {
                const float dir[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
                glLightfv(id, GL_SPOT_DIRECTION, dir);
                glLightf(id, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 57.29578f, 0.f, 90.f));
                glLightf(id, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.f, 128.f));
            } else {
                glLightf(id, GL_SPOT_CUTOFF, 180.f);
            }
        }
    }
    glPopMatrix();
}

namespace {

void combinerSource(bool alpha, int index, DWORD arg) {
    GLenum src;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_CURRENT:
    case D3DTA_TEMP: src = GL_PREVIOUS; break;
    case D3DTA_TEXTURE: src = GL_TEXTURE; break;
    case D3DTA_TFACTOR:
    case D3DTA_CONSTANT: src = GL_CONSTANT; break;
    default: src = GL_PRIMARY_COLOR; break;
    }
    GLenum op;
    bool complement = (arg & D3DTA_COMPLEMENT) != 0;
    if (alpha || (arg & D3DTA_ALPHAREPLICATE))
        op = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    else
        op = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    glTexEnvi(GL_TEXTURE_ENV, (alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB) + index, GLint(src));
    glTexEnvi(GL_TEXTURE_ENV, (alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB) + index, GLint(op));
}

void combinerSourceRaw(bool alpha, int index, GLenum src, GLenum op) {
    glTexEnvi(GL_TEXTURE_ENV, (alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB) + index, GLint(src));
    glTexEnvi(GL_TEXTURE_ENV, (alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB) + index, GLint(op));
}

void setCombiner(bool alpha, DWORD op, DWORD a1, DWORD a2, DWORD a0) {
    GLenum mode = GL_MODULATE;
    float scale = 1.f;
    int sources = 2;
    switch (op) {
    case D3DTOP_DISABLE:
        mode = GL_REPLACE;
        a1 = D3DTA_CURRENT;
        sources = 1;
        break;
    case D3DTOP_SELECTARG1: mode = GL_REPLACE; sources = 1; break;
    case D3DTOP_SELECTARG2:
        mode = GL_REPLACE;
        a1 = a2;
        sources = 1;
        break;
    case D3DTOP_MODULATE2X: scale = 2.f; break;
    case D3DTOP_MODULATE4X: scale = 4.f; break;
    case D3DTOP_ADD:
    case D3DTOP_ADDSMOOTH: mode = GL_ADD; break;
    case D3DTOP_ADDSIGNED: mode = GL_ADD_SIGNED; break;
    case D3DTOP_ADDSIGNED2X:
        mode = GL_ADD_SIGNED;
        scale = 2.f;
        break;
    case D3DTOP_SUBTRACT: mode = GL_SUBTRACT; break;
    case D3DTOP_DOTPRODUCT3:
        mode = alpha ? GL_MODULATE : GL_DOT3_RGBA;
        break;
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDTEXTUREALPHAPM:
    case D3DTOP_BLENDCURRENTALPHA:
    case D3DTOP_LERP: mode = GL_INTERPOLATE; sources = 3; break;
    default: break;
    }
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB, GLint(mode));
    glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
    combinerSource(alpha, 0, a1);
    if (sources >= 2) combinerSource(alpha, 1, a2);
    if (sources == 3) {
        switch (op) {
        case D3DTOP_BLENDDIFFUSEALPHA: combinerSourceRaw(alpha, 2, GL_PRIMARY_COLOR, GL_SRC_ALPHA); break;
        case D3DTOP_BLENDTEXTUREALPHA:
        case D3DTOP_BLENDTEXTUREALPHAPM: combinerSourceRaw(alpha, 2, GL_TEXTURE, GL_SRC_ALPHA); break;
        case D3DTOP_BLENDFACTORALPHA: combinerSourceRaw(alpha, 2, GL_CONSTANT, GL_SRC_ALPHA); break;
        case D3DTOP_BLENDCURRENTALPHA: combinerSourceRaw(alpha, 2, GL_PREVIOUS, GL_SRC_ALPHA); break;
        default: combinerSource(alpha, 2, a0); break;  // LERP: arg0 chooses between arg1 and arg2
        }
    }
}

} // namespace

void Device::applyStages() {
    GlCache& c = *cache_;
    int active = 0;
    while (active < MAX_STAGES && tss_[active][D3DTSS_COLOROP] != D3DTOP_DISABLE) ++active;
    for (int u = 0; u < MAX_STAGES; ++u) {
        const bool on = u < active;
        if (!on && !c.textureEnabled[u]) continue;
        if (c.activeUnit != u) {
            gl.glActiveTexture(GL_TEXTURE0 + u);
            c.activeUnit = u;
        }
        if (!on) {
            glDisable(GL_TEXTURE_2D);
            c.textureEnabled[u] = false;
            continue;
        }
        if (!c.textureEnabled[u]) {
            glEnable(GL_TEXTURE_2D);
            c.textureEnabled[u] = true;
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        }
        // An empty stage samples opaque white.
        Texture* t = textures_[u];
        GLuint name = t && t->glTexture ? t->glTexture : whiteTexture_;
        if (c.boundTexture[u] != name) {
            glBindTexture(GL_TEXTURE_2D, name);
            c.boundTexture[u] = name;
        }
        const DWORD* s = tss_[u];
        uint64_t key = (uint64_t(s[D3DTSS_COLOROP] & 0x1f) << 0) | (uint64_t(s[D3DTSS_COLORARG1] & 0x3f) << 5) |
                       (uint64_t(s[D3DTSS_COLORARG2] & 0x3f) << 11) | (uint64_t(s[D3DTSS_COLORARG0] & 0x3f) << 17) |
                       (uint64_t(s[D3DTSS_ALPHAOP] & 0x1f) << 23) | (uint64_t(s[D3DTSS_ALPHAARG1] & 0x3f) << 28) |
                       (uint64_t(s[D3DTSS_ALPHAARG2] & 0x3f) << 34) | (uint64_t(s[D3DTSS_ALPHAARG0] & 0x3f) << 40) |
                       (uint64_t(1) << 63);
        if (c.combiner[u] != key) {
            c.combiner[u] = key;
            setCombiner(false, s[D3DTSS_COLOROP], s[D3DTSS_COLORARG1], s[D3DTSS_COLORARG2], s[D3DTSS_COLORARG0]);
            setCombiner(true, s[D3DTSS_ALPHAOP], s[D3DTSS_ALPHAARG1], s[D3DTSS_ALPHAARG2], s[D3DTSS_ALPHAARG0]);
        }
        if (!c.envColorValid[u] || c.envColor[u] != rs_[D3DRS_TEXTUREFACTOR]) {
            float f[4];
            colorToFloats(rs_[D3DRS_TEXTUREFACTOR], f);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, f);
            c.envColor[u] = rs_[D3DRS_TEXTUREFACTOR];
            c.envColorValid[u] = true;
        }
    }
    c.activeStages = active;
}

GLuint Device::samplerFor(int stage) {
    const DWORD* p = samp_[stage];
    uint64_t key = uint64_t(p[D3DSAMP_BORDERCOLOR]) | (uint64_t(p[D3DSAMP_ADDRESSU] & 7) << 32) |
                   (uint64_t(p[D3DSAMP_ADDRESSV] & 7) << 35) | (uint64_t(p[D3DSAMP_ADDRESSW] & 7) << 38) |
                   (uint64_t(p[D3DSAMP_MAGFILTER] & 7) << 41) | (uint64_t(p[D3DSAMP_MINFILTER] & 7) << 44) |
                   (uint64_t(p[D3DSAMP_MIPFILTER] & 7) << 47) | (uint64_t(std::min<DWORD>(p[D3DSAMP_MAXMIPLEVEL], 15)) << 50) |
                   (uint64_t(std::min<DWORD>(p[D3DSAMP_MAXANISOTROPY], 31)) << 54);
    auto it = samplers_.find(key);
    if (it != samplers_.end()) return it->second;
    GLuint s;
    gl.glGenSamplers(1, &s);
    gl.glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(glAddress(p[D3DSAMP_ADDRESSU])));
    gl.glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(glAddress(p[D3DSAMP_ADDRESSV])));
    gl.glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GLint(glAddress(p[D3DSAMP_ADDRESSW])));
    const bool magLinear = p[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
    const bool minLinear = p[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    GLenum minFilter;
    switch (p[D3DSAMP_MIPFILTER]) {
    case D3DTEXF_NONE: minFilter = minLinear ? GL_LINEAR : GL_NEAREST; break;
    case D3DTEXF_POINT: minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    default: minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    }
    gl.glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    gl.glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    gl.glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, float(p[D3DSAMP_MAXMIPLEVEL]));
    float border[4];
    colorToFloats(p[D3DSAMP_BORDERCOLOR], border);
    gl.glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
    if (p[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC && p[D3DSAMP_MAXANISOTROPY] > 1) {
        gl.glSamplerParameterf(s, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY */, float(p[D3DSAMP_MAXANISOTROPY]));
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    samplers_[key] = s;
    return s;
}

void Device::applySamplers() {
    GlCache& c = *cache_;
    for (int u = 0; u < c.activeStages; ++u) {
        GLuint s = samplerFor(u);
        if (c.boundSampler[u] != s) {
            gl.glBindSampler(GLuint(u), s);
            c.boundSampler[u] = s;
        }
    }
}

void Device::applyFog() {
    GlCache& c = *cache_;
    const bool pre = (c.vertexKind & 1) != 0;
    const bool hasSpecular = (c.vertexKind & 8) != 0;
    FogSource src = FogSource::None;
    DWORD mode = D3DFOG_NONE;
    if (rs_[D3DRS_FOGENABLE]) {
        mode = rs_[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs_[D3DRS_FOGTABLEMODE] : rs_[D3DRS_FOGVERTEXMODE];
        if (mode == D3DFOG_NONE)
            src = hasSpecular ? FogSource::SpecularAlpha : FogSource::None;
        else
            src = pre ? FogSource::W : FogSource::Depth;
        // Vertex fog is worked out from eye-space vertices, which
        // pre-transformed vertices have not got; they use their own fog.
        if (pre && rs_[D3DRS_FOGTABLEMODE] == D3DFOG_NONE)
            src = hasSpecular ? FogSource::SpecularAlpha : FogSource::None;
    }
    c.fog = src;
    setCap(c.enabled, CAP_FOG, src != FogSource::None);
    if (src == FogSource::None) return;
    float color[4];
    colorToFloats(rs_[D3DRS_FOGCOLOR], color);
    glFogfv(GL_FOG_COLOR, color);
    if (src == FogSource::SpecularAlpha) {
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, 0.f);
        glFogf(GL_FOG_END, 1.f);
        glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
        return;
    }
    glFogi(GL_FOG_MODE, mode == D3DFOG_EXP ? GL_EXP : mode == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR);
    glFogf(GL_FOG_START, asFloat(rs_[D3DRS_FOGSTART]));
    glFogf(GL_FOG_END, asFloat(rs_[D3DRS_FOGEND]));
    glFogf(GL_FOG_DENSITY, asFloat(rs_[D3DRS_FOGDENSITY]));
    glFogi(GL_FOG_COORD_SRC, src == FogSource::W ? GL_FOG_COORD : GL_FRAGMENT_DEPTH);
}

void Device::applyRaster() {
    GlCache& c = *cache_;
    if (dirty_ & DIRTY_DEPTH) {
        setCap(c.enabled, CAP_DEPTH, rs_[D3DRS_ZENABLE] != D3DZB_FALSE);
        glDepthMask(rs_[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        glDepthFunc(glCompare(rs_[D3DRS_ZFUNC]));
        float bias = asFloat(rs_[D3DRS_DEPTHBIAS]), slope = asFloat(rs_[D3DRS_SLOPESCALEDEPTHBIAS]);
        const bool offset = bias != 0.f || slope != 0.f;
        setCap(c.enabled, CAP_OFFSET, offset);
        if (offset) glPolygonOffset(slope, bias * 16777215.f);
    }
    if (dirty_ & DIRTY_BLEND) {
        const bool on = rs_[D3DRS_ALPHABLENDENABLE] != 0;
        setCap(c.enabled, CAP_BLEND, on);
        if (on) {
            GLenum s, d, sa, da;
            blendPair(rs_[D3DRS_SRCBLEND], rs_[D3DRS_DESTBLEND], &s, &d);
            GLenum op = glBlendOp(rs_[D3DRS_BLENDOP]), opa = op;
            if (rs_[D3DRS_SEPARATEALPHABLENDENABLE]) {
                blendPair(rs_[D3DRS_SRCBLENDALPHA], rs_[D3DRS_DESTBLENDALPHA], &sa, &da);
                opa = glBlendOp(rs_[D3DRS_BLENDOPALPHA]);
            } else {
                sa = s;
                da = d;
            }
            gl.glBlendFuncSeparate(s, d, sa, da);
            gl.glBlendEquationSeparate(op, opa);
            float f[4];
            colorToFloats(rs_[D3DRS_BLENDFACTOR], f);
            gl.glBlendColor(f[0], f[1], f[2], f[3]);
        }
    }
    if (dirty_ & DIRTY_ALPHATEST) {
        const bool on = rs_[D3DRS_ALPHATESTENABLE] != 0;
        setCap(c.enabled, CAP_ALPHA, on);
        if (on) glAlphaFunc(glCompare(rs_[D3DRS_ALPHAFUNC]), float(rs_[D3DRS_ALPHAREF] & 0xff) / 255.f);
    }
    if (dirty_ & DIRTY_RASTER) {
        DWORD cull = rs_[D3DRS_CULLMODE];
        setCap(c.enabled, CAP_CULL, cull == D3DCULL_CW || cull == D3DCULL_CCW);
        // Top-row-first storage turns D3D's clockwise into GL's counter-clockwise.
        if (cull == D3DCULL_CW) glCullFace(GL_FRONT);
        if (cull == D3DCULL_CCW) glCullFace(GL_BACK);
        DWORD fill = rs_[D3DRS_FILLMODE];
        glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
        glShadeModel(rs_[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
        glPointSize(std::clamp(asFloat(rs_[D3DRS_POINTSIZE]), 1.f, 64.f));
    }
    if (dirty_ & DIRTY_STENCIL) {
        const bool on = rs_[D3DRS_STENCILENABLE] != 0;
        setCap(c.enabled, CAP_STENCIL, on);
        if (on) {
            const GLint ref = GLint(rs_[D3DRS_STENCILREF] & 0xff);
            const GLuint mask = rs_[D3DRS_STENCILMASK];
            gl.glStencilFuncSeparate(GL_FRONT, glCompare(rs_[D3DRS_STENCILFUNC]), ref, mask);
            gl.glStencilOpSeparate(GL_FRONT, glStencilOp(rs_[D3DRS_STENCILFAIL]), glStencilOp(rs_[D3DRS_STENCILZFAIL]),
                                   glStencilOp(rs_[D3DRS_STENCILPASS]));
            if (rs_[D3DRS_TWOSIDEDSTENCILMODE]) {
                gl.glStencilFuncSeparate(GL_BACK, glCompare(rs_[D3DRS_CCW_STENCILFUNC]), ref, mask);
                gl.glStencilOpSeparate(GL_BACK, glStencilOp(rs_[D3DRS_CCW_STENCILFAIL]),
                                       glStencilOp(rs_[D3DRS_CCW_STENCILZFAIL]),
                                       glStencilOp(rs_[D3DRS_CCW_STENCILPASS]));
            } else {
                gl.glStencilFuncSeparate(GL_BACK, glCompare(rs_[D3DRS_STENCILFUNC]), ref, mask);
                gl.glStencilOpSeparate(GL_BACK, glStencilOp(rs_[D3DRS_STENCILFAIL]),
                                       glStencilOp(rs_[D3DRS_STENCILZFAIL]), glStencilOp(rs_[D3DRS_STENCILPASS]));
            }
        }
        glStencilMask(rs_[D3DRS_STENCILWRITEMASK]);
    }
    if (dirty_ & DIRTY_COLORWRITE) {
        DWORD m = rs_[D3DRS_COLORWRITEENABLE];
        glColorMask((m & 1) ? GL_TRUE : GL_FALSE, (m & 2) ? GL_TRUE : GL_FALSE, (m & 4) ? GL_TRUE : GL_FALSE,
                    (m & 8) ? GL_TRUE : GL_FALSE);
    }
    if (dirty_ & DIRTY_SCISSOR) {
        const bool on = rs_[D3DRS_SCISSORTESTENABLE] != 0;
        setCap(c.enabled, CAP_SCISSOR, on);
        if (on) glScissor(scissor_.left, scissor_.top, scissor_.right - scissor_.left, scissor_.bottom - scissor_.top);
    }
}

void Device::setVertexKind(const FvfLayout& l) {
    unsigned kind = (l.rhw ? 1u : 0u) | (l.diffuse >= 0 ? 2u : 0u) | (l.normal >= 0 ? 4u : 0u) |
                    (l.specular >= 0 ? 8u : 0u);
    if (kind == cache_->vertexKind) return;
    unsigned changed = kind ^ cache_->vertexKind;
    cache_->vertexKind = kind;
    if (changed & 1) dirty_ |= DIRTY_TRANSFORM | DIRTY_LIGHTING | DIRTY_FOG;
    if (changed & 2) dirty_ |= DIRTY_LIGHTING;
    if (changed & 8) dirty_ |= DIRTY_FOG | DIRTY_LIGHTING;
}

void Device::applyState() {
    if (dirty_) {
        if (dirty_ & DIRTY_FRAMEBUFFER) applyFramebuffer();
        if (dirty_ & DIRTY_TRANSFORM) applyTransforms();
        if (dirty_ & DIRTY_LIGHTING) applyLighting();
        if (dirty_ & (DIRTY_STAGES | DIRTY_TEXTURES)) applyStages();
        if (dirty_ & (DIRTY_SAMPLERS | DIRTY_STAGES | DIRTY_TEXTURES)) applySamplers();
        if (dirty_ & DIRTY_FOG) applyFog();
        if (dirty_ & (DIRTY_DEPTH | DIRTY_BLEND | DIRTY_ALPHATEST | DIRTY_RASTER | DIRTY_STENCIL | DIRTY_COLORWRITE |
                      DIRTY_SCISSOR))
            applyRaster();
        dirty_ = 0;
    }
    for (int u = 0; u < cache_->activeStages; ++u)
        if (textures_[u] && textures_[u]->anyDirty) textures_[u]->uploadDirty();
}

void Device::disableUnusedArrays(unsigned wanted) {
    GlCache& c = *cache_;
    unsigned change = c.arrays ^ wanted;
    if (c.arrays == ~0u) change = ~0u;
    if (!change) return;
    auto toggle = [&](unsigned bit, GLenum array) {
        if (!(change & bit)) return;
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
        if (!(change & bit)) continue;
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
void Device::bindVertexArrays(const FvfLayout& l, const uint8_t* cpu, uintptr_t glBase, GLuint buffer, UINT strideIn,
                              UINT firstVertex, UINT vertexCount) {
    GlCache& c = *cache_;
    const GLsizei stride = GLsizei(strideIn);
    const UINT end = firstVertex + vertexCount;
    auto at = [glBase](int offset) { return reinterpret_cast<const void*>(glBase + uintptr_t(offset)); };
    unsigned wanted = ARRAY_VERTEX;
    bindArrayBuffer(buffer);

    bool convert = false;
    if (l.rhw) {
        for (UINT v = firstVertex; v < end && !convert; ++v) {
            float rhw;
            std::memcpy(&rhw, cpu + size_t(v) * stride + 12, 4);
            convert = rhw != 1.f;
        }
    }
    if (!convert) glVertexPointer(l.rhw ? 3 : l.positionSize, GL_FLOAT, stride, at(0));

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
            glNormal3f(0.f, 0.f, 0.f);
        }
    }
    if (c.specularSum) {
        wanted |= ARRAY_SECONDARY;
        gl.glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(l.specular));
    }
    for (int u = 0; u < c.activeStages; ++u) {
        int set = int(tss_[u][D3DTSS_TEXCOORDINDEX] & 0xffff);
        if (set >= l.texCount) continue;
        wanted |= ARRAY_TEX0 << u;
        if (c.clientUnit != u) {
            gl.glClientActiveTexture(GL_TEXTURE0 + u);
            c.clientUnit = u;
        }
        glTexCoordPointer(l.texSize[set], GL_FLOAT, stride, at(l.texOffset[set]));
    }

    // Attributes worked out here live in client memory.
    if (convert || c.fog == FogSource::SpecularAlpha || c.fog == FogSource::W) {
        bindArrayBuffer(0);
        if (convert) {
            scratchPositions_.resize(size_t(end) * 4);
            for (UINT v = firstVertex; v < end; ++v) {
                float p[4];
                std::memcpy(p, cpu + size_t(v) * stride, 16);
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
                    scratchFog_[v] = 1.f - float(vert[l.specular + 3]) / 255.f;
                } else {
                    float rhw;
                    std::memcpy(&rhw, vert + 12, 4);
                    scratchFog_[v] = (rhw > 0.f && std::isfinite(rhw)) ? 1.f / rhw : 1.f;
                }
            }
            gl.glFogCoordPointer(GL_FLOAT, 0, scratchFog_.data());
        }
    }
    disableUnusedArrays(wanted);
}

// --- draws --------------------------------------------------------------------------------
bool Device::drawChecks(HRESULT* result) {
    *result = D3D_OK;
    if (!inScene_ || !fvfLayout_.valid) {
        *result = D3DERR_INVALIDCALL;
        return false;
    }
    return !isLost();
}

HRESULT Device::drawUp(D3DPRIMITIVETYPE type, UINT count, const void* indices, D3DFORMAT indexFormat, UINT minIndex,
                       UINT numVertices, const void* vertices, UINT stride) {
    makeCurrent();
    setVertexKind(fvfLayout_);
    applyState();
    const UINT n = vertexCountOf(type, count);
    const uint8_t* cpu = static_cast<const uint8_t*>(vertices);
    if (!indices) {
        bindVertexArrays(fvfLayout_, cpu, uintptr_t(cpu), 0, stride, 0, n);
        glDrawArrays(glPrimitive(type), 0, GLsizei(n));
    } else {
        bindVertexArrays(fvfLayout_, cpu, uintptr_t(cpu), 0, stride, minIndex, numVertices);
        bindElementBuffer(0);
        gl.glDrawRangeElements(glPrimitive(type), minIndex, minIndex + numVertices - 1, GLsizei(n),
                               indexFormat == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices);
    }
    return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) {
    ZD3D_ENTRY("DrawPrimitiveUP");
    if (!vertices || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || count > 0xfffff) return D3DERR_INVALIDCALL;
    HRESULT hr;
    bool draw = drawChecks(&hr);
    if (FAILED(hr)) return hr;
    if (stride < fvfLayout_.stride) return D3DERR_INVALIDCALL;
    // Drawing from user memory leaves stream 0 unbound.
    bindRef(stream0_, static_cast<VertexBuffer*>(nullptr));
    stream0Offset_ = stream0Stride_ = 0;
    if (!draw || count == 0) return D3D_OK;
    return drawUp(type, count, nullptr, D3DFMT_UNKNOWN, 0, 0, vertices, stride);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                       const void* indices, D3DFORMAT indexFormat, const void* vertices, UINT stride) {
    ZD3D_ENTRY("DrawIndexedPrimitiveUP");
    if (!vertices || !indices || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || count > 0xfffff ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) || numVertices == 0)
        return D3DERR_INVALIDCALL;
    HRESULT hr;
    bool draw = drawChecks(&hr);
    if (FAILED(hr)) return hr;
    if (stride < fvfLayout_.stride) return D3DERR_INVALIDCALL;
    if (numVertices > 0xffffff || minIndex > 0xffffff) return D3DERR_INVALIDCALL;
    const UINT n = vertexCountOf(type, count);
    // Every index must name one of the vertices given; only the vertices
    // the indices reach are ever read.
    const UINT last = minIndex + numVertices;
    UINT lo = 0xffffffffu, hi = 0;
    auto check = [&](const auto* p) {
        for (UINT i = 0; i < n; ++i) {
            UINT v = p[i];
            if (v < minIndex || v >= last) return false;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return true;
    };
    if (!(indexFormat == D3DFMT_INDEX16 ? check(static_cast<const uint16_t*>(indices))
                                         : check(static_cast<const uint32_t*>(indices))))
        return D3DERR_INVALIDCALL;
    bindRef(stream0_, static_cast<VertexBuffer*>(nullptr));
    stream0Offset_ = stream0Stride_ = 0;
    bindRef(indices_, static_cast<IndexBuffer*>(nullptr));
    if (!draw || count == 0) return D3D_OK;
    return drawUp(type, count, indices, indexFormat, lo, hi - lo + 1, vertices, stride);
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) {
    ZD3D_ENTRY("DrawPrimitive");
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || count > 0xfffff) return D3DERR_INVALIDCALL;
    HRESULT hr;
    bool draw = drawChecks(&hr);
    if (FAILED(hr)) return hr;
    if (!stream0_ || stream0Stride_ < fvfLayout_.stride || stream0Stride_ == 0) return D3DERR_INVALIDCALL;
    const UINT n = vertexCountOf(type, count);
    const uint64_t endByte = uint64_t(stream0Offset_) + (uint64_t(start) + n) * stream0Stride_;
    if (n && endByte > stream0_->length) return D3DERR_INVALIDCALL;
    if (!draw || count == 0) return D3D_OK;
    makeCurrent();
    setVertexKind(fvfLayout_);
    applyState();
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
    if (FAILED(hr)) return hr;
    if (!stream0_ || !indices_ || stream0Stride_ < fvfLayout_.stride || stream0Stride_ == 0)
        return D3DERR_INVALIDCALL;
    const UINT n = vertexCountOf(type, count);
    const UINT isz = indices_->indexSize();
    if (uint64_t(startIndex) + n > indices_->length / isz) return D3DERR_INVALIDCALL;
    // Every vertex the indices reach must lie inside the vertex buffer.
    if (n) {
        UINT lo, hi;
        indices_->indexRange(startIndex, n, &lo, &hi);
        const int64_t available = int64_t(stream0_->length - stream0Offset_) / stream0Stride_;
        if (int64_t(lo) + baseVertex < 0 || int64_t(hi) + baseVertex >= available) return D3DERR_INVALIDCALL;
    }
    if (!draw || count == 0) return D3D_OK;
    makeCurrent();
    setVertexKind(fvfLayout_);
    applyState();
    const UINT vertexEnd = UINT(int64_t(stream0_->length - stream0Offset_) / stream0Stride_);
    const bool cpuWork = fvfLayout_.rhw || cache_->fog == FogSource::SpecularAlpha || cache_->fog == FogSource::W;
    bindVertexArrays(fvfLayout_, stream0_->data.data() + stream0Offset_, stream0Offset_, stream0_->glBuffer,
                     stream0Stride_, 0, cpuWork ? vertexEnd : 0);
    bindElementBuffer(indices_->glBuffer);
    gl.glDrawRangeElementsBaseVertex(glPrimitive(type), minIndex, minIndex + numVertices - 1, GLsizei(n),
                                     isz == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                     reinterpret_cast<const void*>(uintptr_t(startIndex) * isz), baseVertex);
    return D3D_OK;
}

// --- clear, present, pixels -------------------------------------------------------------
HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    ZD3D_ENTRY("Clear");
    if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) return D3DERR_INVALIDCALL;
    if (count && !rects) return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !depthStencil_->format.stencil) return D3DERR_INVALIDCALL;
    if (!(z >= 0.f && z <= 1.f)) return D3DERR_INVALIDCALL;
    if (isLost()) return D3D_OK;
    makeCurrent();
    if (dirty_ & DIRTY_FRAMEBUFFER) {
        applyFramebuffer();
        dirty_ &= ~DIRTY_FRAMEBUFFER;
    }
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        float f[4];
        colorToFloats(color, f);
        glClearColor(f[0], f[1], f[2], f[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glClearStencil(GLint(stencil & 0xff));
        glStencilMask(0xff);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // The viewport bounds every clear; the scissor too when it is on.
    RECT area = {LONG(viewport_.X), LONG(viewport_.Y), LONG(viewport_.X + viewport_.Width),
                 LONG(viewport_.Y + viewport_.Height)};
    if (rs_[D3DRS_SCISSORTESTENABLE]) {
        area.left = std::max(area.left, scissor_.left);
        area.top = std::max(area.top, scissor_.top);
        area.right = std::min(area.right, scissor_.right);
        area.bottom = std::min(area.bottom, scissor_.bottom);
    }
    setCap(cache_->enabled, CAP_SCISSOR, true);
    auto clearRect = [&](LONG l, LONG t, LONG r, LONG b) {
        l = std::max(l, area.left);
        t = std::max(t, area.top);
        r = std::min(r, area.right);
        b = std::min(b, area.bottom);
        if (l >= r || t >= b) return;
        glScissor(l, t, r - l, b - t);
        glClear(bits);
    };
    if (count == 0) {
        clearRect(area.left, area.top, area.right, area.bottom);
    } else {
        for (DWORD i = 0; i < count; ++i) clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
    dirty_ |= DIRTY_COLORWRITE | DIRTY_DEPTH | DIRTY_STENCIL | DIRTY_SCISSOR;
    return D3D_OK;
}

HRESULT Device::Present(const RECT* src, const RECT* dst, HWND override, const RGNDATA* dirtyRegion) {
    ZD3D_ENTRY("Present");
    (void)dirtyRegion;
    if (isLost()) return D3DERR_DEVICELOST;
    makeCurrent();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    RECT s = src ? *src : RECT{0, 0, LONG(pp.BackBufferWidth), LONG(pp.BackBufferHeight)};
    RECT d = dst ? *dst : RECT{0, 0, dw, dh};
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBuffer_->glTexture, 0);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    setCap(cache_->enabled, CAP_SCISSOR, false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const bool same = (s.right - s.left) == (d.right - d.left) && (s.bottom - s.top) == (d.bottom - d.top);
    // Top row first in the back buffer, bottom row first in the window.
    gl.glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, dh - d.top, d.right, dh - d.bottom,
                         GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window_);
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    dirty_ |= DIRTY_SCISSOR | DIRTY_COLORWRITE;
    zoltOnFramePresented(override ? override : presentHwnd_);
    return D3D_OK;
}

bool Device::readSurfacePixels(Surface* s, uint8_t* out, UINT pitch) {
    if (!s->colorTexture() || !s->format.bytesPerPixel || pitch % s->format.bytesPerPixel) return false;
    makeCurrent();
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->colorTexture(),
                              GLint(s->colorLevel()));
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(pitch / s->format.bytesPerPixel));
    glReadPixels(0, 0, GLsizei(s->width), GLsizei(s->height), s->format.glFormat, s->format.glType, out);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return glGetError() == GL_NO_ERROR;
}

void Device::writeSurfacePixels(Surface* s, const uint8_t* in, UINT pitch) {
    if (!s->colorTexture() || !s->format.bytesPerPixel) return;
    makeCurrent();
    bindUploadTexture(s->colorTexture());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / s->format.bytesPerPixel));
    glTexSubImage2D(GL_TEXTURE_2D, GLint(s->colorLevel()), 0, 0, GLsizei(s->width), GLsizei(s->height),
                    s->format.glFormat, s->format.glType, in);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

bool Device::capturePng(const char* path) {
    if (!path || !backBuffer_) return false;
    const UINT w = backBuffer_->width, h = backBuffer_->height;
    std::vector<uint8_t> bgra(size_t(w) * h * 4);
    const FormatInfo* argb = findFormat(D3DFMT_A8R8G8B8);
    // Read as 32-bit ARGB whatever the back buffer's format.
    Surface probe(this, Surface::Kind::BackBuffer, w, h, *argb, D3DPOOL_SYSTEMMEM, 0, false, Ownership::ContainerLevel);
    probe.glTexture = backBuffer_->glTexture;
    bool ok = readSurfacePixels(&probe, bgra.data(), w * 4);
    probe.glTexture = 0;
    if (!ok) return false;
    for (size_t i = 0; i < bgra.size(); i += 4) {
        std::swap(bgra[i], bgra[i + 2]);
        if (backBuffer_->format.format != D3DFMT_A8R8G8B8) bgra[i + 3] = 255;
    }
    return stbi_write_png(path, int(w), int(h), 4, bgra.data(), int(w) * 4) != 0;
}

} // namespace zolt_d3d9
