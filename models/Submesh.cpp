/*
 * Turns a loaded record into a drawable and collidable piece of geometry. The constructor applies
 * the material, then build takes over the record's skin and colours, makes the device mesh and the
 * position copies, and from these the collision index and the octree. Each step reads what an
 * earlier one left, so their order matters. Drawing goes from draw through render, which puts the
 * material's settings on the driver before the mesh is drawn.
 */
#include "models/Submesh.h"

#include "core/StringUtils.h"
#include "graphics/GfxDriver.h"
#include "graphics/Mesh.h"
#include "models/CollisionIndex.h"
#include "models/M5Scene.h"
#include "models/OcTree.h"

Submesh::Submesh(SubmeshData& record, ModelMaterial* material) {
    setMaterial(material);
    build(record);
    // Freed only now, because createBuffers and buildOctree read these arrays. The record's
    // pointers are nulled so that it no longer refers to freed memory.
    delete[] record.vertices;
    record.vertices = nullptr;
    delete[] record.faces;
    record.faces = nullptr;
}

Submesh::~Submesh() {
    delete mesh;
    delete[] positions;
    delete[] skinnedPositions;
    delete[] skinnedNormals;
    delete[] skinnedTexCoords;
    // The entries are owned one by one as well as the array; vertexCount is its length, so it must
    // not change while skin is set.
    if (skin) {
        for (int i = 0; i < vertexCount; ++i)
            delete skin[i];
        delete[] skin;
    }
    delete[] colors;
    if (octree)
        octree->destroy();
    delete octree;
    delete collisionIndex;
}

void Submesh::setParent(MeshNode* node) {
    parent = node;
}

// Visibility and the alpha flags are only switched one way here: a later material with another
// name or texture type does not reset them.
void Submesh::setMaterial(ModelMaterial* material) {
    if (material->name == "invisible")
        visible = 0;
    tileU = material->tileU;
    tileV = material->tileV;
    materialValue = material->values[0];
    twoSided = material->twoSided;
    textureName = material->mapNames.bitmaps[0];
    if (!textureName.empty() && getExtension(textureName) == "tga") {
        alphaFlags[0] = 1;
        alphaFlags[1] = 1;
    }
}

// Skin is moved over before createBuffers, which chooses the kind of mesh by it and allocates the
// skinned arrays only when it is present. The counts are cut to 16 bits: 21845 faces give 65535
// indices, the most that fit.
void Submesh::build(SubmeshData& record) {
    vertexCount = static_cast<u16>(record.vertexCount);
    indexCount = static_cast<u16>(3 * record.faceCount);
    skin = record.skin;
    record.skin = nullptr;
    colors = record.colors;
    record.colors = nullptr;
    createBuffers(record);
    // The collision index serves every sweep of every instance: it is paid
    // for first, and the octree takes what the budget leaves.
    buildCollisionIndex(record.octreeAllowance);
    buildOctree(record.faces, record.octreeAllowance);
}

void Submesh::createBuffers(SubmeshData& record) {
    if (globalGfxDriver) {
        mesh = globalGfxDriver->createMesh(skin != nullptr);
        if (mesh)
            mesh->setData(record.vertices, record.vertexCount, record.faces, 3 * record.faceCount);
    }
    // Made with or without a driver, since the bounding box and the octree work on this copy and
    // not on the device mesh.
    positions = new Vector3[vertexCount];
    for (int i = 0; i < vertexCount; ++i)
        positions[i] = Vector3(record.vertices[i].x, record.vertices[i].y, record.vertices[i].z);
    // The skinned arrays start out as the unskinned vertices, so they hold valid geometry before
    // any pose is applied.
    if (skin) {
        skinnedPositions = new Vector3[vertexCount];
        skinnedNormals = new Vector3[vertexCount];
        skinnedTexCoords = new float[2 * static_cast<size_t>(vertexCount)];
        for (int i = 0; i < vertexCount; ++i) {
            const NormalVertex& v = record.vertices[i];
            skinnedPositions[i] = Vector3(v.x, v.y, v.z);
            skinnedNormals[i] = Vector3(v.nx, v.ny, v.nz);
            skinnedTexCoords[2 * i] = v.u;
            skinnedTexCoords[2 * i + 1] = v.v;
        }
    }
}

void Submesh::computeBoundingBox() {
    if (vertexCount == 0) {
        bounds = BoundingBox();
        return;
    }
    // Starts from a vertex and not from the origin, which would stretch the box to (0,0,0) for
    // geometry lying elsewhere. The empty case returns earlier because there is no positions[0].
    bounds = BoundingBox(positions[0], positions[0]);
    for (int i = 1; i < vertexCount; ++i)
        bounds.extend(positions[i]);
}

// The root's box is the padded bounds of all positions and its capacity is the face count, so
// addTriangle has a place for every face. With null faces the tree stays empty and needsSplit
// returns false.
void Submesh::buildOctree(const u16* faces, OcTreeAllowance* allowance) {
    computeBoundingBox();
    int triangles = indexCount / 3;
    octree = new OcTree();
    octree->init(bounds.min.x, bounds.min.y, bounds.min.z, bounds.max.x, bounds.max.y, bounds.max.z,
                 positions, vertexCount, triangles, OCTREE_ROOT_MAX_TRIANGLES);
    for (int i = 0; faces && i < triangles; ++i)
        octree->addTriangle(faces[3 * i], faces[3 * i + 1], faces[3 * i + 2]);
    if (octree->needsSplit()) {
        if (allowance)
            octree->split(*allowance);
        else
            octree->split();
    }
}

// Needs createBuffers to have run, as it indexes the mesh's own vertices and indices. A refusal
// takes nothing from the allowance, so the octree can still use all of it.
void Submesh::buildCollisionIndex(OcTreeAllowance* allowance) {
    if (!mesh || !mesh->vertices || !mesh->indices || mesh->indexCount < 3 || !mesh->cornerBoxKnown)
        return;
    // As many triangles as a sweep of the whole copy tests.
    const u16 triangles = static_cast<u16>(mesh->indexCount / 3);
    if (triangles == 0)
        return;
    if (allowance) {
        const u64 cost = CollisionIndex::bytesFor(triangles);
        if (cost > allowance->bytes) {
            allowance->indexRefused = true;
            return;
        }
        allowance->bytes -= cost;
    }
    collisionIndex = new CollisionIndex();
    collisionIndex->build(mesh->vertices, mesh->indices, triangles);
}

// Uses the driver without a null check; render makes that check first. The dirty flag is raised
// after each change to tell the driver that its state differs.
void Submesh::applyRenderStates() {
    GfxDriver* driver = globalGfxDriver;
    driver->setTexture(textureName, 0);
    driver->dirty = true;
    driver->samplerStages[0].tileU = tileU != 0;
    driver->dirty = true;
    driver->samplerStages[0].tileV = tileV != 0;
    driver->dirty = true;
    driver->cullMode = twoSided ? CULL_NONE : CULL_COUNTER_CLOCKWISE;
    driver->dirty = true;
}

void Submesh::render() {
    if (!visible || !mesh || !globalGfxDriver)
        return;
    applyRenderStates();
    mesh->draw(true);
}

void Submesh::draw() {
    if (visible)
        render();
}
