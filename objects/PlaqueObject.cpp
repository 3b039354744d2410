/*
 * Builds a plaque's wall square once, in initGraphics, from the object's position and heading, and
 * keeps it in world coordinates. Drawing and picking both use that stored square, so a later
 * change of position or heading shows in neither until initGraphics runs again.
 */
#include "objects/PlaqueObject.h"

#include <cmath>

#include "core/MathUtils.h"
#include "core/Matrix.h"
#include "core/Stream.h"
#include "graphics/GfxDriver.h"
#include "world/PickQuery.h"
#include "world/WorldUnits.h"

NormalVertex transformVertex(const Matrix& m, const NormalVertex& in) {
    NormalVertex out = in;
    const Vector3 p = m.transformPoint(Vector3(in.x, in.y, in.z));
    out.x = p.x;
    out.y = p.y;
    out.z = p.z;
    // Row vector times matrix, with the translation row left out of x, y and z so that moving an
    // object does not bend its normals; w is 1 for a plain rotation and translation.
    const float w = in.nx * m.m[0][3] + in.ny * m.m[1][3] + in.nz * m.m[2][3] + m.m[3][3];
    Vector3 n((in.nx * m.m[0][0] + in.ny * m.m[1][0] + in.nz * m.m[2][0]) / w,
              (in.nx * m.m[0][1] + in.ny * m.m[1][1] + in.nz * m.m[2][1]) / w,
              (in.nx * m.m[0][2] + in.ny * m.m[1][2] + in.nz * m.m[2][2]) / w);
    const float length = n.length();
    // A normal of almost no length stays as it is, which avoids dividing by zero.
    if (length > 1e-5f)
        n = n * (1.0f / length);
    out.nx = n.x;
    out.ny = n.y;
    out.nz = n.z;
    return out;
}

PlaqueObject::PlaqueObject() {
    type = OBJECT_PLAQUE;
}

std::string PlaqueObject::describe() {
    return text1 + text2;
}

// The three strings must be read in this order, as each read starts where the last one ended.
void PlaqueObject::loadClassPart(InStream& stream) {
    stream.readString(plaqueTexture);
    stream.readString(text1);
    stream.readString(text2);
}

void PlaqueObject::buildWallQuad(const ZOLTObject& object, float lift, NormalVertex out[4]) {
    Matrix rotation;
    // Heading counts eighths of a turn: 2 gives PI / 2, a quarter turn.
    rotation.makeRotationY(static_cast<float>(object.heading) * PI / 4.0f);
    Matrix translation;
    translation.makeTranslation(object.worldPosition() + Vector3(0.0f, lift, 0.0f));
    // Rotation comes first, about the object's own origin; the other way round, the position
    // itself would be swung about the world's origin.
    const Matrix m = rotation * translation;
    static const float corners[4][4] = {{-40.0f, 80.0f, 0.0f, 0.0f},
                                        {40.0f, 80.0f, 1.0f, 0.0f},
                                        {-40.0f, 0.0f, 0.0f, 1.0f},
                                        {40.0f, 0.0f, 1.0f, 1.0f}};
    // Half a fine step, a little less, brings the picture back to the wall.
    const float push = FINE_XZ_STEP * 0.5f * 0.8f;
    for (int i = 0; i < 4; ++i) {
        const NormalVertex v = makeNormalVertex(Vector3(corners[i][0], corners[i][1], 0.0f),
                                                Vector3(0.0f, 0.0f, -1.0f), corners[i][2], corners[i][3]);
        NormalVertex w = transformVertex(m, v);
        Vector3 n(w.nx, w.ny, w.nz);
        const float length = n.length();
        if (length > 1e-5f)
            n = n * (1.0f / length);
        w.nx = n.x;
        w.ny = n.y;
        w.nz = n.z;
        // The normal faces away from the wall, so subtracting it moves the square toward the wall,
        // by 0.4 of a fine step.
        w.x -= n.x * push;
        w.y -= n.y * push;
        w.z -= n.z * push;
        out[i] = w;
    }
}

void PlaqueObject::pick(PickQuery& query) {
    // The square is in world coordinates already.
    pickFacingQuad(query, Matrix(), wallQuad);
}

void PlaqueObject::render() {
    GfxDriver* gfx = globalGfxDriver;
    if (!gfx)
        return;
    gfx->resetState();
    gfx->setTexture(plaqueTexture, 0);
    // Texture coordinates run exactly from 0 to 1, so the picture needs no repeat.
    gfx->samplerStages[0].tileU = false;
    gfx->samplerStages[0].tileV = false;
    gfx->dirty = true;
    gfx->drawTriangleStrip(wallQuad, 4);
}

void PlaqueObject::initGraphics(Map* map) {
    ZOLTObject::initGraphics(map);
    buildWallQuad(*this, PLAQUE_LIFT, wallQuad);
}

void PlaqueObject::releaseGraphics(Map* map) {
    ZOLTObject::releaseGraphics(map);
}
