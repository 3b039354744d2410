// The records of an M5 model file: the tokens of the format, what the reader
// collects while it parses (geometric objects, mesh blocks, submesh data) and
// the scene it hands to its model instance (materials, skeleton, helper
// points and the mesh nodes).
#pragma once

#include <string>

#include "core/Array.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Types.h"
#include "core/Vector3.h"
#include "graphics/VertexFormats.h"

class MeshNode;
struct OcTreeAllowance;

constexpr u8 M5_BINARY_MARKER = 138;
// Blended influences at or below this weight are dropped.
constexpr float SKIN_MIN_WEIGHT = 0.05f;
constexpr int SKIN_MAX_INFLUENCES = 10;

// One-byte tokens of the format.
enum class M5Token : u8 {
    END = 0,
    BLOCK_OPEN = 1,
    BLOCK_CLOSE = 2,
    SCENE_INFO = 3,
    GEOM_OBJECT = 4,
    CAMERA_OBJECT = 6,
    LIGHT_OBJECT = 7,
    GEOM_OBJECT_ALT = 8,
    MATERIAL_LIST = 9,
    NODE_TRANSFORM = 11,
    OBJECT_NAME = 12,
    OBJECT_STRING = 13,
    SUBMESH_COUNT = 14,
    SUBMESH = 15,
    VERTICES = 16,
    FACES = 17,
    SUBMESH_MATERIAL_INDEX = 18,
    MESH = 19,
    VERTEX_COUNT = 20,
    FACE_COUNT = 21,
    ANIMATED_MESH = 22,
    MATERIAL = 81,
    MATERIAL_COUNT = 82,
    MATERIAL_REF = 83,
    SUBMATERIAL_COUNT = 84,
    SUBMATERIAL = 85,
    MATERIAL_NAME = 86,
    MATERIAL_CLASS = 87,
    MATERIAL_COLOR_1 = 88,
    MATERIAL_COLOR_2 = 89,
    MATERIAL_COLOR_3 = 90,
    MATERIAL_VALUE_1 = 91,
    MATERIAL_VALUE_2 = 92,
    TWO_SIDED = 93,
    MAP_NAME = 94,
    MAP_BITMAP = 98,
    MAP_VALUE_1 = 102,
    MAP_VALUE_2 = 103,
    MAP_VALUE_3 = 104,
    MAP_VALUE_4 = 105,
    MAP_VALUE_5 = 106,
    MAP_SLOT_3 = 108,
    MAP_SLOT_0 = 109,
    MAP_SLOT_1 = 114,
    MAP_SLOT_2 = 117,
    TRANSFORM_ROW_0 = 119,
    TRANSFORM_ROW_1 = 120,
    TRANSFORM_ROW_2 = 121,
    TRANSFORM_ROW_3 = 122,
    TRANSFORM_VECTOR_1 = 123,
    ANIMATION_INFO = 124,
    SCENE_STRING = 125,
    SCENE_VALUE_1 = 126,
    SCENE_VALUE_2 = 127,
    SCENE_VALUE_3 = 128,
    SCENE_VALUE_4 = 129,
    SCENE_FLAG_1 = 130,
    SCENE_VECTOR_1 = 131,
    SCENE_FLAG_2 = 132,
    SCENE_VECTOR_2 = 133,
    MESH_MATERIAL_ID = 136,
    OBJECT_VECTOR_1 = 139,
    OBJECT_VECTOR_2 = 140,
    TRANSFORM_VECTOR_2 = 141,
    TRANSFORM_SCALAR = 142,
    MAP_TILE_U = 143,
    MAP_TILE_V = 144,
    HELPER_POINT = 145,
    KEY_TRACK = 147,
    TRACK_KEY = 148,
    BONE_LIST = 149,
    BONE_COUNT = 150,
    BONES = 151,
    BONE = 152,
    SKIN_RIGID = 153,
    SKIN_BLENDED = 154,
    LEGACY_MESH = 155,
    COLOR_TRACK = 158,
    PAD = 255
};

// The bones that move one vertex and how much each does.
struct SkinInfluence {
    SkinInfluence() = default;
    SkinInfluence(const SkinInfluence&) = delete;
    SkinInfluence& operator=(const SkinInfluence&) = delete;
    ~SkinInfluence();
    void setCount(int n); // allocates bones and weights for n entries

    u8 count = 0;
    u16* bones = nullptr;
    float* weights = nullptr;
};

struct TrackKey {
    u16 value = 0;
    Vector3 vector;
};

struct KeyTrack {
    ~KeyTrack();
    i32 value = 0;
    Array<TrackKey*> keys; // owned
};

struct HelperPoint {
    u32 value = 0;
    std::string name = "origo <default>";
    Vector3 position;
};

struct Bone {
    std::string name;
    i32 parent = -1; // -1: a root
    Vector3 position;
    Vector3 rotation; // Euler angles, radians
    float length = 0.0f;
};

class BoneList {
  public:
    BoneList() = default;
    BoneList(const BoneList&) = delete;
    BoneList& operator=(const BoneList&) = delete;
    ~BoneList();

    // Inverse bind matrices, one per bone: each bone's local matrix (its
    // rotation, then its position) followed by its parent's, inverted.
    void computeBindPose();
    void freeBones();

    i32 boneCount = 0;
    Bone* bones = nullptr;
    Matrix* inverseBindMatrices = nullptr;
};

struct MapNames {
    std::string mapName;
    std::string bitmaps[3]; // map slots 0 to 2
};

enum ModelMaterialKind {
    MATERIAL_KIND_NONE = 0,
    MATERIAL_KIND_STANDARD = 1,
    MATERIAL_KIND_MULTI = 2,
    MATERIAL_KIND_BITMAP = 3
};

class ModelMaterial {
  public:
    ModelMaterial() = default;
    ModelMaterial(const ModelMaterial&) = delete;
    ModelMaterial& operator=(const ModelMaterial&) = delete;
    ~ModelMaterial(); // deletes the sub-materials

    // Leaves the colours, the map names, the fifth map float and the
    // sub-materials as they are.
    void setDefaults();
    // Deletes the sub-materials and sets their count to 0.
    void freeSubMaterials();

    std::string name;
    i32 kind = MATERIAL_KIND_NONE;
    Vector3 colors[3];
    float values[2] = {0.0f, 0.0f};
    u8 twoSided = 0;
    u8 mapFlags[4] = {0, 0, 0, 0};
    i32 subMaterialCount = 0;
    u8 tileU = 1;
    u8 tileV = 1;
    ModelMaterial* subMaterials = nullptr; // new[] of subMaterialCount
    MapNames mapNames;
    float mapValues[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

struct NodeTransform {
    Matrix matrix;
    float scalar = 0.0f;
    Vector3 vector1; // token TRANSFORM_VECTOR_2
    Vector3 vector2; // token TRANSFORM_VECTOR_1
};

// One submesh as read, before it becomes a Submesh.
class SubmeshData {
  public:
    SubmeshData() = default;
    SubmeshData(const SubmeshData&) = delete;
    SubmeshData& operator=(const SubmeshData&) = delete;
    ~SubmeshData();

    // Release one array; the skin and colours depend on the vertex count and
    // go with the vertices.
    void freeVertices();
    void freeFaces();
    void freeSkin();
    void freeColors();

    i32 subMaterialIndex = 0;
    i32 vertexCount = 0;
    i32 faceCount = 0;
    u16* faces = nullptr;             // 3 per face
    NormalVertex* vertices = nullptr; // vertexCount
    SkinInfluence** skin = nullptr;   // vertexCount pointers, each possibly null
    Color* colors = nullptr;          // vertexCount
    Array<KeyTrack*> keyTracks;       // owned
    // What the reader's budget was charged for this record's arrays and, in
    // advance, for the copies the submesh built from it will make of them;
    // given back when the arrays are released unbuilt.
    u64 chargedVertices = 0;
    u64 chargedFaces = 0;
    u64 chargedSkin = 0;
    u64 chargedColors = 0;
    // What the collision index and then the octree of the submesh built
    // from this record may allocate; null for no limit. Set by the reader
    // while it builds the submesh.
    OcTreeAllowance* octreeAllowance = nullptr;
};

struct MeshBlock {
    MeshBlock() = default;
    MeshBlock(const MeshBlock&) = delete;
    MeshBlock& operator=(const MeshBlock&) = delete;
    ~MeshBlock(); // deletes its records, not the next block
    void freeSubmeshes();

    i32 materialId = -1;
    i32 submeshCount = 0;
    SubmeshData** submeshes = nullptr;
    MeshBlock* next = nullptr;
};

struct GeomObject {
    GeomObject() = default;
    GeomObject(const GeomObject&) = delete;
    GeomObject& operator=(const GeomObject&) = delete;
    ~GeomObject(); // deletes the whole mesh-block list

    std::string name;
    NodeTransform transform;
    u8 hasMesh = 0;
    i32 meshBlockCount = 0;
    MeshBlock* firstMeshBlock = nullptr;
    i32 materialIndex = -1;
    u8 hasExtraVectors = 0;
    Vector3 extraVectors[2];
};

// A model as read: owned by its model instance.
class M5Scene {
  public:
    M5Scene() = default;
    M5Scene(const M5Scene&) = delete;
    M5Scene& operator=(const M5Scene&) = delete;
    ~M5Scene();
    void freeMaterials();

    i32 materialCount = 0;
    ModelMaterial* materials = nullptr; // new[] of materialCount
    Array<HelperPoint*> helperPoints;   // owned
    BoneList* boneList = nullptr;       // owned; null without a skeleton
    Array<MeshNode*> frames;            // owned
    Array<MeshNode*> shadowFrames;      // owned, never drawn
};
