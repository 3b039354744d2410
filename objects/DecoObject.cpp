/*
 * Builds, draws and hit-tests level fixtures whose shape depends on kind. initGraphics has to run
 * first: it picks a builder, which hands its vertices to makeMesh, then looks up the material and
 * loads the private texture. After that render, pick and collide all work from the same mesh and
 * worldMatrix. Wall quads, bridges and columns are built in world coordinates under a default
 * matrix, while a gravestone is modelled around its own origin and placed by worldMatrix.
 */
#include "objects/DecoObject.h"

#include "core/Log.h"
#include "core/MathUtils.h"
#include "core/Stream.h"
#include "graphics/GfxDriver.h"
#include "graphics/Mesh.h"
#include "graphics/TextureHandle.h"
#include "objects/BoxIndices.h"
#include "objects/Messages.h"
#include "objects/Trigger.h"
#include "world/Map.h"
#include "world/PickQuery.h"
#include "world/Tile.h"
#include "world/World.h"
#include "world/WorldUnits.h"

static const float BRIDGE_THICKNESS = TILE_SIZE * 0.05f;
static const float WALL_OFFSET = 1.0f; // off the wall, so the picture never fights with it
// One texture repeat covers this many world units of column height.
static const float COLUMN_V_REPEAT = 187.5f;

DecoObject::DecoObject() {
    type = OBJECT_DECORATION;
}

DecoObject::~DecoObject() {
    delete mesh;
    delete ownTexture;
}

std::string DecoObject::describe() {
    // material is null until initGraphics has looked it up, so before that, or with NO_MATERIAL,
    // the base description is used.
    if (material)
        return "You see " + material->description + ".";
    return ZOLTObject::describe();
}

void DecoObject::look() {
    // This branch returns without calling the base look, so it runs the Look triggers itself.
    // text1 is posted even when empty, text2 only when it holds something.
    if (kind == DECO_GRAVESTONE) {
        ObjectMessages::addMessage(text1, ObjectMessages::INK);
        if (!text2.empty())
            ObjectMessages::addMessage(text2, ObjectMessages::INK);
        for (int i = 0; i < triggers.count; ++i)
            static_cast<Trigger*>(triggers[i])->onLook();
        ObjectMessages::startCutscene("graves", imageIndex, imageIndex, false, false);
        return;
    }
    if (kind == DECO_WALL_QUAD && material && material->flags == WINDOW_MATERIAL_FLAGS) {
        // The picture number is one above the level index: currentLevel 0 shows picture 1.
        const int view = World::instance()->currentLevel + 1;
        ObjectMessages::startCutscene("window", view, view, false, false);
    }
    ZOLTObject::look();
}

void DecoObject::loadClassPart(InStream& stream) {
    // The reads must keep the order of the record. kind takes one byte in the stream although the
    // field is an i32.
    stream.fields(as<u8>(kind), solid, materialId);
    stream.readString(decoTexture);
    stream.readString(text1);
    stream.readString(text2);
    imageIndex = static_cast<i16>(stream.readShort());
}

void DecoObject::pick(PickQuery& query) {
    if (!mesh) {
        ZOLTObject::pick(query);
        return;
    }
    pickMesh(query, worldMatrix, mesh);
}

void DecoObject::collide(CollisionPacket& packet) {
    if (solid)
        collideMesh(packet, worldMatrix, mesh);
}

void DecoObject::render() {
    GfxDriver* gfx = globalGfxDriver;
    if (!mesh || !gfx)
        return;
    gfx->resetState();
    if (kind == DECO_WALL_QUAD) {
        // The quad is a single face, so culling is turned off to show it from both sides.
        gfx->cullMode = CULL_NONE;
        gfx->dirty = true;
    }
    gfx->setWorldMatrix(worldMatrix);
    // The wrap flags come from the builder that made the mesh; only buildColumn turns one on, for
    // v.
    gfx->samplerStages[0].tileU = wrapU;
    gfx->samplerStages[0].tileV = wrapV;
    gfx->dirty = true;
    if (material) {
        if (TextureHandle* frame = material->currentFrame())
            frame->bind(0);
    }
    // Bound after the material and to the same stage, so the decoration's own texture wins when
    // both exist.
    if (ownTexture)
        ownTexture->bind(0);
    mesh->draw(true);
    // Keeps the cull mode and wrapping set above from carrying over to whatever is drawn next.
    gfx->resetState();
}

void DecoObject::initGraphics(Map* map) {
    ZOLTObject::initGraphics(map);
    worldMatrix = Matrix();
    // The old mesh must go first: makeMesh overwrites the pointer without freeing it, and a
    // builder that gives up relies on finding it null already.
    delete mesh;
    mesh = nullptr;
    switch (kind) {
    case DECO_WALL_QUAD:
        buildWallQuad();
        break;
    case DECO_BRIDGE: {
        Tile* tile = map ? map->getTile(tileX, tileY) : nullptr;
        if (tile)
            buildBridge(tile);
        else
            logLine("WARNING: Bridge on tile (%i, %i) outside its map. Can't handle....", tileX, tileY);
        break;
    }
    case DECO_COLUMN:
        buildColumn();
        break;
    case DECO_GRAVESTONE:
        buildGravestone();
        break;
    default:
        break;
    }
    if (materialId != NO_MATERIAL)
        material = World::instance()->getMaterial(materialId);
    delete ownTexture;
    ownTexture = nullptr;
    if (!decoTexture.empty())
        ownTexture = new TextureHandle(decoTexture, false);
}

void DecoObject::releaseGraphics(Map* map) {
    ZOLTObject::releaseGraphics(map);
    delete mesh;
    mesh = nullptr;
    delete ownTexture;
    ownTexture = nullptr;
}

// Without a driver, or when no mesh can be created, mesh stays null; render then draws nothing and
// pick uses the base class.
void DecoObject::makeMesh(const NormalVertex* vertices, int vertexCount, const u16* indices, int indexCount) {
    GfxDriver* gfx = globalGfxDriver;
    if (!gfx)
        return;
    mesh = gfx->createMesh(false);
    if (mesh)
        mesh->setData(vertices, vertexCount, indices, indexCount);
}

void DecoObject::buildWallQuad() {
    const float x0 = TILE_SIZE * static_cast<float>(tileX);
    const float z0 = TILE_SIZE * static_cast<float>(tileY);
    const float x1 = x0 + TILE_SIZE;
    const float z1 = z0 + TILE_SIZE;
    const float y0 = static_cast<float>(z) * FINE_Y_STEP;
    // The tile's edges and diagonals, one pair of floor corners a heading.
    const Vector3 c[4] = {Vector3(x0, 0.0f, z1), Vector3(x1, 0.0f, z1), Vector3(x0, 0.0f, z0),
                          Vector3(x1, 0.0f, z0)};
    // Even headings take an edge of the tile, odd ones a diagonal. Heading 0 runs from (x0, z1) to
    // (x1, z1), heading 1 from (x0, z1) to (x1, z0).
    static const int cornerA[8] = {0, 0, 1, 1, 3, 3, 2, 2};
    static const int cornerB[8] = {1, 3, 3, 2, 2, 0, 0, 1};
    // Keeps the index within 0..7, the range of the corner tables.
    const int h = heading & 7;
    const Vector3 a = c[cornerA[h]];
    const Vector3 b = c[cornerB[h]];
    // The normal points into the tile. For heading 0, b - a runs along +x and the cross product
    // with up gives -z, away from the z1 edge, so the offset moves the picture into the room.
    Vector3 n = cross(Vector3(0.0f, 1.0f, 0.0f), b - a);
    n.normalize();
    const Vector3 off = n * WALL_OFFSET;
    const NormalVertex v[4] = {
        makeNormalVertex(Vector3(a.x + off.x, y0 + TILE_SIZE + off.y, a.z + off.z), n, 0.0f, 0.0f),
        makeNormalVertex(Vector3(b.x + off.x, y0 + TILE_SIZE + off.y, b.z + off.z), n, 1.0f, 0.0f),
        makeNormalVertex(Vector3(a.x + off.x, y0 + off.y, a.z + off.z), n, 0.0f, 1.0f),
        makeNormalVertex(Vector3(b.x + off.x, y0 + off.y, b.z + off.z), n, 1.0f, 1.0f)};
    static const u16 indices[6] = {0, 1, 3, 0, 3, 2};
    wrapU = false;
    wrapV = false;
    makeMesh(v, 4, indices, 6);
}

void DecoObject::buildBridge(Tile* tile) {
    // An odd heading would lay the bridge along a diagonal; it gets no mesh.
    if (heading & 1) {
        logLine("WARNING: Bridge with heading=%i. Can't handle....", heading);
        return;
    }
    const float y0 = static_cast<float>(z) * FINE_Y_STEP;
    NormalVertex v[8];
    // The texture turned a quarter for bridges running along x.
    static const float turned[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    const bool turn = heading == 2 || heading == 6;
    for (int i = 0; i < 4; ++i) {
        // The floor corner supplies x, z, normal and texture coordinates. The height is replaced
        // by the bridge's own, so the slab is level even over a sloping floor.
        v[i] = tile->corners[i];
        v[i].y = y0 + BRIDGE_THICKNESS;
        if (turn) {
            v[i].u = turned[i][0];
            v[i].v = turned[i][1];
        }
        // Copied only after the height and texture changes, so the underside gets the same texture
        // coordinates. Vertices 0..3 are the top, 4..7 the underside with its normals reversed.
        v[i + 4] = v[i];
        v[i + 4].y = y0;
        v[i + 4].nx = -v[i].nx;
        v[i + 4].ny = -v[i].ny;
        v[i + 4].nz = -v[i].nz;
    }
    // Top, underside and the four sides share the eight vertices, so the sides have no normals or
    // texture coordinates of their own.
    static const u16 indices[36] = {0, 1, 3, 0, 3, 2, 6, 7, 4, 7, 5, 4, 2, 3, 7, 2, 7, 6,
                                    3, 1, 5, 3, 5, 7, 0, 2, 6, 0, 6, 4, 1, 0, 4, 1, 4, 5};
    wrapU = false;
    wrapV = false;
    makeMesh(v, 8, indices, 36);
}

void DecoObject::buildColumn() {
    // The footprint is one fine step square, from subX to subX + 1 and subY to subY + 1 within the
    // tile.
    const float x0 = TILE_SIZE * static_cast<float>(tileX) + static_cast<float>(subX) * FINE_XZ_STEP;
    const float x1 = TILE_SIZE * static_cast<float>(tileX) + static_cast<float>(subX + 1) * FINE_XZ_STEP;
    const float z0 = TILE_SIZE * static_cast<float>(tileY) + static_cast<float>(subY) * FINE_XZ_STEP;
    const float z1 = TILE_SIZE * static_cast<float>(tileY) + static_cast<float>(subY + 1) * FINE_XZ_STEP;
    const float y0 = static_cast<float>(z) * FINE_Y_STEP;
    const float top = CEILING_HEIGHT;
    // v is 0 at the ceiling and grows downward, so the pattern starts at the top whatever the base
    // height. A column 375 units tall ends at v = 2, two repeats.
    const float vBottom = (CEILING_HEIGHT - y0) / COLUMN_V_REPEAT;
    // Each face from its left edge to its right edge, seen from outside.
    struct Face {
        float xl, zl, xr, zr;
        Vector3 n;
    };
    const Face faces[4] = {{x0, z0, x1, z0, Vector3(0.0f, 0.0f, -1.0f)},
                           {x1, z1, x0, z1, Vector3(0.0f, 0.0f, 1.0f)},
                           {x0, z1, x0, z0, Vector3(-1.0f, 0.0f, 0.0f)},
                           {x1, z0, x1, z1, Vector3(1.0f, 0.0f, 0.0f)}};
    NormalVertex v[16];
    u16 indices[24];
    int indexCount = 0;
    // Each face has four vertices of its own, because neighbouring faces need different normals at
    // a shared corner. Face 2 uses vertices 8..11.
    for (int f = 0; f < 4; ++f) {
        const Face& face = faces[f];
        v[4 * f + 0] = makeNormalVertex(Vector3(face.xl, top, face.zl), face.n, 0.0f, 0.0f);
        v[4 * f + 1] = makeNormalVertex(Vector3(face.xr, top, face.zr), face.n, 1.0f, 0.0f);
        v[4 * f + 2] = makeNormalVertex(Vector3(face.xl, y0, face.zl), face.n, 0.0f, vBottom);
        v[4 * f + 3] = makeNormalVertex(Vector3(face.xr, y0, face.zr), face.n, 1.0f, vBottom);
        WorldUnits::addQuadIndices(indices, &indexCount, 4 * f);
    }
    wrapU = false;
    // vBottom exceeds 1 on columns taller than COLUMN_V_REPEAT, so v has to repeat.
    wrapV = true;
    makeMesh(v, 16, indices, indexCount);
}

void DecoObject::buildGravestone() {
    const float w = 50.25f;
    const float h = 150.0f;
    const float t = 5.0f;
    const Vector3 front(0.0f, 0.0f, -1.0f);
    const Vector3 back(0.0f, 0.0f, 1.0f);
    // The base lies at y = 0, so the stone stands on worldPosition. v starts at 0.26, which leaves
    // out the top 26 percent of the texture.
    const NormalVertex v[8] = {makeNormalVertex(Vector3(-w, h, -t), front, 0.0f, 0.26f),
                               makeNormalVertex(Vector3(w, h, -t), front, 1.0f, 0.26f),
                               makeNormalVertex(Vector3(-w, 0.0f, -t), front, 0.0f, 1.0f),
                               makeNormalVertex(Vector3(w, 0.0f, -t), front, 1.0f, 1.0f),
                               makeNormalVertex(Vector3(-w, h, t), back, 0.0f, 0.26f),
                               makeNormalVertex(Vector3(w, h, t), back, 1.0f, 0.26f),
                               makeNormalVertex(Vector3(-w, 0.0f, t), back, 0.0f, 1.0f),
                               makeNormalVertex(Vector3(w, 0.0f, t), back, 1.0f, 1.0f)};
    Matrix rotation;
    // Each heading step is an eighth of a turn: heading 2 gives 90 degrees.
    rotation.makeRotationY(static_cast<float>(heading) * PI / 4.0f);
    Matrix translation;
    translation.makeTranslation(worldPosition());
    // Turned about its own axis first, then moved; the other order would swing the stone around
    // the world origin.
    worldMatrix = rotation * translation;
    makeMesh(v, 8, BOX_INDICES, 36);
}
