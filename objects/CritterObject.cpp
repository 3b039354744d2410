/*
 * Shows a critter as an upright sprite facing the viewer, with a sequence chosen by its state and
 * the angle it is seen from. initGraphics fetches the animation set; update then picks the
 * sequence, advances it and stores the quad, texture and matrix that render draws. A hit starts
 * the dying sequence, and the state turns to dead once that has stopped. The critter also carries
 * items, which can be searched or dropped into the world.
 */
#include "objects/CritterObject.h"

#include <cmath>

#include "core/FileDatabase.h"
#include "core/Stream.h"
#include "graphics/TextureHandle.h"
#include "objects/Messages.h"
#include "objects/SpriteAnimSet.h"
#include "world/ViewPoint.h"
#include "world/World.h"
#include "world/WorldUnits.h"

CritterObject::CritterObject() {
    type = OBJECT_CRITTER;
}

CritterObject::~CritterObject() {
    delete animSet;
}

std::string CritterObject::attitudeWord() const {
    switch (attitude) {
    case ATTITUDE_HOSTILE:
        return "a hostile";
    case ATTITUDE_UPSET:
        return "an upset";
    case ATTITUDE_MELLOW:
        return "a mellow";
    case ATTITUDE_FRIENDLY:
        return "a friendly";
    default:
        return "";
    }
}

std::string CritterObject::describe() {
    std::string text = "You see " + attitudeWord() + " " + name;
    // The own name is added only when it says something new: a "Guard" called "Hugh" gives "You
    // see a mellow Guard named Hugh."
    if (!npcNameText.empty() && npcNameText != name)
        text += " named " + npcNameText;
    return text + ".";
}

void CritterObject::loadClassPart(InStream& stream) {
    // The reads below follow the record's layout, so their order cannot change: each one starts
    // where the last ended.
    stream.fields(animPack, animVariant, hp, attitude, homeX, homeY);
    stream.readString(npcNameText);
    const int variableCount = static_cast<i16>(stream.readShort());
    // Emptied first because addSlots adds to the list. A count of 0 or below leaves it empty.
    privateVariables.count = 0;
    // The whole list in one piece (the count is 16 bits: at most 32767
    // slots); values the data does not hold read as 0xFFFF.
    if (variableCount > 0)
        stream.readShorts(privateVariables.addSlots(variableCount), static_cast<u32>(variableCount));
    stream.readString(conversationFileName);
    // A critter whose conversation cannot be found has nothing to say.
    if (!conversationFileName.empty() && !FileDatabase::instance()->exists(conversationFileName))
        conversationFileName.clear();
    stream.readString(headImageName);
    talkedTo = stream.readBool();
}

// Returns false and leaves out untouched when there is no view position.
bool CritterObject::spriteMatrix(Matrix* out) const {
    Vector3 eye;
    if (!currentViewPosition(&eye))
        return false;
    const Vector3 centre = worldPosition() + Vector3(0.0f, 25.0f, 0.0f);
    // Turned about the vertical axis only: the sprite stays upright.
    out->makeOrientation(centre, Vector3(eye.x, centre.y, eye.z));
    return true;
}

void CritterObject::chooseAnimation() {
    if (state == CRITTER_IDLE || state == CRITTER_SECOND_SET) {
        Vector3 eye;
        if (!animSet || !currentViewPosition(&eye))
            return;
        const int h = WorldUnits::headingFromDirection(worldPosition() - eye);
        // The heading comes from the level file and may lie outside 0..7.
        const int d = ((heading - h + 8) % 8 + 8) % 8;
        // Each set has eight sequences in a row, one per viewing direction, and d selects among
        // them.
        animSet->play((state == CRITTER_IDLE ? SEQUENCE_IDLE : SEQUENCE_SECOND_SET) + d, true);
    } else if (state == CRITTER_DYING) {
        if (!animSet || !animSet->playing)
            state = CRITTER_DEAD;
    }
}

// The quad is laid out so that the frame's hotspot falls on the origin. Frame y runs down and quad
// y up: a 40 by 60 frame with its hotspot at (20, 60) spans x from -20 to 20 and y from 60 down to
// 0, times SPRITE_SCALE.
void CritterObject::buildSpriteQuad() {
    FramePair size, hotspot;
    if (animSet) {
        size = animSet->frameSize();
        hotspot = animSet->frameHotspot();
    }
    const float w = size.x * SPRITE_SCALE, h = size.y * SPRITE_SCALE;
    const float hx = hotspot.x * SPRITE_SCALE, hy = hotspot.y * SPRITE_SCALE;
    const float positions[4][2] = {{-hx, hy}, {w - hx, hy}, {-hx, hy - h}, {w - hx, hy - h}};
    static const float uvs[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        spriteQuad[i] = makeNormalVertex(Vector3(positions[i][0], positions[i][1], 0.0f),
                                         Vector3(0.0f, 0.0f, -1.0f), uvs[i][0], uvs[i][1]);
    }
}

void CritterObject::update() {
    // Sequence first, then its advance, then the quad, so that the quad has the size and hotspot
    // of the frame now showing.
    chooseAnimation();
    if (animSet)
        animSet->update();
    buildSpriteQuad();
    Vector3 eye;
    if (!currentViewPosition(&eye))
        return;
    // Farther away the critter keeps the texture it had, which saves fetching frames for distant
    // sprites.
    if (animSet && (eye - worldPosition()).length() < FRAME_REFRESH_DISTANCE)
        frameTexture = animSet->frameTexture();
    spriteMatrix(&worldMatrix);
}

void CritterObject::render() {
    drawFacingQuad(worldMatrix, frameTexture, spriteQuad);
}

// Works out its own matrix for the current view and does not rely on the one stored by update; the
// quad is still the last one update built.
void CritterObject::pick(PickQuery& query) {
    Matrix m;
    if (spriteMatrix(&m))
        pickFacingQuad(query, m, spriteQuad);
}

void CritterObject::hit(int damage) {
    // In this state chooseAnimation no longer picks a sequence by direction, so the one started
    // below runs until playing goes false. Without a set the next update makes the critter dead at
    // once.
    state = CRITTER_DYING;
    ObjectMessages::addMessage("DEBUG - Killing the critter", ObjectMessages::YELLOW);
    if (animSet)
        animSet->restart(SEQUENCE_DYING, false);
}

void CritterObject::initGraphics(Map* map) {
    ZOLTObject::initGraphics(map);
    // Drops the set of an earlier call before a new one is fetched. Pack 12 reads "anpk12.dat".
    delete animSet;
    animSet = SpriteAnimSet::shared("anpk" + std::to_string(animPack) + ".dat", animVariant);
    update();
    // Fetched whatever the distance, because update skips it for a critter far from the viewer,
    // which would otherwise have no picture yet.
    frameTexture = animSet->frameTexture();
}

void CritterObject::releaseGraphics(Map* map) {
    ZOLTObject::releaseGraphics(map);
    delete animSet;
    animSet = nullptr;
    // The texture came from the set, so it is cleared along with it.
    frameTexture = nullptr;
}

// Looks at the critter's direct children only, not inside them; the first match wins, and null
// means none.
ZOLTObject* CritterObject::findItemById(u32 wantedItemId) {
    for (int i = 0; i < otherChildren.count; ++i)
        if (otherChildren[i]->itemId == wantedItemId)
            return otherChildren[i];
    return nullptr;
}

ZOLTObject* CritterObject::findItemByType(i32 wantedType) {
    for (int i = 0; i < otherChildren.count; ++i)
        if (otherChildren[i]->type == wantedType)
            return otherChildren[i];
    return nullptr;
}

// Each item gets the critter's own position, loses its parent and passes to the world. Note that
// setPosition takes z between subX and subY.
void CritterObject::dropInventory() {
    for (int i = 0; i < otherChildren.count; ++i) {
        ZOLTObject* item = otherChildren[i];
        item->setPosition(tileX, tileY, subX, z, subY);
        item->parent = nullptr;
        World::instance()->addObject(item);
    }
    // Cleared after the loop, so the indices stay valid during it. The items are not deleted, as
    // the world now has them.
    otherChildren.count = 0;
}
