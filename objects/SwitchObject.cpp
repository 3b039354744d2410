#include "objects/SwitchObject.h"

#include "world/LevelMeter.h"

#include "core/Matrix.h"
#include "core/Stream.h"
#include "graphics/GfxDriver.h"
#include "objects/PlaqueObject.h"

SwitchObject::SwitchObject() {
    type = OBJECT_SWITCH;
}

void SwitchObject::use() {
    const int n = stateTextures.count;
    // A stored state may lie outside the list (or below 0): the step still
    // lands inside it.
    if (n > 0)
        state = static_cast<i16>(((state + 1) % n + n) % n);
    ZOLTObject::use();
}

void SwitchObject::loadClassPart(InStream& stream) {
    const int n = static_cast<i16>(stream.readShort());
    for (int i = 0; i < n; ++i) {
        // A count larger than the record can hold ends with the data.
        if (stream.isAtEnd() || LevelMeter::loadingSpent())
            break;
        stateTextures.add(stream.readString());
        LevelMeter::chargeLoading(2 * sizeof(std::string) + stateTextures[stateTextures.count - 1].size());
    }
    state = static_cast<i16>(stream.readShort());
}

void SwitchObject::pick(PickQuery& query) {
    // The same square as a plaque's, in world coordinates already.
    pickFacingQuad(query, Matrix(), wallQuad);
}

void SwitchObject::render() {
    GfxDriver* gfx = globalGfxDriver;
    if (!gfx)
        return;
    gfx->resetState();
    if (state >= 0 && state < stateTextures.count)
        gfx->setTexture(stateTextures[state], 0);
    gfx->samplerStages[0].tileU = false;
    gfx->samplerStages[0].tileV = false;
    gfx->dirty = true;
    gfx->drawTriangleStrip(wallQuad, 4);
}

void SwitchObject::initGraphics(Map* map) {
    ZOLTObject::initGraphics(map);
    PlaqueObject::buildWallQuad(*this, SWITCH_LIFT, wallQuad);
}

void SwitchObject::releaseGraphics(Map* map) {
    ZOLTObject::releaseGraphics(map);
}
