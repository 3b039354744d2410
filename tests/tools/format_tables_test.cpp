// The generator writes the model and level formats from its own tables, never
// from the engine's readers (a misread format must not cancel out). These
// tests hold the two sides' tables to the same values, pairing each name of
// the generator with the engine's name of the same token or tile type.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "models/M5Scene.h"
#include "world/Tile.h"
#include "writers/LevelWriter.h"
#include "writers/M5Tokens.h"

namespace {

// The pairing is made by meaning, so the names may differ: MATERIAL_AMBIENT belongs to
// MATERIAL_COLOR_1. The loop goes from the generator's table to the reader's token, and the size
// check at the end covers the opposite direction. A token added to the generator needs an entry
// here.
TEST(FormatTables, EveryModelTokenTheGeneratorWritesHasTheReadersValue) {
    // The generator's name -> the reader's token of the same meaning.
    const std::map<std::string, M5Token> reader = {
        {"END", M5Token::END},
        {"OPEN", M5Token::BLOCK_OPEN},
        {"CLOSE", M5Token::BLOCK_CLOSE},
        {"SCENE_INFO", M5Token::SCENE_INFO},
        {"GEOM_OBJECT", M5Token::GEOM_OBJECT},
        {"MATERIAL_LIST", M5Token::MATERIAL_LIST},
        {"NODE_TRANSFORM", M5Token::NODE_TRANSFORM},
        {"OBJECT_NAME", M5Token::OBJECT_NAME},
        {"OBJECT_STRING", M5Token::OBJECT_STRING},
        {"SUBMESH_COUNT", M5Token::SUBMESH_COUNT},
        {"SUBMESH", M5Token::SUBMESH},
        {"VERTICES", M5Token::VERTICES},
        {"FACES", M5Token::FACES},
        {"SUBMESH_MATERIAL_INDEX", M5Token::SUBMESH_MATERIAL_INDEX},
        {"MESH", M5Token::MESH},
        {"VERTEX_COUNT", M5Token::VERTEX_COUNT},
        {"FACE_COUNT", M5Token::FACE_COUNT},
        {"MATERIAL", M5Token::MATERIAL},
        {"MATERIAL_COUNT", M5Token::MATERIAL_COUNT},
        {"MATERIAL_REF", M5Token::MATERIAL_REF},
        {"SUBMATERIAL_COUNT", M5Token::SUBMATERIAL_COUNT},
        {"SUBMATERIAL", M5Token::SUBMATERIAL},
        {"MATERIAL_NAME", M5Token::MATERIAL_NAME},
        {"MATERIAL_CLASS", M5Token::MATERIAL_CLASS},
        {"MATERIAL_AMBIENT", M5Token::MATERIAL_COLOR_1},
        {"MATERIAL_DIFFUSE", M5Token::MATERIAL_COLOR_2},
        {"MATERIAL_SPECULAR", M5Token::MATERIAL_COLOR_3},
        {"MATERIAL_TRANSPARENCY", M5Token::MATERIAL_VALUE_1},
        {"MATERIAL_SHINE", M5Token::MATERIAL_VALUE_2},
        {"TWO_SIDED", M5Token::TWO_SIDED},
        {"MAP_NAME", M5Token::MAP_NAME},
        {"MAP_BITMAP", M5Token::MAP_BITMAP},
        {"MAP_U_OFFSET", M5Token::MAP_VALUE_1},
        {"MAP_V_OFFSET", M5Token::MAP_VALUE_2},
        {"MAP_U_TILING", M5Token::MAP_VALUE_3},
        {"MAP_V_TILING", M5Token::MAP_VALUE_4},
        {"MAP_ANGLE", M5Token::MAP_VALUE_5},
        {"MAP_DIFFUSE", M5Token::MAP_SLOT_0},
        {"TRANSFORM_ROW_0", M5Token::TRANSFORM_ROW_0},
        {"TRANSFORM_VECTOR_1", M5Token::TRANSFORM_VECTOR_1},
        {"SCENE_NAME", M5Token::SCENE_STRING},
        {"SCENE_FIRST_FRAME", M5Token::SCENE_VALUE_1},
        {"SCENE_LAST_FRAME", M5Token::SCENE_VALUE_2},
        {"SCENE_FRAME_SPEED", M5Token::SCENE_VALUE_3},
        {"SCENE_TICKS_PER_FRAME", M5Token::SCENE_VALUE_4},
        {"SCENE_FLAG_1", M5Token::SCENE_FLAG_1},
        {"SCENE_BACKGROUND", M5Token::SCENE_VECTOR_1},
        {"SCENE_FLAG_2", M5Token::SCENE_FLAG_2},
        {"SCENE_AMBIENT", M5Token::SCENE_VECTOR_2},
        {"MESH_MATERIAL_ID", M5Token::MESH_MATERIAL_ID},
        {"OBJECT_VECTOR_1", M5Token::OBJECT_VECTOR_1},
        {"OBJECT_VECTOR_2", M5Token::OBJECT_VECTOR_2},
        {"TRANSFORM_VECTOR_2", M5Token::TRANSFORM_VECTOR_2},
        {"TRANSFORM_SCALAR", M5Token::TRANSFORM_SCALAR},
        {"MAP_TILE_U", M5Token::MAP_TILE_U},
        {"MAP_TILE_V", M5Token::MAP_TILE_V},
        {"HELPER_POINT", M5Token::HELPER_POINT},
        {"KEY_TRACK", M5Token::KEY_TRACK},
        {"TRACK_KEY", M5Token::TRACK_KEY},
        {"BONE_LIST", M5Token::BONE_LIST},
        {"BONE_COUNT", M5Token::BONE_COUNT},
        {"BONES", M5Token::BONES},
        {"BONE", M5Token::BONE},
        {"SKIN_RIGID", M5Token::SKIN_RIGID},
        {"SKIN_BLENDED", M5Token::SKIN_BLENDED},
        {"COLOR_TRACK", M5Token::COLOR_TRACK},
    };
    std::set<std::string> seen;
    for (const datagen::m5::TokenName& t : datagen::m5::TOKEN_NAMES) {
        // insert() reports false for a name already present. The set would otherwise swallow the
        // repetition and the count at the end would still agree.
        EXPECT_TRUE(seen.insert(t.name).second) << t.name << " listed twice";
        const auto it = reader.find(t.name);
        // A non-fatal failure followed by continue: one run lists the full set of unpaired names,
        // and the end iterator is not dereferenced below.
        if (it == reader.end()) {
            ADD_FAILURE() << "the generator writes " << t.name << " (" << int(t.value)
                          << "), which has no token of the reader's";
            continue;
        }
        // The casts turn both sides into plain numbers, so values of different types can be
        // compared and a failure prints them readably.
        EXPECT_EQ(int(t.value), int(it->second)) << t.name;
    }
    // Unpaired names are in the set too, so one name too many and one lost would balance out here;
    // the loop has already reported the first of them. With every name paired, a smaller count
    // means that an entry of the map went unused.
    EXPECT_EQ(seen.size(), reader.size()) << "a token of the reader's above is no longer written";
}

TEST(FormatTables, TileTypesOfTheGeneratorAreTheEnginesInTheSameOrder) {
    // Both sides call their type TileType. This test has no using directive for datagen, so an
    // unqualified name is the engine's and the generator's has to be spelled out.
    struct Row {
        TileType engine;
        datagen::TileType generator;
    };
    // One row per type, by value from 0: the level file stores the number.
    const Row rows[] = {
        {TILE_SOLID, datagen::TILE_SOLID},
        {TILE_OPEN, datagen::TILE_OPEN},
        {TILE_DIAGONAL_PLUS_X_MINUS_Y, datagen::TILE_DIAG_OPEN_PX_NY},
        {TILE_DIAGONAL_MINUS_X_MINUS_Y, datagen::TILE_DIAG_OPEN_NX_NY},
        {TILE_DIAGONAL_PLUS_X_PLUS_Y, datagen::TILE_DIAG_OPEN_PX_PY},
        {TILE_DIAGONAL_MINUS_X_PLUS_Y, datagen::TILE_DIAG_OPEN_NX_PY},
        {TILE_SLOPE_PLUS_Y, datagen::TILE_SLOPE_UP_PY},
        {TILE_SLOPE_MINUS_Y, datagen::TILE_SLOPE_UP_NY},
        {TILE_SLOPE_PLUS_X, datagen::TILE_SLOPE_UP_PX},
        {TILE_SLOPE_MINUS_X, datagen::TILE_SLOPE_UP_NX},
    };
    // Counting separately from both enums matters: if the two sides swapped the same pair of types
    // they would still agree with each other, but not with the row number. The fourth row, for
    // example, must be 3 on both sides.
    int expected = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(int(r.engine), expected) << "engine's tile type in row " << expected;
        // Together with the check before it this ties the generator to the row number as well. If
        // the engine's value is off, both lines may fail for one cause, so read the first.
        EXPECT_EQ(int(r.generator), int(r.engine)) << "generator's tile type in row " << expected;
        // Just the rows above are walked: a tile type added to either enum goes unnoticed until it
        // gets a row at the position of its value.
        ++expected;
    }
}

} // namespace
