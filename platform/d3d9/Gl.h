// OpenGL entry points of the Direct3D 9 face. OpenGL 1.1 comes from the
// library; everything newer is fetched from the context once, since the
// context may come from EGL (headless) or GLX (a window).
#pragma once

#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

namespace zolt_d3d9 {

// Part of OpenGL 1.3's compatibility profile, which glext.h leaves to gl.h.
typedef void(APIENTRYP ZoltPfnClientActiveTexture)(GLenum texture);

// The single list of entry points, expanded once to declare the members of GlFunctions and once in
// loadGlFunctions to fill them, so the two cannot drift apart. To add a function, add one X(type,
// name) line and keep the trailing backslash on every line but the last. The name must be spelled
// exactly as OpenGL spells it, because the loader turns it into the lookup string. Each entry is
// also a requirement: if its lookup gives null, loadGlFunctions reports failure, so an optional
// function does not belong here.
#define ZOLT_GL_FUNCTIONS(X)                                                                                 \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                               \
    X(ZoltPfnClientActiveTexture, glClientActiveTexture)                                                     \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                           \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                                     \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                           \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                                 \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                                           \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                             \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                                         \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                                                   \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                                         \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                                   \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                                           \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers)                                                                   \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                                     \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                               \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                                     \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                                     \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                                               \
    X(PFNGLDRAWRANGEELEMENTSPROC, glDrawRangeElements)                                                       \
    X(PFNGLDRAWRANGEELEMENTSBASEVERTEXPROC, glDrawRangeElementsBaseVertex)                                   \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D)                                                 \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, glCompressedTexSubImage2D)                                           \
    X(PFNGLGENSAMPLERSPROC, glGenSamplers)                                                                   \
    X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                                                             \
    X(PFNGLBINDSAMPLERPROC, glBindSampler)                                                                   \
    X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)                                                       \
    X(PFNGLSAMPLERPARAMETERFPROC, glSamplerParameterf)                                                       \
    X(PFNGLSAMPLERPARAMETERFVPROC, glSamplerParameterfv)                                                     \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                                                       \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)                                               \
    X(PFNGLBLENDCOLORPROC, glBlendColor)                                                                     \
    X(PFNGLSTENCILFUNCSEPARATEPROC, glStencilFuncSeparate)                                                   \
    X(PFNGLSTENCILOPSEPARATEPROC, glStencilOpSeparate)                                                       \
    X(PFNGLSTENCILMASKSEPARATEPROC, glStencilMaskSeparate)                                                   \
    X(PFNGLSECONDARYCOLORPOINTERPROC, glSecondaryColorPointer)                                               \
    X(PFNGLFOGCOORDPOINTERPROC, glFogCoordPointer)                                                           \
    X(PFNGLFENCESYNCPROC, glFenceSync)                                                                       \
    X(PFNGLDELETESYNCPROC, glDeleteSync)                                                                     \
    X(PFNGLCLIENTWAITSYNCPROC, glClientWaitSync)                                                             \
    X(PFNGLPROVOKINGVERTEXPROC, glProvokingVertex)

// One function pointer for each entry of the list, under the OpenGL name, so a call reads
// gl.glBindBuffer(...) while OpenGL 1.1 functions are called directly, as glGetString is. The
// pointers are null until loadGlFunctions has run with a current context, and calling through one
// before that is undefined. After a failed load some may still be null, so its result has to be
// checked before the table is used.
struct GlFunctions {
// Turns one list entry into a member that starts as null. X(PFNGLBINDSAMPLERPROC, glBindSampler)
// becomes "PFNGLBINDSAMPLERPROC glBindSampler = nullptr;", and the loader later assigns that same
// member from the lookup of "glBindSampler".
#define ZOLT_GL_MEMBER(type, name) type name = nullptr;
    // No semicolon is needed here, since each expanded entry brings its own. The helper macro is
    // undefined straight afterwards, so it does not leak into the sources that include this
    // header, while the list itself stays defined because Gl.cpp expands it again.
    ZOLT_GL_FUNCTIONS(ZOLT_GL_MEMBER)
#undef ZOLT_GL_MEMBER
};

// Filled by loadGlFunctions on the first context; every later context of the
// process shares the same driver.
extern GlFunctions gl;
// False when some entry point is missing (the context is too old).
bool loadGlFunctions();
// Whether the driver takes DXTn blocks as they are (known after the first context).
extern bool gGlHasS3tc;

} // namespace zolt_d3d9
