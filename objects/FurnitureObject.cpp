/*
 * Places a model in the level and lets it be drawn, picked and collided with. initGraphics loads
 * the model and computes worldMatrix, which the other methods then rely on. Picking and collision
 * go through forEachMesh to reach the triangles. Without a model, drawing and picking fall back to
 * the base class and collision finds nothing.
 */
#include "objects/FurnitureObject.h"

#include "core/MathUtils.h"
#include "core/Stream.h"
#include "graphics/GfxDriver.h"
#include "graphics/Mesh.h"
#include "models/Collision.h"
#include "models/CollisionIndex.h"
#include "models/MeshNode.h"
#include "models/ModelInstance.h"
#include "models/Submesh.h"
#include "world/PickQuery.h"

FurnitureObject::FurnitureObject() {
    type = OBJECT_FURNITURE;
}

FurnitureObject::~FurnitureObject() {
    delete model;
}

void FurnitureObject::loadClassPart(InStream& stream) {
    stream.readString(modelFile);
}

// The submeshes of the model's frames with the device meshes whose memory
// copies hold their triangles; none when the model did not load.
template <typename Visit> static void forEachMesh(ModelInstance* model, Visit visit) {
    Array<MeshNode*>* nodes = model->getMeshNodes();
    if (!nodes)
        return;
    for (int n = 0; n < nodes->count; ++n) {
        MeshNode* node = (*nodes)[n];
        if (!node)
            continue;
        for (int s = 0; s < node->submeshes.count; ++s) {
            Submesh* submesh = node->submeshes[s];
            Mesh* mesh = submesh ? submesh->mesh : nullptr;
            // Hit tests read the triangles from memory, so a mesh without those copies or with
            // fewer than three indices is passed over.
            if (mesh && mesh->vertices && mesh->indices && mesh->indexCount >= 3)
                visit(submesh, mesh);
        }
    }
}

void FurnitureObject::pick(PickQuery& query) {
    if (!model) {
        ZOLTObject::pick(query);
        return;
    }
    forEachMesh(model, [&](Submesh*, Mesh* mesh) { pickMesh(query, worldMatrix, mesh); });
}

void FurnitureObject::collide(CollisionPacket& packet) {
    // The points are tested in the model's own space, with the transform telling the packet how
    // that space lies in the world.
    packet.transform = worldMatrix;
    packet.pointsInWorldSpace = 0;
    // Every instance of a model shares its submeshes' indexes; a submesh
    // without one is swept whole.
    const BoundingBox* box = model ? model->cornerBox() : nullptr;
    // The box of the whole model rules out distant furniture before its submeshes are visited.
    // With no box, each submesh is still tested.
    if (model && (!box || sweepMayReach(packet, worldMatrix, *box)))
        forEachMesh(model, [&](Submesh* submesh, Mesh* mesh) {
            if (!submesh->collisionIndex)
                collideMesh(packet, worldMatrix, mesh);
            else if (sweepMayReach(packet, worldMatrix, mesh))
                submesh->collisionIndex->sweep(packet, worldMatrix, mesh->vertices, mesh->indices);
        });
    // Puts the packet back to world space for the next object that uses it; leaving the function
    // before this point would pass on this model's transform.
    packet.transform = Matrix();
    packet.pointsInWorldSpace = 1;
}

void FurnitureObject::render() {
    if (!model) {
        ZOLTObject::render();
        return;
    }
    GfxDriver* gfx = globalGfxDriver;
    if (!gfx)
        return;
    gfx->setWorldMatrix(worldMatrix);
    model->draw();
}

void FurnitureObject::initGraphics(Map* map) {
    ZOLTObject::initGraphics(map);
    // Frees the earlier model, so the graphics can be built again. With an empty modelFile the
    // pointer stays null.
    delete model;
    model = nullptr;
    if (!modelFile.empty()) {
        // Kept whatever the load gives: a model that failed draws nothing.
        model = new ModelInstance();
        model->load(modelFile);
    }
    Matrix rotation;
    // Heading 3 gives 135 degrees. The matrix is not recomputed in render, so a later change of
    // heading or position shows only after another initGraphics.
    rotation.makeRotationY(static_cast<float>(heading) * PI / 4.0f);
    Matrix translation;
    translation.makeTranslation(worldPosition());
    worldMatrix = rotation * translation;
}

void FurnitureObject::releaseGraphics(Map* map) {
    ZOLTObject::releaseGraphics(map);
    delete model;
    model = nullptr;
}
