// What the device last sent to OpenGL, so that nothing is sent twice, and
// the small translations both the state groups and the draws use. Local to
// the Direct3D 9 face.
#pragma once

#include "Device.h"

#include <cstring>

namespace zolt_d3d9 {

constexpr int UPLOAD_UNIT = MAX_STAGES; // a unit no stage draws with

enum ArrayBits : unsigned {
    ARRAY_VERTEX = 1u << 0,
    ARRAY_COLOR = 1u << 1,
    ARRAY_NORMAL = 1u << 2,
    ARRAY_SECONDARY = 1u << 3,
    ARRAY_FOG = 1u << 4,
    ARRAY_TEX0 = 1u << 8,
};

enum class FogSource { None, Depth, SpecularAlpha, W };

inline float asFloat(DWORD d) {
    float f;
    std::memcpy(&f, &d, 4);
    return f;
}

inline void colorToFloats(D3DCOLOR c, float out[4]) {
    out[0] = float((c >> 16) & 0xff) / 255.f;
    out[1] = float((c >> 8) & 0xff) / 255.f;
    out[2] = float(c & 0xff) / 255.f;
    out[3] = float((c >> 24) & 0xff) / 255.f;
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
        for (int& e : enabled)
            e = -1;
    }
};

enum CapSlot {
    CAP_DEPTH,
    CAP_BLEND,
    CAP_ALPHA,
    CAP_CULL,
    CAP_STENCIL,
    CAP_SCISSOR,
    CAP_FOG,
    CAP_LIGHTING,
    CAP_COLORMATERIAL,
    CAP_NORMALIZE,
    CAP_COLORSUM,
    CAP_OFFSET,
    CAP_COUNT
};
const GLenum CAP_NAMES[CAP_COUNT] = {
    GL_DEPTH_TEST, GL_BLEND,    GL_ALPHA_TEST,     GL_CULL_FACE, GL_STENCIL_TEST, GL_SCISSOR_TEST,
    GL_FOG,        GL_LIGHTING, GL_COLOR_MATERIAL, GL_NORMALIZE, GL_COLOR_SUM,    GL_POLYGON_OFFSET_FILL};

inline void setCap(int* cache, CapSlot slot, bool on) {
    if (cache[slot] == int(on))
        return;
    cache[slot] = int(on);
    if (on)
        glEnable(CAP_NAMES[slot]);
    else
        glDisable(CAP_NAMES[slot]);
}

} // namespace zolt_d3d9
