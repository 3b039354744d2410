// The render-state record. The driver's own GfxDriverState base is the state
// renderers *want*; the driver sends it to the device by differences.
#pragma once

#include "core/Types.h"

// Opaque reference to a device texture or surface owned by the driver (its
// texture table, its z-buffer records, or the caller for system textures).
// Holders never own it. It keeps its identity for the whole run, also across
// a lost device: only the device object behind it is released and re-made.
struct GfxTexture;

// Value sets. CompareFunction, StencilOp, BlendFactor and CullMode carry the
// Direct3D 9 numbers and go to the device unchanged; TextureFilter,
// ZBufferType and FogMode are the driver's own and are translated.
enum TextureFilter { FILTER_POINT = 0, FILTER_LINEAR = 1 };
enum ZBufferType { ZBUFFER_ON = 0, ZBUFFER_OFF = 1, ZBUFFER_NO_WRITE = 2 };
enum CompareFunction {
    COMPARE_NEVER = 1,
    COMPARE_LESS = 2,
    COMPARE_EQUAL = 3,
    COMPARE_LESS_EQUAL = 4,
    COMPARE_GREATER = 5,
    COMPARE_NOT_EQUAL = 6,
    COMPARE_GREATER_EQUAL = 7,
    COMPARE_ALWAYS = 8,
    COMPARE_UNINITIALIZED = 9
};
enum StencilOp {
    STENCIL_KEEP = 1,
    STENCIL_ZERO = 2,
    STENCIL_REPLACE = 3,
    STENCIL_INCR_SAT = 4,
    STENCIL_DECR_SAT = 5,
    STENCIL_INVERT = 6,
    STENCIL_INCR = 7,
    STENCIL_DECR = 8,
    STENCIL_UNINITIALIZED = 9
};
enum BlendFactor {
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRC_COLOR = 3,
    BLEND_INV_SRC_COLOR = 4,
    BLEND_SRC_ALPHA = 5,
    BLEND_INV_SRC_ALPHA = 6,
    BLEND_DEST_ALPHA = 7,
    BLEND_INV_DEST_ALPHA = 8,
    BLEND_DEST_COLOR = 9,
    BLEND_INV_DEST_COLOR = 10,
    BLEND_SRC_ALPHA_SAT = 11,
    BLEND_BOTH_SRC_ALPHA = 12,
    BLEND_BOTH_INV_SRC_ALPHA = 13
};
enum CullMode { CULL_NONE = 1, CULL_CLOCKWISE = 2, CULL_COUNTER_CLOCKWISE = 3 };
enum FogMode { FOG_OFF = 0, FOG_VERTEX_SHADER = 1, FOG_FIXED_FUNCTION = 2 };

// The names the state dump prints; "UNKNOWN" for any other value.
const char* textureFilterName(int value);
const char* zBufferTypeName(int value);
const char* compareFunctionName(int value);
const char* stencilOpName(int value);
const char* blendFactorName(int value);
const char* cullModeName(int value);
const char* fogModeName(int value);

struct SamplerStage {
    int filter = FILTER_LINEAR;
    bool tileU = true; // true: wrap, false: clamp
    bool tileV = true;
    bool tileW = true;
    GfxTexture* texture = nullptr; // null: no texture
};

class GfxDriverState {
  public:
    static const int SAMPLER_STAGES = 8;
    static const int RENDER_TARGETS = 4;

    GfxDriverState();
    virtual ~GfxDriverState();
    // Debug listing of the record to the log.
    virtual void dump();

    // Every field its default; dirty is left as it was.
    void setDefaults();
    // Every field, dirty included.
    void copyFrom(const GfxDriverState& other);

    // Set by every writer of a wanted field; nothing clears it.
    bool dirty = false;
    SamplerStage samplerStages[SAMPLER_STAGES];
    // Null at 0: the default render target; null at 1 to 3: nothing bound.
    GfxTexture* renderTargets[RENDER_TARGETS];
    // Null: the device's own depth-stencil surface.
    GfxTexture* zBuffer;
    bool stencilTest;
    bool twoSidedStencil; // the backward set applies to counter-clockwise faces
    int stencilRef;
    int stencilFunc, stencilFailOp, stencilPassOp, stencilZFailOp;
    int backStencilFunc, backStencilFailOp, backStencilPassOp, backStencilZFailOp;
    int zBufferType;
    int zFunction;
    bool blending;
    int blendDestination;
    int blendSource;
    bool alphaTest;
    int alphaFunction;
    int alphaRef; // 0..255
    int cullMode;
    int fogMode;
    u32 fogColor;   // 0xAARRGGBB
    float fogBegin; // distance where linear fog starts
    float fogEnd;   // distance where linear fog is full
    bool colorWrite;
};
