/*
 * Supplies the part of the renderer that needs no device: setters write wanted state and matrices
 * into the driver without sending anything. Scene calls zero the frame counters and pass frame
 * start and end on to the installed effect manager, which also answers effect lookups. Optional
 * features have do-nothing defaults, returning null or false where a result is due, so a concrete
 * renderer overrides those it supports.
 */
#include "graphics/GfxDriver.h"

#include <cmath>

#include "core/Log.h"
#include "graphics/EffectManager.h"
#include "graphics/GfxTexture.h"

GfxDriver* globalGfxDriver = nullptr;
void (*gfxStatusMessageHook)(const std::string& text) = nullptr;

GfxDriver::GfxDriver() : failedEffects(101), textures(101) {
    resetState();
}

GfxDriver::~GfxDriver() {
    for (ZBufferRecord* record : zBufferRecords) {
        delete record->surface;
        delete record;
    }
}

void GfxDriver::showCursor(bool) {}
void GfxDriver::setCursorPosition(int, int) {}
GfxTexture* GfxDriver::createSystemTexture(int, int) {
    return nullptr;
}
bool GfxDriver::copyImageToSystemTexture(GfxTexture*, const u32*, int, int) {
    return false;
}
bool GfxDriver::copySystemTexToHWTex(GfxTexture*, GfxTexture*) {
    return false;
}
GfxTexture* GfxDriver::createRenderTarget(const std::string&, int, int) {
    return nullptr;
}
GfxTexture* GfxDriver::createZBuffer(const std::string&, int, int) {
    return nullptr;
}
void GfxDriver::checkCompressedTextures() {}
void GfxDriver::issueFrameFence() {}
void GfxDriver::waitFrameFence() {}
void GfxDriver::useTemporaryDefaultRenderTarget(bool) {}
void GfxDriver::setViewLookAt(const Vector3&, const Vector3&, const Vector3&) {}
void GfxDriver::setVertexShaderMatrices(const Matrix*, int) {}

void GfxDriver::installEffectManager(EffectManager* manager) {
    // The outgoing manager loses its effects but is not deleted. Installing the same manager again
    // empties it too, and null leaves none installed.
    if (currentEffectManager)
        currentEffectManager->destroyAllEffects();
    currentEffectManager = manager;
    if (manager) {
        manager->activate();
        logLine("Installed effectmanager '%s'", manager->name.c_str());
    }
}

Effect* GfxDriver::getEffect(const std::string& name) {
    if (!currentEffectManager)
        return nullptr;
    Effect* effect = currentEffectManager->getEffect(name);
    // Each missing name is logged once; the manager is still asked on later calls, so an effect
    // added afterwards is found.
    if (!effect && !failedEffects.contains(name)) {
        logLine("WARNING: Failed to get effect '%s'", name.c_str());
        failedEffects.insert(name, true);
    }
    return effect;
}

Effect* GfxDriver::getCurrentEffect() {
    return currentEffect;
}

void GfxDriver::pause(bool paused) {
    active = !paused;
}

void GfxDriver::dumpState() {
    logLine("GfxDriver state:");
    if (currentEffectManager)
        logLine("Current effect manager: %s", currentEffectManager->name.c_str());
    else
        logLine("Current effect manager: NONE");
    logLine("Current vertex shader: %s", vertexShaderName.c_str());
    logLine("Current pixel shader: %s", pixelShaderName.c_str());
    logLine("Wanted state:");
    dump();
}

bool GfxDriver::beginScene() {
    triangleCount = 0;
    vertexCount = 0;
    drawCallCount = 0;
    textureChangeCount = 0;
    if (currentEffectManager)
        currentEffectManager->beginFrame();
    return true;
}

bool GfxDriver::endScene() {
    if (currentEffectManager)
        currentEffectManager->endFrame();
    return true;
}

void GfxDriver::setAmbientLight(const Color& colour) {
    const float scale = 1.0f / 255.0f;
    ambientColor[0] = colour.r * scale;
    ambientColor[1] = colour.g * scale;
    ambientColor[2] = colour.b * scale;
    ambientColor[3] = 0.0f;
}

void GfxDriver::setWorldMatrix(const Matrix& m) {
    worldMatrix = m;
    dirty = true;
}

void GfxDriver::setViewMatrix(const Matrix& m) {
    viewMatrix = m;
}

void GfxDriver::setPerspective(float fovY, float aspect, float zNear, float zFar) {
    // Left-handed projection for row vectors, depth 0..1. With fovY 90 degrees (passed in radians)
    // and aspect 0.75, c is 1, so x scales by 0.75 and y by 1. With zNear 1 and zFar 101, q is
    // 1.01: z 1 gives 0, and z 101 gives 101 / 101 = 1 after the divide by w. fovY must not be 0,
    // nor zNear equal zFar.
    float c = std::cos(fovY * 0.5f) / std::sin(fovY * 0.5f);
    float q = zFar / (zFar - zNear);
    Matrix& m = projectionMatrix;
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            m.m[r][col] = 0.0f;
    m.m[0][0] = aspect * c;
    m.m[1][1] = c;
    m.m[2][2] = q;
    m.m[2][3] = 1.0f;
    m.m[3][2] = -(q * zNear);
}

u32 GfxDriver::packColor(const Color& colour) {
    return makeColor(colorChannelToByte(colour.r), colorChannelToByte(colour.g), colorChannelToByte(colour.b),
                     colorChannelToByte(colour.a));
}

void GfxDriver::resetState() {
    dirty = true;
    copyFrom(defaultState);
    // copyFrom has overwritten dirty with the default state's flag, so this call is what leaves it
    // set.
    setWorldMatrix(Matrix());
}

void GfxDriver::setTexture(const std::string& name, int stage) {
    if (stage < 0 || stage >= SAMPLER_STAGES)
        return;
    GfxTexture* texture = nullptr;
    // A table entry counts even when null, so a failed load is not tried again.
    if (!name.empty() && !textures.find(name, texture))
        texture = getTexture(name);
    samplerStages[stage].texture = texture;
    dirty = true;
}

void GfxDriver::setRenderTarget(const std::string& name, int index) {
    if (index < 0 || index >= RENDER_TARGETS)
        return;
    GfxTexture* target = nullptr;
    // Nothing is loaded here: an unknown name gives null, which at index 0 selects the default
    // target.
    if (!name.empty())
        textures.find(name, target);
    renderTargets[index] = target;
    dirty = true;
}

void GfxDriver::setAlphaTestMode(int mode) {
    // Alpha 138 fails the sprite test and 139 passes. Turning the test off keeps function and
    // reference, and an unknown mode changes nothing, dirty included.
    switch (mode) {
    case ALPHA_TEST_SPRITE:
        alphaTest = true;
        alphaFunction = COMPARE_GREATER;
        alphaRef = 138;
        break;
    case ALPHA_TEST_ANY:
        alphaTest = true;
        alphaFunction = COMPARE_GREATER;
        alphaRef = 0;
        break;
    case ALPHA_TEST_OFF:
        alphaTest = false;
        break;
    default:
        return;
    }
    dirty = true;
}
