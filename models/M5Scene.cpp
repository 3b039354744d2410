/*
 * Frees the heap records a parsed model is made of, from the scene down to the influences of one
 * vertex. Each destructor releases what its record owns, so deleting an M5Scene takes its
 * materials, skeleton, helper points and mesh nodes along. The free methods also null their
 * pointer and zero the count that goes with it, which lets them run again, as when a destructor
 * follows.
 */
#include "models/M5Scene.h"

#include "models/MeshNode.h"

SkinInfluence::~SkinInfluence() {
    delete[] bones;
    delete[] weights;
}

void SkinInfluence::setCount(int n) {
    delete[] bones;
    delete[] weights;
    bones = nullptr;
    weights = nullptr;
    count = static_cast<u8>(n);
    // With n at 0 or below both pointers stay null; otherwise all entries start at zero.
    if (n > 0) {
        bones = new u16[n]();
        weights = new float[n]();
    }
}

KeyTrack::~KeyTrack() {
    for (TrackKey* key : keys)
        delete key;
}

BoneList::~BoneList() {
    freeBones();
    delete[] inverseBindMatrices;
}

// Keeps inverseBindMatrices, which only the destructor deletes here.
void BoneList::freeBones() {
    delete[] bones;
    bones = nullptr;
    boneCount = 0;
}

ModelMaterial::~ModelMaterial() {
    delete[] subMaterials;
}

void ModelMaterial::setDefaults() {
    name.clear();
    kind = MATERIAL_KIND_NONE;
    for (u8& flag : mapFlags)
        flag = 0;
    subMaterialCount = 0;
    twoSided = 0;
    values[0] = 0.0f;
    values[1] = 0.0f;
    for (int i = 0; i < 4; ++i)
        mapValues[i] = 0.0f;
    tileU = 1;
    tileV = 1;
}

void ModelMaterial::freeSubMaterials() {
    delete[] subMaterials;
    subMaterials = nullptr;
    subMaterialCount = 0;
}

SubmeshData::~SubmeshData() {
    freeVertices();
    freeFaces();
    for (KeyTrack* track : keyTracks)
        delete track;
}

void SubmeshData::freeSkin() {
    if (skin) {
        // Needs vertexCount as it was when skin was allocated; deleting a null entry does nothing.
        for (int i = 0; i < vertexCount; ++i)
            delete skin[i];
        delete[] skin;
        skin = nullptr;
    }
}

void SubmeshData::freeColors() {
    delete[] colors;
    colors = nullptr;
}

void SubmeshData::freeVertices() {
    // Must run before vertexCount is zeroed: freeSkin loops up to it and would otherwise leak each
    // SkinInfluence.
    freeSkin();
    freeColors();
    delete[] vertices;
    vertices = nullptr;
    vertexCount = 0;
}

void SubmeshData::freeFaces() {
    delete[] faces;
    faces = nullptr;
    faceCount = 0;
}

MeshBlock::~MeshBlock() {
    freeSubmeshes();
}

void MeshBlock::freeSubmeshes() {
    for (int i = 0; i < submeshCount; ++i)
        delete submeshes[i];
    delete[] submeshes;
    submeshes = nullptr;
    submeshCount = 0;
}

GeomObject::~GeomObject() {
    MeshBlock* block = firstMeshBlock;
    while (block) {
        // Read first, because the block is gone after the delete.
        MeshBlock* next = block->next;
        delete block;
        block = next;
    }
}

M5Scene::~M5Scene() {
    freeMaterials();
    delete boneList;
    for (HelperPoint* point : helperPoints)
        delete point;
    for (MeshNode* node : frames)
        delete node;
    for (MeshNode* node : shadowFrames)
        delete node;
}

void M5Scene::freeMaterials() {
    delete[] materials;
    materials = nullptr;
    materialCount = 0;
}
