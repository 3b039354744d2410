// What the M5 reader's files share: the token table and what its budget
// charges for each kind of allocation. Local to the models folder.
#pragma once

#include "core/Matrix.h"
#include "core/Types.h"
#include "graphics/VertexFormats.h"
#include "models/M5FileLoader.h"
#include "models/M5Scene.h"
#include "models/MeshNode.h"
#include "models/OcTree.h"
#include "models/Submesh.h"
#include "models/UseMeter.h"

namespace m5 {

// A submesh keeps its counts in 16 bits and the device takes 16-bit indices.
constexpr int SUBMESH_MAX_VERTICES = 65535;
constexpr int SUBMESH_MAX_FACES = 21845;

// VERTICES holds eight floats per vertex, read straight into these.
static_assert(sizeof(NormalVertex) == 8 * sizeof(float), "vertex record of the M5 format");

constexpr u8 tok(M5Token t) {
    return static_cast<u8>(t);
}

// What follows a member token of a block that is read only to be passed
// over. Each kind of block knows its own members; a token that a block does
// not know carries nothing there, even where another block gives it a
// payload.
enum class PayloadKind : u8 { NONE, BYTE, SHORT, FLOAT, VECTOR3, STRING };

constexpr PayloadKind sceneInfoPayload(u8 token) {
    switch (static_cast<M5Token>(token)) {
    case M5Token::SCENE_STRING:
        return PayloadKind::STRING;
    case M5Token::SCENE_VALUE_1:
    case M5Token::SCENE_VALUE_2:
    case M5Token::SCENE_VALUE_3:
    case M5Token::SCENE_VALUE_4:
        return PayloadKind::SHORT;
    case M5Token::SCENE_VECTOR_1:
    case M5Token::SCENE_VECTOR_2:
        return PayloadKind::VECTOR3;
    default:
        return PayloadKind::NONE;
    }
}

// SUBMATERIAL's block and the map-slot blocks follow as nested blocks.
constexpr PayloadKind materialPayload(u8 token) {
    switch (static_cast<M5Token>(token)) {
    case M5Token::SUBMATERIAL_COUNT:
    case M5Token::SUBMATERIAL:
        return PayloadKind::SHORT;
    case M5Token::MATERIAL_NAME:
    case M5Token::MATERIAL_CLASS:
        return PayloadKind::STRING;
    case M5Token::MATERIAL_COLOR_1:
    case M5Token::MATERIAL_COLOR_2:
    case M5Token::MATERIAL_COLOR_3:
        return PayloadKind::VECTOR3;
    case M5Token::MATERIAL_VALUE_1:
    case M5Token::MATERIAL_VALUE_2:
        return PayloadKind::FLOAT;
    default:
        return PayloadKind::NONE;
    }
}

constexpr bool isMapSlot(u8 token) {
    switch (static_cast<M5Token>(token)) {
    case M5Token::MAP_SLOT_0:
    case M5Token::MAP_SLOT_1:
    case M5Token::MAP_SLOT_2:
    case M5Token::MAP_SLOT_3:
        return true;
    default:
        return false;
    }
}

constexpr PayloadKind mapPayload(u8 token) {
    switch (static_cast<M5Token>(token)) {
    case M5Token::MAP_NAME:
    case M5Token::MAP_BITMAP:
        return PayloadKind::STRING;
    case M5Token::MAP_VALUE_1:
    case M5Token::MAP_VALUE_2:
    case M5Token::MAP_VALUE_3:
    case M5Token::MAP_VALUE_4:
    case M5Token::MAP_VALUE_5:
        return PayloadKind::FLOAT;
    case M5Token::MAP_TILE_U:
    case M5Token::MAP_TILE_V:
        return PayloadKind::BYTE;
    default:
        return PayloadKind::NONE;
    }
}

// What the heap spends on one allocation, and what a growing Array spends
// per element it holds (doubling leaves up to twice the room, and old and
// new storage live together while it grows).
constexpr u64 HEAP_OVERHEAD = UseMeter::HEAP_OVERHEAD;
constexpr u64 ARRAY_SLOT = 3 * sizeof(void*);
// The storage an Array of pointers allocates at its first add.
constexpr u64 ARRAY_BYTES = 16 * sizeof(void*) + HEAP_OVERHEAD;
// A device mesh object, beside its copies of the vertices and indices.
constexpr u64 MESH_OBJECT_BYTES = 256;
// Per bone, beyond the Bone itself: the inverse bind matrix, the instance's
// bone matrix, the animation's pose matrix and its state and mask.
constexpr u64 BONE_EXTRA_BYTES = 3 * sizeof(Matrix) + 64;

// A frame as kept: its node and its place in the scene's list.
constexpr u64 MESH_NODE_BYTES = sizeof(MeshNode) + HEAP_OVERHEAD + ARRAY_SLOT;
// Per vertex: the record's copy, the device mesh's memory copy and the
// positions copy of the submesh.
constexpr u64 VERTEX_BYTES = 2 * sizeof(NormalVertex) + sizeof(Vector3);
// Per face: the record's, the device mesh's and the octree root's indices.
constexpr u64 FACE_BYTES = 3 * (3 * sizeof(u16));
// Per vertex of a skinned submesh: its skinned positions, normals and
// texture coordinates.
constexpr u64 SKINNED_COPY_BYTES = 2 * sizeof(Vector3) + 2 * sizeof(float);
// One record and its slot in its block's list.
constexpr u64 SUBMESH_RECORD_BYTES = sizeof(SubmeshData*) + sizeof(SubmeshData) + HEAP_OVERHEAD;
// What building a record allocates beyond the per-vertex and per-face
// copies: the Submesh and its slot in the node, the device mesh object, the
// heads of every copy and the octree root.
constexpr u64 SUBMESH_BUILD_BYTES =
    sizeof(Submesh) + HEAP_OVERHEAD + ARRAY_SLOT + MESH_OBJECT_BYTES + sizeof(OcTree) + 9 * HEAP_OVERHEAD;

// The storage Array::add allocates for one more element (none while it has
// room), and the storage it frees as it moves to the new one.
template <typename T> u64 arrayAddBytes(const Array<T>& a) {
    if (a.count + 1 >= a.capacity)
        return 2 * static_cast<u64>(a.count + 1) * sizeof(T) + HEAP_OVERHEAD;
    return a.data ? 0 : static_cast<u64>(a.capacity) * sizeof(T) + HEAP_OVERHEAD;
}
template <typename T> u64 arrayAddFrees(const Array<T>& a) {
    return a.data && a.count + 1 >= a.capacity ? static_cast<u64>(a.capacity) * sizeof(T) + HEAP_OVERHEAD : 0;
}

} // namespace m5

template <typename T> bool M5FileLoader::addCharged(Array<T>& array, const T& value) {
    const u64 freed = m5::arrayAddFrees(array);
    if (!charge(m5::arrayAddBytes(array)))
        return false;
    array.add(value);
    credit(freed);
    return true;
}
