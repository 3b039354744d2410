// D3D's fixed-function state sent to OpenGL's fixed function and texture
// combiners, by groups and only when changed: framebuffer, transforms,
// lighting, texture stages and samplers, fog and rasterisation.
#include "Device.h"
#include "GlCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zolt_d3d9 {

namespace {

// Both APIs list the eight comparisons in the same order, D3D from 1 and OpenGL from GL_NEVER, so
// an offset is enough: D3DCMP_LESSEQUAL is 4, and GL_NEVER + 3 is GL_LEQUAL.
GLenum glCompare(DWORD f) {
    // A value outside the range, such as 0, becomes a test that passes everything, so drawing goes
    // on instead of raising an OpenGL error.
    if (f < D3DCMP_NEVER || f > D3DCMP_ALWAYS)
        return GL_ALWAYS;
    return GL_NEVER + (f - D3DCMP_NEVER);
}

// The two BOTH... factors set source and destination together and so are dealt with in blendPair
// before this is called; here they would fall to GL_ONE like an unknown value.
GLenum glBlendFactor(DWORD b) {
    switch (b) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
        // Reads the colour that applyRaster sets with glBlendColor from D3DRS_BLENDFACTOR.
        return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

// With a BOTH... source factor the destination factor passed in is ignored: BOTHSRCALPHA always
// gives source alpha and one minus source alpha, even if dst says D3DBLEND_ZERO.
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

// Both APIs take SUBTRACT as source minus destination and REVSUBTRACT as destination minus source,
// so the operands need no swapping. MIN and MAX ignore the blend factors.
GLenum glBlendOp(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// The names cross over: D3D's INCRSAT stops at the top, which OpenGL calls GL_INCR, while D3D's
// INCR wraps. With 8 stencil bits, 255 stays 255 under INCRSAT and becomes 0 under INCR.
GLenum glStencilOp(DWORD op) {
    switch (op) {
    case D3DSTENCILOP_ZERO:
        return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
        return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
        return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
        return GL_DECR;
    case D3DSTENCILOP_INVERT:
        return GL_INVERT;
    case D3DSTENCILOP_INCR:
        return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

GLenum glAddress(DWORD a) {
    switch (a) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        // Not GL_CLAMP, which would mix the border colour into linear filtering at the edges.
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
        // Mirrors once around 0 and then holds the edge: -0.3 reads at 0.3, and -2 reads at the
        // edge for 1.
        return GL_MIRROR_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

} // namespace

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
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, tex,
                                      GLint(level));
            c.colorAttachment[i] = tex;
            c.colorLevel[i] = level;
        }
        // Gaps keep their place, since a draw buffer's index must match its target's. With targets
        // 0 and 2 set, the list is attachment 0, GL_NONE, attachment 2, and count ends as 3.
        buffers[i] = tex ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        if (tex)
            count = i + 1;
    }
    // With no colour target one entry is still passed, and it is GL_NONE: colour output is off and
    // depth alone is drawn.
    gl.glDrawBuffers(count ? count : 1, buffers);
    GLuint rb = depthStencil_ ? depthStencil_->glRenderbuffer : 0;
    bool stencil = depthStencil_ && depthStencil_->format.stencil;
    if (c.depthAttachment != rb || c.depthHasStencil != stencil) {
        // Clears both the depth and the stencil point before attaching. Going from a depth-stencil
        // buffer to a depth-only one would otherwise leave the old buffer on the stencil point.
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        if (rb)
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                         stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                         GL_RENDERBUFFER, rb);
        c.depthAttachment = rb;
        c.depthHasStencil = stencil;
    }
    // The matrix for pre-transformed vertices depends on the target's size. As the bits are raised
    // here, the caller must test them after this call, not before.
    dirty_ |= DIRTY_TRANSFORM | DIRTY_SCISSOR;
}

// Sets viewport, depth range and both matrices in one of two ways, chosen by the vertex kind. Both
// ways end in model-view mode, on which applyLighting relies when it pushes its matrix.
void Device::applyTransforms() {
    const bool pre = (cache_->vertexKind & 1) != 0;
    const Surface* rt = renderTargets_[0];
    // With no target a size of 1 by 1 stands in, which keeps the divisions below from dividing by
    // zero.
    const float w = rt ? float(rt->width) : 1.f, h = rt ? float(rt->height) : 1.f;
    float m[16] = {};
    if (pre) {
        // Pre-transformed positions count from the corner of the target, not of the viewport, so
        // the whole target is used and viewport_ is left out, its depth range included.
        glViewport(0, 0, GLsizei(w), GLsizei(h));
        glDepthRange(0.0, 1.0);
        // Pixels to clip space, with D3D's pixel centres.
        m[0] = 2.f / w;
        // Positive, so y is not flipped: pixel row 0 goes to OpenGL's lowest row, which is the
        // first row in storage and thus D3D's top one.
        m[5] = 2.f / h;
        m[10] = 2.f;
        // D3D puts pixel centres on whole numbers, OpenGL on halves. With a width of 800, x = 0
        // gives 1/800 - 1 = -0.99875, which the viewport turns into 0.5, the centre of the first
        // pixel; x = 799 lands on 799.5.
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
        // Y goes in unchanged, without the usual height minus Y, because the rows are stored from
        // the top down.
        glViewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
        glDepthRange(vp.MinZ, vp.MaxZ);
        // After D3D's projection: y flipped into top-row-first storage, the
        // half-pixel move, and depth 0..1 widened to -1..1.
        m[0] = 1.f;
        m[5] = -1.f;
        m[10] = 2.f;
        // This term is multiplied by the vertex's w, so after the perspective divide it is a fixed
        // move of 1/Width. For a viewport 800 wide that is 1/800 times 400, or half a pixel, at
        // whatever depth the vertex lies.
        m[12] = 1.f / float(vp.Width);
        m[13] = 1.f / float(vp.Height);
        m[14] = -1.f;
        m[15] = 1.f;
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(m);
        // OpenGL multiplies on the right, so a vertex meets the projection first and the
        // correction matrix loaded above afterwards.
        glMultMatrixf(&projection_.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        // View first, then world, so that vertices go through world before view. Keeping these two
        // apart from the projection gives OpenGL true eye-space positions, which lighting and
        // depth fog need.
        glLoadMatrixf(&view_.m[0][0]);
        glMultMatrixf(&world_.m[0][0]);
    }
}

void Device::applyLighting() {
    GlCache& c = *cache_;
    const bool pre = (c.vertexKind & 1) != 0;
    const bool hasDiffuse = (c.vertexKind & 2) != 0;
    // Pre-transformed vertices are not lit, whatever D3DRS_LIGHTING says.
    const bool lighting = rs_[D3DRS_LIGHTING] && !pre;
    c.lighting = lighting;
    setCap(c.enabled, CAP_LIGHTING, lighting);
    const bool specular = rs_[D3DRS_SPECULARENABLE] != 0;
    // The separate specular colour is added only to unlit vertices that carry one of their own.
    c.specularSum = specular && !lighting && (c.vertexKind & 8);
    setCap(c.enabled, CAP_COLORSUM, c.specularSum);
    // Unlit vertices use their colours as they are. Material and light values are not sent here,
    // so this function has to run again when lighting is switched on.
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
    // While colour tracking is on, OpenGL ignores glMaterial for the tracked values, which is why
    // it is switched off just before.
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material_.Diffuse.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material_.Ambient.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? &material_.Specular.r : zero);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material_.Emissive.r);
    // OpenGL rejects a shininess outside 0 to 128 and would keep the former one.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material_.Power, 0.f, 128.f));
    if (rs_[D3DRS_COLORVERTEX] && hasDiffuse) {
        const bool d = rs_[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        const bool a = rs_[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
        const bool e = rs_[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1;
        // OpenGL tracks one choice at a time, so they are ranked: diffuse with ambient, then
        // diffuse, then ambient, then emission. If diffuse and emissive both ask for the vertex
        // colour, diffuse gets it and emission keeps the material's value. Zero means nothing is
        // tracked.
        GLenum mode = d && a ? GL_AMBIENT_AND_DIFFUSE : d ? GL_DIFFUSE : a ? GL_AMBIENT : e ? GL_EMISSION : 0;
        if (mode) {
            // The mode is set before tracking is enabled; the other way round, the current colour
            // would at once overwrite what the previous mode tracked.
            glColorMaterial(GL_FRONT_AND_BACK, mode);
            setCap(c.enabled, CAP_COLORMATERIAL, true);
        }
    }
    // D3D lights are given in world space: send them through the view matrix.
    glPushMatrix();
    // OpenGL transforms a light's position and direction by the model-view matrix of the moment.
    // The world matrix is left out, or lights would move with each model; a change of view means
    // sending the lights again.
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
            // D3D gives the way the light travels, OpenGL wants the way towards it: light shining
            // down, (0, -1, 0), becomes (0, 1, 0). The final 0 marks it as infinitely far away.
            const float dir[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.f};
            glLightfv(id, GL_POSITION, dir);
            // This slot may have held a spot light before, and its cone would stay without this
            // reset.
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
                // Phi is the whole outer cone in radians, the cutoff is half a cone in degrees: a
                // Phi of 1.5708 gives 0.7854 times 57.29578, or 45 degrees. Apart from the special
                // value 180, OpenGL accepts only 0 to 90.
                glLightf(id, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 57.29578f, 0.f, 90.f));
                glLightf(id, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.f, 128.f));
            } else {
                glLightf(id, GL_SPOT_CUTOFF, 180.f);
            }
        }
    }
    // Brings back the view and world product for the vertices; the lights already hold their
    // eye-space values.
    glPopMatrix();
}

namespace {

// Sets one input of the active unit's colour or alpha combiner from a D3D argument: the low bits
// choose the source, the flags how it is read. D3DTA_TEXTURE with D3DTA_COMPLEMENT, for example,
// reads one minus the texture colour.
void combinerSource(bool alpha, int index, DWORD arg) {
    GLenum src;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_CURRENT:
    case D3DTA_TEMP:
        // On the first unit GL_PREVIOUS is the primary colour, which matches D3D, where the
        // current colour at stage 0 is the diffuse one.
        src = GL_PREVIOUS;
        break;
    case D3DTA_TEXTURE:
        src = GL_TEXTURE;
        break;
    case D3DTA_TFACTOR:
    case D3DTA_CONSTANT:
        // The unit's constant colour, which applyStages fills from D3DRS_TEXTUREFACTOR.
        src = GL_CONSTANT;
        break;
    default:
        src = GL_PRIMARY_COLOR;
        break;
    }
    GLenum op;
    bool complement = (arg & D3DTA_COMPLEMENT) != 0;
    // The alpha combiner accepts only alpha operands, so it takes this branch even without the
    // replicate flag.
    if (alpha || (arg & D3DTA_ALPHAREPLICATE))
        op = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    else
        op = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    glTexEnvi(GL_TEXTURE_ENV, (alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB) + index, GLint(src));
    glTexEnvi(GL_TEXTURE_ENV, (alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB) + index, GLint(op));
}

// For inputs fixed by the operation itself, where no D3D argument and so no flags exist.
void combinerSourceRaw(bool alpha, int index, GLenum src, GLenum op) {
    glTexEnvi(GL_TEXTURE_ENV, (alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB) + index, GLint(src));
    glTexEnvi(GL_TEXTURE_ENV, (alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB) + index, GLint(op));
}

// Sets one half, colour or alpha, of the active unit's combiner, so the caller must select the
// unit first. It starts from a plain two-input modulate, and the switch changes only what differs;
// D3DTOP_MODULATE and operations not listed keep that start.
void setCombiner(bool alpha, DWORD op, DWORD a1, DWORD a2, DWORD a0) {
    GLenum mode = GL_MODULATE;
    float scale = 1.f;
    int sources = 2;
    switch (op) {
    case D3DTOP_DISABLE:
        mode = GL_REPLACE;
        // A disabled half passes the previous stage's value through; this matters for alpha when
        // only the colour operation is in use.
        a1 = D3DTA_CURRENT;
        sources = 1;
        break;
    case D3DTOP_SELECTARG1:
        mode = GL_REPLACE;
        sources = 1;
        break;
    case D3DTOP_SELECTARG2:
        mode = GL_REPLACE;
        // GL_REPLACE reads only input 0, so the second argument is moved there.
        a1 = a2;
        sources = 1;
        break;
    case D3DTOP_MODULATE2X:
        scale = 2.f;
        break;
    case D3DTOP_MODULATE4X:
        scale = 4.f;
        break;
    case D3DTOP_ADD:
    case D3DTOP_ADDSMOOTH:
        mode = GL_ADD;
        break;
    case D3DTOP_ADDSIGNED:
        // Adds and takes away one half: 0.75 and 0.5 give 0.75. The 2X form doubles that to 1.5,
        // which is then clamped to 1.
        mode = GL_ADD_SIGNED;
        break;
    case D3DTOP_ADDSIGNED2X:
        mode = GL_ADD_SIGNED;
        scale = 2.f;
        break;
    case D3DTOP_SUBTRACT:
        mode = GL_SUBTRACT;
        break;
    case D3DTOP_DOTPRODUCT3:
        // GL_DOT3_RGBA writes the result to alpha as well, whatever the alpha combiner says.
        // OpenGL has no dot product for the alpha half, so that half is set to modulate.
        mode = alpha ? GL_MODULATE : GL_DOT3_RGBA;
        break;
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDTEXTUREALPHAPM:
    case D3DTOP_BLENDCURRENTALPHA:
    case D3DTOP_LERP:
        // Gives input 0 times input 2 plus input 1 times one minus input 2. With a factor of 0.25,
        // arguments 1 and 0 blend to 0.25.
        mode = GL_INTERPOLATE;
        sources = 3;
        break;
    default:
        break;
    }
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB, GLint(mode));
    // Sent even when it is 1, or a unit that used a 2X or 4X operation before would go on
    // multiplying.
    glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
    combinerSource(alpha, 0, a1);
    // Inputs the mode does not read keep their old settings, which have no effect on the result.
    if (sources >= 2)
        combinerSource(alpha, 1, a2);
    if (sources == 3) {
        switch (op) {
        case D3DTOP_BLENDDIFFUSEALPHA:
            combinerSourceRaw(alpha, 2, GL_PRIMARY_COLOR, GL_SRC_ALPHA);
            break;
        case D3DTOP_BLENDTEXTUREALPHA:
        case D3DTOP_BLENDTEXTUREALPHAPM:
            combinerSourceRaw(alpha, 2, GL_TEXTURE, GL_SRC_ALPHA);
            break;
        case D3DTOP_BLENDFACTORALPHA:
            combinerSourceRaw(alpha, 2, GL_CONSTANT, GL_SRC_ALPHA);
            break;
        case D3DTOP_BLENDCURRENTALPHA:
            combinerSourceRaw(alpha, 2, GL_PREVIOUS, GL_SRC_ALPHA);
            break;
        default:
            combinerSource(alpha, 2, a0);
            break; // LERP: arg0 chooses between arg1 and arg2
        }
    }
}

} // namespace

// Programs one texture unit per stage: on or off, texture, combiner and constant colour, each
// compared with the cache first. The cached entries stay true for units that are switched off, so
// such a unit can come back with few calls.
void Device::applyStages() {
    GlCache& c = *cache_;
    int active = 0;
    // The first disabled colour operation ends the chain, whatever follows: with MODULATE,
    // DISABLE, ADD only stage 0 is active.
    while (active < MAX_STAGES && tss_[active][D3DTSS_COLOROP] != D3DTOP_DISABLE)
        ++active;
    for (int u = 0; u < MAX_STAGES; ++u) {
        const bool on = u < active;
        // A unit that is not wanted and already off is passed over before the active unit is
        // switched.
        if (!on && !c.textureEnabled[u])
            continue;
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
            // The environment mode belongs to the unit and outlasts glDisable; without it the
            // combiner settings below would be ignored.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        }
        // An empty stage samples opaque white.
        Texture* t = textures_[u];
        // White leaves a modulate unchanged, so a stage without a texture shows the other
        // argument. A texture object with no OpenGL name yet is treated the same way.
        GLuint name = t && t->glTexture ? t->glTexture : whiteTexture_;
        if (c.boundTexture[u] != name) {
            glBindTexture(GL_TEXTURE_2D, name);
            c.boundTexture[u] = name;
        }
        const DWORD* s = tss_[u];
        // Packs two operations of 5 bits and six arguments of 6 bits into bits 0 to 45. Six bits
        // hold the source and both the complement and the replicate flag. Bit 63 is always set, so
        // a key can never be 0 and a zeroed cache entry matches none.
        uint64_t key =
            (uint64_t(s[D3DTSS_COLOROP] & 0x1f) << 0) | (uint64_t(s[D3DTSS_COLORARG1] & 0x3f) << 5) |
            (uint64_t(s[D3DTSS_COLORARG2] & 0x3f) << 11) | (uint64_t(s[D3DTSS_COLORARG0] & 0x3f) << 17) |
            (uint64_t(s[D3DTSS_ALPHAOP] & 0x1f) << 23) | (uint64_t(s[D3DTSS_ALPHAARG1] & 0x3f) << 28) |
            (uint64_t(s[D3DTSS_ALPHAARG2] & 0x3f) << 34) | (uint64_t(s[D3DTSS_ALPHAARG0] & 0x3f) << 40) |
            (uint64_t(1) << 63);
        if (c.combiner[u] != key) {
            c.combiner[u] = key;
            setCombiner(false, s[D3DTSS_COLOROP], s[D3DTSS_COLORARG1], s[D3DTSS_COLORARG2],
                        s[D3DTSS_COLORARG0]);
            setCombiner(true, s[D3DTSS_ALPHAOP], s[D3DTSS_ALPHAARG1], s[D3DTSS_ALPHAARG2],
                        s[D3DTSS_ALPHAARG0]);
        }
        // D3D has one texture factor, OpenGL a constant colour for each unit, so each active unit
        // gets its own copy. The separate flag is needed because every 32-bit value is a possible
        // colour and none could mean unset.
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

// Returns the sampler object for a stage's settings, making it on first use. The key holds the
// border colour in bits 0 to 31, three address modes and three filters of 3 bits each from bit 32,
// the mip level in 4 bits from 50 and the anisotropy in 5 bits from 54; the last two are capped so
// they cannot spill into other fields.
GLuint Device::samplerFor(int stage) {
    const DWORD* p = samp_[stage];
    uint64_t key = uint64_t(p[D3DSAMP_BORDERCOLOR]) | (uint64_t(p[D3DSAMP_ADDRESSU] & 7) << 32) |
                   (uint64_t(p[D3DSAMP_ADDRESSV] & 7) << 35) | (uint64_t(p[D3DSAMP_ADDRESSW] & 7) << 38) |
                   (uint64_t(p[D3DSAMP_MAGFILTER] & 7) << 41) | (uint64_t(p[D3DSAMP_MINFILTER] & 7) << 44) |
                   (uint64_t(p[D3DSAMP_MIPFILTER] & 7) << 47) |
                   (uint64_t(std::min<DWORD>(p[D3DSAMP_MAXMIPLEVEL], 15)) << 50) |
                   (uint64_t(std::min<DWORD>(p[D3DSAMP_MAXANISOTROPY], 31)) << 54);
    auto it = samplers_.find(key);
    if (it != samplers_.end())
        return it->second;
    GLuint s;
    gl.glGenSamplers(1, &s);
    gl.glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(glAddress(p[D3DSAMP_ADDRESSU])));
    gl.glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(glAddress(p[D3DSAMP_ADDRESSV])));
    gl.glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GLint(glAddress(p[D3DSAMP_ADDRESSW])));
    // D3DTEXF_ANISOTROPIC and the higher filter values count as linear, as magnification has no
    // setting of its own for them.
    const bool magLinear = p[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
    const bool minLinear = p[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    GLenum minFilter;
    switch (p[D3DSAMP_MIPFILTER]) {
    case D3DTEXF_NONE:
        // Without a mip filter only the base level is read, so a texture lacking a full mip chain
        // can still be sampled.
        minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
        break;
    case D3DTEXF_POINT:
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        break;
    default:
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        break;
    }
    gl.glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    gl.glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    // D3D's maximum mip level is the most detailed one allowed, which is OpenGL's lowest level of
    // detail. A value of 2 keeps a 256-pixel texture at 64 pixels or smaller.
    gl.glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, float(p[D3DSAMP_MAXMIPLEVEL]));
    float border[4];
    colorToFloats(p[D3DSAMP_BORDERCOLOR], border);
    gl.glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
    if (p[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC && p[D3DSAMP_MAXANISOTROPY] > 1) {
        gl.glSamplerParameterf(s, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY */, float(p[D3DSAMP_MAXANISOTROPY]));
        // A driver without anisotropic filtering answers with an error. It is drained here so that
        // a later error check does not report it; the sampler then works without the feature.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    samplers_[key] = s;
    return s;
}

// Must follow applyStages, which sets activeStages. Units past that count keep their old sampler,
// which does not matter while they are off.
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

// Chooses where fog comes from and sets OpenGL's fog to match. Table fog wins over vertex fog.
// Untransformed vertices with a fog mode use depth, pre-transformed ones with table fog use a
// coordinate of their own, and where no mode applies the specular alpha carries the fog, if the
// vertex has a specular colour.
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
    if (src == FogSource::None)
        return;
    float color[4];
    colorToFloats(rs_[D3DRS_FOGCOLOR], color);
    glFogfv(GL_FOG_COLOR, color);
    if (src == FogSource::SpecularAlpha) {
        glFogi(GL_FOG_MODE, GL_LINEAR);
        // With start 0 and end 1 the fog factor is one minus the coordinate: 0 keeps the
        // fragment's colour and 1 gives the full fog colour.
        glFogf(GL_FOG_START, 0.f);
        glFogf(GL_FOG_END, 1.f);
        glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
        return;
    }
    glFogi(GL_FOG_MODE, mode == D3DFOG_EXP ? GL_EXP : mode == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR);
    // Start, end and density are floats kept as raw bits in the state table; converting the number
    // instead of the bits would give huge values.
    glFogf(GL_FOG_START, asFloat(rs_[D3DRS_FOGSTART]));
    glFogf(GL_FOG_END, asFloat(rs_[D3DRS_FOGEND]));
    glFogf(GL_FOG_DENSITY, asFloat(rs_[D3DRS_FOGDENSITY]));
    // For GL_FOG_COORD the draw has to supply a coordinate with each vertex; GL_FRAGMENT_DEPTH
    // makes OpenGL work out the distance itself.
    glFogi(GL_FOG_COORD_SRC, src == FogSource::W ? GL_FOG_COORD : GL_FRAGMENT_DEPTH);
}

// Sends only the groups whose bits are set, and does not clear the bits; that is left to the
// caller.
void Device::applyRaster() {
    GlCache& c = *cache_;
    if (dirty_ & DIRTY_DEPTH) {
        // Any value but D3DZB_FALSE counts, so D3DZB_USEW also gets the ordinary depth test.
        setCap(c.enabled, CAP_DEPTH, rs_[D3DRS_ZENABLE] != D3DZB_FALSE);
        glDepthMask(rs_[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        glDepthFunc(glCompare(rs_[D3DRS_ZFUNC]));
        float bias = asFloat(rs_[D3DRS_DEPTHBIAS]), slope = asFloat(rs_[D3DRS_SLOPESCALEDEPTHBIAS]);
        const bool offset = bias != 0.f || slope != 0.f;
        setCap(c.enabled, CAP_OFFSET, offset);
        // D3D's bias is a part of the 0 to 1 depth range, OpenGL's is counted in steps of the
        // depth buffer. The factor is 2 to the power 24 less 1, the steps of a 24-bit buffer: a
        // bias of 0.00001 becomes about 168 steps.
        if (offset)
            glPolygonOffset(slope, bias * 16777215.f);
    }
    if (dirty_ & DIRTY_BLEND) {
        const bool on = rs_[D3DRS_ALPHABLENDENABLE] != 0;
        setCap(c.enabled, CAP_BLEND, on);
        // Factors are sent only while blending is on, so switching it on must raise DIRTY_BLEND to
        // bring over those changed in the meantime.
        if (on) {
            GLenum s, d, sa, da;
            blendPair(rs_[D3DRS_SRCBLEND], rs_[D3DRS_DESTBLEND], &s, &d);
            GLenum op = glBlendOp(rs_[D3DRS_BLENDOP]), opa = op;
            // Without separate alpha blending, alpha follows the colour factors and operation, and
            // the alpha states are ignored.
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
        // The reference is a byte in D3D and a fraction in OpenGL: 128 becomes 128 / 255, about
        // 0.502. Higher bits are dropped.
        if (on)
            glAlphaFunc(glCompare(rs_[D3DRS_ALPHAFUNC]), float(rs_[D3DRS_ALPHAREF] & 0xff) / 255.f);
    }
    if (dirty_ & DIRTY_RASTER) {
        DWORD cull = rs_[D3DRS_CULLMODE];
        setCap(c.enabled, CAP_CULL, cull == D3DCULL_CW || cull == D3DCULL_CCW);
        // Top-row-first storage turns D3D's clockwise into GL's counter-clockwise.
        if (cull == D3DCULL_CW)
            glCullFace(GL_FRONT);
        if (cull == D3DCULL_CCW)
            glCullFace(GL_BACK);
        DWORD fill = rs_[D3DRS_FILLMODE];
        glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT       ? GL_POINT
                                         : fill == D3DFILL_WIREFRAME ? GL_LINE
                                                                     : GL_FILL);
        glShadeModel(rs_[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
        // D3DRS_POINTSIZE also holds float bits. The lower limit matters because OpenGL rejects a
        // size of 0 or less.
        glPointSize(std::clamp(asFloat(rs_[D3DRS_POINTSIZE]), 1.f, 64.f));
    }
    if (dirty_ & DIRTY_STENCIL) {
        const bool on = rs_[D3DRS_STENCILENABLE] != 0;
        setCap(c.enabled, CAP_STENCIL, on);
        if (on) {
            const GLint ref = GLint(rs_[D3DRS_STENCILREF] & 0xff);
            const GLuint mask = rs_[D3DRS_STENCILMASK];
            // D3D's clockwise triangles are OpenGL's front faces here, so the plain stencil states
            // go to GL_FRONT and the CCW ones to GL_BACK.
            gl.glStencilFuncSeparate(GL_FRONT, glCompare(rs_[D3DRS_STENCILFUNC]), ref, mask);
            gl.glStencilOpSeparate(GL_FRONT, glStencilOp(rs_[D3DRS_STENCILFAIL]),
                                   glStencilOp(rs_[D3DRS_STENCILZFAIL]), glStencilOp(rs_[D3DRS_STENCILPASS]));
            if (rs_[D3DRS_TWOSIDEDSTENCILMODE]) {
                gl.glStencilFuncSeparate(GL_BACK, glCompare(rs_[D3DRS_CCW_STENCILFUNC]), ref, mask);
                gl.glStencilOpSeparate(GL_BACK, glStencilOp(rs_[D3DRS_CCW_STENCILFAIL]),
                                       glStencilOp(rs_[D3DRS_CCW_STENCILZFAIL]),
                                       glStencilOp(rs_[D3DRS_CCW_STENCILPASS]));
            } else {
                // Back faces get the same settings as front ones; otherwise those of an earlier
                // two-sided draw would stay in force.
                gl.glStencilFuncSeparate(GL_BACK, glCompare(rs_[D3DRS_STENCILFUNC]), ref, mask);
                gl.glStencilOpSeparate(GL_BACK, glStencilOp(rs_[D3DRS_STENCILFAIL]),
                                       glStencilOp(rs_[D3DRS_STENCILZFAIL]),
                                       glStencilOp(rs_[D3DRS_STENCILPASS]));
            }
        }
        // Sent even with the stencil test off, since glClear obeys this mask too.
        glStencilMask(rs_[D3DRS_STENCILWRITEMASK]);
    }
    if (dirty_ & DIRTY_COLORWRITE) {
        // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha: a value of 7 writes colour and
        // leaves alpha alone.
        DWORD m = rs_[D3DRS_COLORWRITEENABLE];
        glColorMask((m & 1) ? GL_TRUE : GL_FALSE, (m & 2) ? GL_TRUE : GL_FALSE, (m & 4) ? GL_TRUE : GL_FALSE,
                    (m & 8) ? GL_TRUE : GL_FALSE);
    }
    if (dirty_ & DIRTY_SCISSOR) {
        const bool on = rs_[D3DRS_SCISSORTESTENABLE] != 0;
        setCap(c.enabled, CAP_SCISSOR, on);
        // The top goes in as OpenGL's lower edge without a flip, because row 0 in storage is the
        // top row. Left 10, top 20, right 110, bottom 70 give a box at 10, 20 that is 100 wide and
        // 50 high.
        if (on)
            glScissor(scissor_.left, scissor_.top, scissor_.right - scissor_.left,
                      scissor_.bottom - scissor_.top);
    }
}

} // namespace zolt_d3d9
