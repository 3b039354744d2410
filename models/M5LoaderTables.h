// What the M5 reader's files share: the token table and what its budget
// charges for each kind of allocation. Local to the models folder.
#pragma once

#include "core/Matrix.h"
#include "core/Types.h"
#include "graphics/VertexFormats.h"
#include "models/M5Scene.h"

class SubmeshData;

namespace m5 {

// A submesh keeps its counts in 16 bits and the device takes 16-bit indices.
constexpr int SUBMESH_MAX_VERTICES = 65535;
constexpr int SUBMESH_MAX_FACES = 21845;

// VERTICES holds eight floats per vertex, read straight into these.
static_assert(sizeof(NormalVertex) == 8 * sizeof(float), "vertex record of the M5 format");

constexpr u8 tok(M5Token t) {
    return static_cast<u8>(t);
}

// What follows a member token that the scene-info and material blocks hold,
// whether the block is read or passed over. Every other token of those
// blocks carries nothing (or opens a nested block).
enum class PayloadKind : u8 { NONE, BYTE, SHORT, FLOAT, VECTOR3, STRING };

constexpr PayloadKind payloadOf(M5Token token) {
    switch (token) {
    case M5Token::MAP_TILE_U:
    case M5Token::MAP_TILE_V:
        return PayloadKind::BYTE;
    case M5Token::SCENE_VALUE_1:
    case M5Token::SCENE_VALUE_2:
    case M5Token::SCENE_VALUE_3:
    case M5Token::SCENE_VALUE_4:
    case M5Token::SUBMATERIAL_COUNT:
    case M5Token::SUBMATERIAL:
        return PayloadKind::SHORT;
    case M5Token::MATERIAL_VALUE_1:
    case M5Token::MATERIAL_VALUE_2:
    case M5Token::MAP_VALUE_1:
    case M5Token::MAP_VALUE_2:
    case M5Token::MAP_VALUE_3:
    case M5Token::MAP_VALUE_4:
    case M5Token::MAP_VALUE_5:
        return PayloadKind::FLOAT;
    case M5Token::SCENE_VECTOR_1:
    case M5Token::SCENE_VECTOR_2:
    case M5Token::MATERIAL_COLOR_1:
    case M5Token::MATERIAL_COLOR_2:
    case M5Token::MATERIAL_COLOR_3:
        return PayloadKind::VECTOR3;
    case M5Token::SCENE_STRING:
    case M5Token::MATERIAL_NAME:
    case M5Token::MATERIAL_CLASS:
    case M5Token::MAP_NAME:
    case M5Token::MAP_BITMAP:
        return PayloadKind::STRING;
    default:
        return PayloadKind::NONE;
    }
}

// What the heap spends on one allocation besides the bytes asked for, and
// what a growing Array spends per element it holds (doubling leaves up to
// twice the room, and old and new storage live together while it grows).
constexpr u64 HEAP_OVERHEAD = 32;
constexpr u64 ARRAY_SLOT = 3 * sizeof(void*);
// An Array starts with room for 16 elements, here always pointers.
constexpr u64 ARRAY_BYTES = 16 * sizeof(void*) + HEAP_OVERHEAD;
// A device mesh object, beside its copies of the vertices and indices.
constexpr u64 MESH_OBJECT_BYTES = 256;
// Per bone, beyond the Bone itself: the inverse bind matrix, the instance's
// bone matrix, the animation's pose matrix and its state and mask.
constexpr u64 BONE_EXTRA_BYTES = 3 * sizeof(Matrix) + 64;

// What a submesh made from the record will hold on the heap.
u64 submeshBytes(const SubmeshData& record);

} // namespace m5
