/*
 * Fills, copies and prints the render-state record, and turns its numeric values into names for
 * the log. Construction goes through setDefaults, so a fresh record is complete; the driver's
 * resetState then uses copyFrom to put a stored default record over the wanted one. The dump
 * passes each mode value through a name table that tolerates bad numbers, so it can print a record
 * holding invalid modes. A new field has to be added to setDefaults, copyFrom and dump by hand.
 */
#include "graphics/GfxDriverState.h"

#include <cstdint>

#include "core/Color.h"
#include "core/Log.h"

namespace {

// names must hold at least count entries. A null slot marks a number the set does not use: with
// the cull table, value 0 gives UNKNOWN, 3 the last name, and 4 fails the range check.
const char* nameIn(const char* const* names, int count, int value) {
    if (value < 0 || value >= count || !names[value])
        return "UNKNOWN";
    return names[value];
}

// Debug output only: a pointer as the int the log format expects.
int pointerAsInt(const void* p) {
    // In a 64-bit build the upper half of the address is lost, so two different pointers can print
    // alike; null still prints 0.
    return static_cast<int>(reinterpret_cast<intptr_t>(p));
}

} // namespace

const char* textureFilterName(int value) {
    static const char* const names[] = {"point", "linear"};
    return nameIn(names, 2, value);
}

const char* zBufferTypeName(int value) {
    static const char* const names[] = {"on", "off", "no-write"};
    return nameIn(names, 3, value);
}

const char* compareFunctionName(int value) {
    // The numbers start at 1, so slot 0 is null but counted: ten slots for values 1 to 9, with 4
    // landing on less-equal.
    static const char* const names[] = {nullptr,   "never",     "less",          "equal",  "less-equal",
                                        "greater", "not-equal", "greater-equal", "always", "uninitialized"};
    return nameIn(names, 10, value);
}

const char* stencilOpName(int value) {
    static const char* const names[] = {nullptr,    "keep",   "zero", "replace", "incr-sat",
                                        "decr-sat", "invert", "incr", "decr",    "uninitialized"};
    return nameIn(names, 10, value);
}

const char* blendFactorName(int value) {
    // The order must follow BlendFactor, since the value is the index: 5 gives src-alpha, 13 the
    // last entry.
    static const char* const names[] = {nullptr,
                                        "zero",
                                        "one",
                                        "src-color",
                                        "inv-src-color",
                                        "src-alpha",
                                        "inv-src-alpha",
                                        "dest-alpha",
                                        "inv-dest-alpha",
                                        "dest-color",
                                        "inv-dest-color",
                                        "src-alpha-sat",
                                        "both-src-alpha",
                                        "both-inv-src-alpha"};
    return nameIn(names, 14, value);
}

const char* cullModeName(int value) {
    static const char* const names[] = {nullptr, "none", "clock-wise", "counter-clock-wise"};
    return nameIn(names, 4, value);
}

const char* fogModeName(int value) {
    static const char* const names[] = {"off", "vertex-shader", "fixed-function"};
    return nameIn(names, 3, value);
}

GfxDriverState::GfxDriverState() {
    // The render targets, z-buffer and scalar modes have no initialisers of their own and would
    // otherwise hold indeterminate values.
    setDefaults();
}

GfxDriverState::~GfxDriverState() = default;

void GfxDriverState::setDefaults() {
    for (SamplerStage& stage : samplerStages)
        stage = SamplerStage();
    for (GfxTexture*& target : renderTargets)
        target = nullptr;
    zBuffer = nullptr;
    stencilTest = false;
    twoSidedStencil = false;
    stencilRef = 0;
    // 1 is COMPARE_NEVER for the function and STENCIL_KEEP for the operations. Whoever turns
    // stencilTest on must also choose a function, or every pixel fails the test.
    stencilFunc = stencilFailOp = stencilPassOp = stencilZFailOp = 1;
    backStencilFunc = backStencilFailOp = backStencilPassOp = backStencilZFailOp = 1;
    zBufferType = ZBUFFER_ON;
    zFunction = COMPARE_LESS_EQUAL;
    blending = false;
    // Ordinary transparency is preset, so setting blending alone is enough: source alpha 0.25
    // mixes a quarter of the new colour with three quarters of the old.
    blendDestination = BLEND_INV_SRC_ALPHA;
    blendSource = BLEND_SRC_ALPHA;
    alphaTest = false;
    // This function rejects every pixel, so alphaTest must be turned on together with another one,
    // as setAlphaTestMode does.
    alphaFunction = COMPARE_NEVER;
    alphaRef = 0;
    cullMode = CULL_COUNTER_CLOCKWISE;
    fogMode = FOG_OFF;
    fogColor = 0;
    fogBegin = 0.0f;
    fogEnd = 0.0f;
    colorWrite = true;
}

void GfxDriverState::copyFrom(const GfxDriverState& other) {
    // The flag travels too, so a caller that needs the record marked changed must set dirty after
    // the copy.
    dirty = other.dirty;
    for (int i = 0; i < SAMPLER_STAGES; ++i)
        samplerStages[i] = other.samplerStages[i];
    for (int i = 0; i < RENDER_TARGETS; ++i)
        renderTargets[i] = other.renderTargets[i];
    zBuffer = other.zBuffer;
    stencilTest = other.stencilTest;
    twoSidedStencil = other.twoSidedStencil;
    stencilRef = other.stencilRef;
    stencilFunc = other.stencilFunc;
    stencilFailOp = other.stencilFailOp;
    stencilPassOp = other.stencilPassOp;
    stencilZFailOp = other.stencilZFailOp;
    backStencilFunc = other.backStencilFunc;
    backStencilFailOp = other.backStencilFailOp;
    backStencilPassOp = other.backStencilPassOp;
    backStencilZFailOp = other.backStencilZFailOp;
    zBufferType = other.zBufferType;
    zFunction = other.zFunction;
    blending = other.blending;
    blendDestination = other.blendDestination;
    blendSource = other.blendSource;
    alphaTest = other.alphaTest;
    alphaFunction = other.alphaFunction;
    alphaRef = other.alphaRef;
    cullMode = other.cullMode;
    fogMode = other.fogMode;
    fogColor = other.fogColor;
    fogBegin = other.fogBegin;
    fogEnd = other.fogEnd;
    colorWrite = other.colorWrite;
}

void GfxDriverState::dump() {
    // sizeof uses the static type, so a driver dumping itself still reports the size of this base
    // record.
    logLine("GfxDriverState:-(size %i)---------------------------------------",
            static_cast<int>(sizeof(*this)));
    for (int i = 0; i < SAMPLER_STAGES; ++i) {
        const SamplerStage& s = samplerStages[i];
        logLine("SamplerStage %i: Filter=%s, tile=(%i,%i,%i), texture=%i", i, textureFilterName(s.filter),
                s.tileU ? 1 : 0, s.tileV ? 1 : 0, s.tileW ? 1 : 0, pointerAsInt(s.texture));
    }
    for (int i = 0; i < RENDER_TARGETS; ++i)
        logLine("RenderTarget %i: %i", i, pointerAsInt(renderTargets[i]));
    logLine("StencilTest=%i, twoSidedStencil=%i, stencilRef=%i", stencilTest ? 1 : 0, twoSidedStencil ? 1 : 0,
            stencilRef);
    logLine("Stencil forward: Func=%s, failOp=%s, passOp=%s, zfailOp=%s", compareFunctionName(stencilFunc),
            stencilOpName(stencilFailOp), stencilOpName(stencilPassOp), stencilOpName(stencilZFailOp));
    logLine("Stencil backward: Func=%s, failOp=%s, passOp=%s, zfailOp=%s",
            compareFunctionName(backStencilFunc), stencilOpName(backStencilFailOp),
            stencilOpName(backStencilPassOp), stencilOpName(backStencilZFailOp));
    logLine("ZBuffer=%i, ZBufferType=%s, function=%s", pointerAsInt(zBuffer), zBufferTypeName(zBufferType),
            compareFunctionName(zFunction));
    logLine("Blending=%i, source=%s, destination=%s", blending ? 1 : 0, blendFactorName(blendSource),
            blendFactorName(blendDestination));
    logLine("AlphaTest=%i, function=%s, ref=%i", alphaTest ? 1 : 0, compareFunctionName(alphaFunction),
            alphaRef);
    Color fog;
    // Unpacked just for its text form; the temporary string lives until logLine returns.
    fog.fromPacked(fogColor);
    logLine("Fog=%s, color=%s, begin=%f, end=%f", fogModeName(fogMode), fog.toString().c_str(), fogBegin,
            fogEnd);
    logLine("Culling=%s", cullModeName(cullMode));
    logLine("ColorWrite=%i", colorWrite ? 1 : 0);
    logLine("----------------------------------------------------------------");
}
