// The M5 reader's material list: materials, nested sub-materials and their
// map blocks; a block that cannot be kept is passed over.
#include "models/M5FileLoader.h"

#include <algorithm>

#include "core/Log.h"
#include "core/Stream.h"
#include "models/M5LoaderTables.h"
#include "models/Submesh.h"

using namespace m5;

// Reads the material list into the scene's materials, with sub-materials nested inside their
// parents. A count token sizes an array and each indexed block then fills the entry it names, so a
// count has to come before its blocks, for sub-materials too. Control passes from the list to
// parseMaterial, which calls itself for a sub-material and parseMapBlock for a map slot, all of
// them moving one shared stream forward. A block with no place to go is still read to its end,
// since bytes left behind would be taken for tokens.
void M5FileLoader::parseMaterialList() {
    u8 token;
    for (int depth = 0; nextMember(depth, token);) {
        switch (static_cast<M5Token>(token)) {
        case M5Token::MATERIAL_COUNT: {
            // Asks for at least one byte of file per material, so a count of 500 with 200 bytes
            // left becomes 0. The cast keeps the sign: 0xFFFF is read as -1, which also gives 0.
            i32 n = checkedCount(static_cast<i16>(stream->readShort()), 1, "material", sizeof(ModelMaterial));
            // The old list goes even when the new count was refused. materialCount is then 0, and
            // a MATERIAL block that follows takes the error branch below.
            scene->freeMaterials();
            if (n > 0) {
                scene->materials = new ModelMaterial[n];
                for (int i = 0; i < n; ++i)
                    scene->materials[i].setDefaults();
            }
            scene->materialCount = n;
            break;
        }
        case M5Token::MATERIAL: {
            i32 index = static_cast<i16>(stream->readShort());
            if (index >= 0 && index < scene->materialCount) {
                // A second block for the same index starts from the defaults again instead of
                // mixing with what the first one set.
                scene->materials[index].setDefaults();
                parseMaterial(scene->materials[index]);
            } else {
                logLine("ERROR - material index read as %i but max is %i", index, scene->materialCount);
                // Read as a material that nothing keeps, so that its strings
                // and floats are not taken for tokens.
                ModelMaterial scratch;
                parseMaterial(scratch);
            }
            break;
        }
        default:
            break;
        }
    }
}

// Fills one material from its block; a repeated token overwrites the earlier value. level is 0 for
// a material of the list and one more for each sub-material below it, and serves only to limit the
// recursion.
void M5FileLoader::parseMaterial(ModelMaterial& material, int level) {
    u8 token;
    for (int depth = 0; nextMember(depth, token);) {
        switch (static_cast<M5Token>(token)) {
        case M5Token::SUBMATERIAL_COUNT: {
            i32 n = checkedCount(readPayload(materialPayload(token)).shortValue, 1, "sub-material",
                                 sizeof(ModelMaterial));
            material.freeSubMaterials();
            if (n > 0)
                material.subMaterials = new ModelMaterial[n];
            material.subMaterialCount = n;
            break;
        }
        case M5Token::SUBMATERIAL: {
            // The index stands before the nested block and has to be read even if it is out of
            // range; the block then goes into scratch, which is dropped at the end of the case.
            i32 index = readPayload(materialPayload(token)).shortValue;
            ModelMaterial scratch;
            ModelMaterial* target = &scratch;
            if (index >= 0 && index < material.subMaterialCount)
                target = &material.subMaterials[index];
            target->setDefaults();
            // Levels 0 to 15 are parsed. At level 15 the test is 16 >= 16, so a sub-material found
            // there is passed over and the parent carries on at the token after it.
            if (level + 1 >= M5_MAX_MATERIAL_DEPTH) {
                sayNamed("WARNING: M5FileLoader - sub-materials nested too deep in file '", "'");
                skipMaterialBlock();
            } else {
                parseMaterial(*target, level + 1);
            }
            break;
        }
        case M5Token::MATERIAL_NAME:
            material.name = readPayload(materialPayload(token)).text;
            chargeString(material.name);
            break;
        case M5Token::MATERIAL_CLASS: {
            // A class name other than these two leaves the kind as it was. The later token wins:
            // "Standard" followed by a map's bitmap ends as the bitmap kind, the other order as
            // the standard one.
            std::string kind = readPayload(materialPayload(token)).text;
            if (kind == "Multi/Sub-Object")
                material.kind = MATERIAL_KIND_MULTI;
            else if (kind == "Standard")
                material.kind = MATERIAL_KIND_STANDARD;
            break;
        }
        // The token numbers are not the array indices: COLOR_2 goes to colors[0] and COLOR_1 to
        // colors[1].
        case M5Token::MATERIAL_COLOR_2:
            material.colors[0] = readPayload(materialPayload(token)).vector;
            break;
        case M5Token::MATERIAL_COLOR_1:
            material.colors[1] = readPayload(materialPayload(token)).vector;
            break;
        case M5Token::MATERIAL_COLOR_3:
            material.colors[2] = readPayload(materialPayload(token)).vector;
            break;
        // Crossed in the same way as the colours: VALUE_2 fills values[0], VALUE_1 fills
        // values[1].
        case M5Token::MATERIAL_VALUE_2:
            material.values[0] = readPayload(materialPayload(token)).number;
            break;
        case M5Token::MATERIAL_VALUE_1:
            material.values[1] = readPayload(materialPayload(token)).number;
            break;
        case M5Token::TWO_SIDED:
            material.twoSided = 1;
            break;
        // The flag records that the slot's block was present, even if the block turns out to be
        // empty.
        case M5Token::MAP_SLOT_0:
            material.mapFlags[0] = 1;
            parseMapBlock(material, 0);
            break;
        case M5Token::MAP_SLOT_1:
            material.mapFlags[1] = 1;
            parseMapBlock(material, 1);
            break;
        case M5Token::MAP_SLOT_2:
            material.mapFlags[2] = 1;
            parseMapBlock(material, 2);
            break;
        case M5Token::MAP_SLOT_3:
            material.mapFlags[3] = 1;
            parseMapBlock(material, 3);
            break;
        default:
            break;
        }
    }
}

void M5FileLoader::skipMaterialBlock() {
    // The same grammar as parseMaterial and parseMapBlock with the nesting
    // kept in a list instead of on the call stack, so that no depth of
    // sub-materials can exhaust it. Each open block remembers its kind,
    // since a token's payload depends on the block it is in.
    struct Open {
        bool map = false;
        int depth = 0;
    };
    Array<Open> open;
    open.add(Open{});
    u8 token;
    while (open.count > 0) {
        // This reference points into the list's storage, which open.add may move, so top must not
        // be used after the adds at the end of the loop.
        Open& top = open.back();
        // Also false when the data ends or the budget is spent; the open blocks are then popped
        // one after another and the loop still finishes.
        if (!nextMember(top.depth, token)) {
            open.popBack();
            continue;
        }
        if (top.map) {
            skipPayload(mapPayload(token));
            continue;
        }
        skipPayload(materialPayload(token));
        if (token == tok(M5Token::SUBMATERIAL))
            open.add(Open{});
        else if (isMapSlot(token))
            open.add(Open{true, 0});
    }
}

// Reads one map slot's block. Only the flag and the bitmap path are kept per slot; the name,
// values and tiling belong to the whole material, so a later slot overwrites those of an earlier
// one.
void M5FileLoader::parseMapBlock(ModelMaterial& material, int slot) {
    u8 token;
    for (int depth = 0; nextMember(depth, token);) {
        switch (static_cast<M5Token>(token)) {
        case M5Token::MAP_NAME:
            material.mapNames.mapName = readPayload(mapPayload(token)).text;
            chargeString(material.mapNames.mapName);
            break;
        case M5Token::MAP_BITMAP: {
            // "C:\wood.tga" becomes "textures/wood.tga". For "ab" the min gives 2, so the result
            // is "textures/"; without it substr would throw on a start past the end.
            std::string s = readPayload(mapPayload(token)).text;
            // The exporter writes a drive prefix ("C:\"); a shorter name has
            // only what it has to drop.
            std::string path =
                s.empty() ? std::string("none") : "textures/" + s.substr(std::min<size_t>(3, s.size()));
            // Slot 3 has no bitmap entry: its path is dropped, yet the material still becomes the
            // bitmap kind.
            if (slot < 3) {
                material.mapNames.bitmaps[slot] = path;
                // Each submesh keeps the slot-0 path as its texture name.
                chargeString(path);
                chargeString(path);
            }
            material.kind = MATERIAL_KIND_BITMAP;
            break;
        }
        // VALUE_3 and VALUE_4 fill entries 0 and 1, VALUE_1 and VALUE_2 entries 2 and 3, and
        // VALUE_5 entry 4.
        case M5Token::MAP_VALUE_3:
            material.mapValues[0] = readPayload(mapPayload(token)).number;
            break;
        case M5Token::MAP_VALUE_4:
            material.mapValues[1] = readPayload(mapPayload(token)).number;
            break;
        case M5Token::MAP_VALUE_1:
            material.mapValues[2] = readPayload(mapPayload(token)).number;
            break;
        case M5Token::MAP_VALUE_2:
            material.mapValues[3] = readPayload(mapPayload(token)).number;
            break;
        case M5Token::MAP_VALUE_5:
            material.mapValues[4] = readPayload(mapPayload(token)).number;
            break;
        case M5Token::MAP_TILE_U:
            material.tileU = readPayload(mapPayload(token)).byte != 0;
            break;
        case M5Token::MAP_TILE_V:
            material.tileV = readPayload(mapPayload(token)).byte != 0;
            break;
        default:
            break;
        }
    }
}
