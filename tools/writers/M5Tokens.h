// The one-byte tokens of the M5 format as the writer knows them, in one list
// that makes both the writer's enum and a table a test can walk (to hold the
// writer and the engine's reader to the same values without sharing code).
#pragma once

#include "core/Types.h"

// X(name, value) for every token the writer writes.
#define DATAGEN_M5_TOKENS(X)                                                                                 \
    X(OPEN, 1)                                                                                               \
    X(CLOSE, 2)                                                                                              \
    X(SCENE_INFO, 3)                                                                                         \
    X(GEOM_OBJECT, 4)                                                                                        \
    X(MATERIAL_LIST, 9)                                                                                      \
    X(NODE_TRANSFORM, 11)                                                                                    \
    X(OBJECT_NAME, 12)                                                                                       \
    X(OBJECT_STRING, 13)                                                                                     \
    X(SUBMESH_COUNT, 14)                                                                                     \
    X(SUBMESH, 15)                                                                                           \
    X(VERTICES, 16)                                                                                          \
    X(FACES, 17)                                                                                             \
    X(SUBMESH_MATERIAL_INDEX, 18)                                                                            \
    X(MESH, 19)                                                                                              \
    X(VERTEX_COUNT, 20)                                                                                      \
    X(FACE_COUNT, 21)                                                                                        \
    X(MATERIAL, 81)                                                                                          \
    X(MATERIAL_COUNT, 82)                                                                                    \
    X(MATERIAL_REF, 83)                                                                                      \
    X(SUBMATERIAL_COUNT, 84)                                                                                 \
    X(SUBMATERIAL, 85)                                                                                       \
    X(MATERIAL_NAME, 86)                                                                                     \
    X(MATERIAL_CLASS, 87)                                                                                    \
    X(MATERIAL_AMBIENT, 88)                                                                                  \
    X(MATERIAL_DIFFUSE, 89)                                                                                  \
    X(MATERIAL_SPECULAR, 90)                                                                                 \
    X(MATERIAL_TRANSPARENCY, 91)                                                                             \
    X(MATERIAL_SHINE, 92)                                                                                    \
    X(TWO_SIDED, 93)                                                                                         \
    X(MAP_NAME, 94)                                                                                          \
    X(MAP_BITMAP, 98)                                                                                        \
    X(MAP_U_OFFSET, 102)                                                                                     \
    X(MAP_V_OFFSET, 103)                                                                                     \
    X(MAP_U_TILING, 104)                                                                                     \
    X(MAP_V_TILING, 105)                                                                                     \
    X(MAP_ANGLE, 106)                                                                                        \
    X(MAP_DIFFUSE, 109)                                                                                      \
    X(TRANSFORM_ROW_0, 119)                                                                                  \
    X(TRANSFORM_VECTOR_1, 123)                                                                               \
    X(SCENE_NAME, 125)                                                                                       \
    X(SCENE_FIRST_FRAME, 126)                                                                                \
    X(SCENE_LAST_FRAME, 127)                                                                                 \
    X(SCENE_FRAME_SPEED, 128)                                                                                \
    X(SCENE_TICKS_PER_FRAME, 129)                                                                            \
    X(SCENE_FLAG_1, 130)                                                                                     \
    X(SCENE_BACKGROUND, 131)                                                                                 \
    X(SCENE_FLAG_2, 132)                                                                                     \
    X(SCENE_AMBIENT, 133)                                                                                    \
    X(MESH_MATERIAL_ID, 136)                                                                                 \
    X(OBJECT_VECTOR_1, 139)                                                                                  \
    X(OBJECT_VECTOR_2, 140)                                                                                  \
    X(TRANSFORM_VECTOR_2, 141)                                                                               \
    X(TRANSFORM_SCALAR, 142)                                                                                 \
    X(MAP_TILE_U, 143)                                                                                       \
    X(MAP_TILE_V, 144)                                                                                       \
    X(HELPER_POINT, 145)                                                                                     \
    X(KEY_TRACK, 147)                                                                                        \
    X(TRACK_KEY, 148)                                                                                        \
    X(BONE_LIST, 149)                                                                                        \
    X(BONE_COUNT, 150)                                                                                       \
    X(BONES, 151)                                                                                            \
    X(BONE, 152)                                                                                             \
    X(SKIN_RIGID, 153)                                                                                       \
    X(SKIN_BLENDED, 154)                                                                                     \
    X(COLOR_TRACK, 158)                                                                                      \
    X(END, 0)

namespace datagen::m5 {

// The macro list expands here to one enumerator per entry, with the value given in the list and
// not by position. The values have gaps, so never let one follow from its neighbour. The fixed
// one-byte type makes the compiler refuse a value above 255. A repeated name fails to compile, but
// a repeated value does not: two names would quietly stand for the same byte, so check that a new
// number is free. The enum is unscoped, so its names live in the m5 namespace and convert to
// integers without a cast.
enum Token : u8 {
// Turns an entry such as X(MESH, 19) into "MESH = 19,". The comma after the last entry is allowed
// in an enum, so END needs no special case. The helper is removed again right after use, because a
// macro ignores namespaces and would otherwise reach every file that includes this header.
#define DATAGEN_M5_ENUM(name, value) name = value,
    // The list is passed the helper's name and applies it to each entry. Since the entries become
    // plain code here, a macro from another header with the name of a token, such as END, would be
    // replaced before the enum sees it; the string in the table below would still show the name as
    // written.
    DATAGEN_M5_TOKENS(DATAGEN_M5_ENUM)
#undef DATAGEN_M5_ENUM
};

// One row of the table: a token as text and as the number from the list. It exists because an enum
// cannot be walked or asked for its names at run time. The struct has to stay a plain aggregate
// with the name first, as the rows are filled in by position.
struct TokenName {
    // Points to a string literal, which lasts for the whole program, so nobody owns or frees it.
    // The text is the bare name from the list, "OPEN" for example, without the namespace.
    const char* name;
    // Comes straight from the list and not through the enum, yet it can be compared with a Token
    // directly, since both convert to int. Brace initialisation refuses a number that does not fit
    // one byte.
    u8 value;
};

// The rows follow the order of the list, not the values: index 0 holds OPEN with 1, index 4 holds
// MATERIAL_LIST with 9, and END with 0 comes last. So search by value and never use a token as an
// index. The array takes its length from the list, which means a new entry there reaches both the
// enum and this table without another edit. There is no closing null row, so loops should go by
// the array's own bounds. Being inline, it is one object shared by all files that include the
// header.
inline constexpr TokenName TOKEN_NAMES[] = {
#define DATAGEN_M5_ROW(name, value) {#name, value},
    DATAGEN_M5_TOKENS(DATAGEN_M5_ROW)
#undef DATAGEN_M5_ROW
};

} // namespace datagen::m5
