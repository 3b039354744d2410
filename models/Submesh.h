// One piece of model geometry with one material: a device mesh of
// NormalVertex records, a copy of its positions with their box and octree,
// the index collision finds the mesh's triangles by, and the render
// settings taken from the material. Never changes once made.
#pragma once

#include <string>

#include "core/BoundingBox.h"
#include "core/Color.h"
#include "core/Types.h"
#include "core/Vector3.h"

class CollisionIndex;
class Mesh;
class MeshNode;
class ModelMaterial;
class OcTree;
struct OcTreeAllowance;
class SubmeshData;
struct SkinInfluence;

class Submesh {
  public:
    // Takes over the record's skin and colours and releases its vertices and
    // faces. The record's face indices must lie below its vertex count and
    // its counts must fit 16 bits (the reader makes sure of both).
    Submesh(SubmeshData& record, ModelMaterial* material);
    Submesh(const Submesh&) = delete;
    Submesh& operator=(const Submesh&) = delete;
    ~Submesh();

    void setParent(MeshNode* node);
    void setMaterial(ModelMaterial* material);
    void build(SubmeshData& record);
    void createBuffers(SubmeshData& record);
    void computeBoundingBox();
    // Within the allowance when one is given.
    void buildOctree(const u16* faces, OcTreeAllowance* allowance = nullptr);
    // Over the device mesh's memory copy, which is what collision sweeps;
    // none without one, or when the allowance cannot pay for it (sweeps
    // then test the whole mesh).
    void buildCollisionIndex(OcTreeAllowance* allowance = nullptr);

    void applyRenderStates();
    void render();
    void draw();

    MeshNode* parent = nullptr;
    Vector3* positions = nullptr;
    u16 vertexCount = 0;
    u16 indexCount = 0; // three per face
    BoundingBox bounds;
    u32 reserved[5] = {0, 0, 0, 0, 0};
    // Null when no graphics driver exists (tools and fuzzing build the
    // memory copies only).
    Mesh* mesh = nullptr;
    Vector3* skinnedPositions = nullptr;
    Vector3* skinnedNormals = nullptr;
    float* skinnedTexCoords = nullptr; // two per vertex
    SkinInfluence** skin = nullptr;    // vertexCount entries, each possibly null
    Color* colors = nullptr;
    std::string textureName;
    u32 reserved2 = 0;
    float materialValue = 0.0f;
    u8 alphaFlags[2] = {0, 0};
    u8 twoSided = 0;
    u8 tileU = 1;
    u8 tileV = 1;
    u8 visible = 1;
    OcTree* octree = nullptr;
    CollisionIndex* collisionIndex = nullptr;
};
