#include "objects/FurnitureObject.h"

#include "core/Stream.h"
#include "graphics/GfxDriver.h"
#include "graphics/Mesh.h"
#include "models/Collision.h"
#include "world/PickQuery.h"

#ifdef ZOLT_HAVE_MODEL_INSTANCE
#include "models/MeshNode.h"
#include "models/ModelInstance.h"
#include "models/Submesh.h"
#endif

static const float PI = 3.14159265358979f;

FurnitureObject::FurnitureObject() {
    type = OBJECT_FURNITURE;
}

FurnitureObject::~FurnitureObject() {
#ifdef ZOLT_HAVE_MODEL_INSTANCE
    delete model;
#endif
}

void FurnitureObject::loadFromStream(InStream& stream) {
    ZOLTObject::loadFromStream(stream);
    modelFile = stream.readString();
}

#ifdef ZOLT_HAVE_MODEL_INSTANCE
// The device meshes of the model's frames, whose memory copies hold the
// triangles; none when the model did not load.
template <typename Visit>
static void forEachMesh(ModelInstance* model, Visit visit) {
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
            if (mesh && mesh->vertices && mesh->indices && mesh->indexCount >= 3)
                visit(mesh);
        }
    }
}
#endif

void FurnitureObject::pick(PickQuery& query) {
    if (!model) {
        ZOLTObject::pick(query);
        return;
    }
#ifdef ZOLT_HAVE_MODEL_INSTANCE
    forEachMesh(model, [&](Mesh* mesh) { pickMesh(query, worldMatrix, mesh); });
#endif
}

void FurnitureObject::collide(CollisionPacket& packet) {
    packet.transform = worldMatrix;
    packet.pointsInWorldSpace = 0;
#ifdef ZOLT_HAVE_MODEL_INSTANCE
    if (model)
        forEachMesh(model, [&](Mesh* mesh) { collideMesh(packet, worldMatrix, mesh); });
#endif
    packet.transform = Matrix();
    packet.pointsInWorldSpace = 1;
}

void FurnitureObject::render() {
    if (!model) {
        ZOLTObject::render();
        return;
    }
#ifdef ZOLT_HAVE_MODEL_INSTANCE
    GfxDriver* gfx = globalGfxDriver;
    if (!gfx)
        return;
    gfx->setWorldMatrix(worldMatrix);
    model->draw();
#endif
}

void FurnitureObject::initGraphics(Map* map) {
    ZOLTObject::initGraphics(map);
#ifdef ZOLT_HAVE_MODEL_INSTANCE
    delete model;
    model = nullptr;
    if (!modelFile.empty()) {
        // Kept whatever the load gives: a model that failed draws nothing.
        model = new ModelInstance();
        model->load(modelFile);
    }
#else
    // model = new ModelInstance(); model->load(modelFile) (built with the models, when modelFile is not empty)
#endif
    Matrix rotation;
    rotation.makeRotationY(static_cast<float>(heading) * PI / 4.0f);
    Matrix translation;
    translation.makeTranslation(worldPosition());
    worldMatrix = rotation * translation;
}

void FurnitureObject::releaseGraphics(Map* map) {
    ZOLTObject::releaseGraphics(map);
#ifdef ZOLT_HAVE_MODEL_INSTANCE
    delete model;
#endif
    model = nullptr;
}
