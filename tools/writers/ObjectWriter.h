// Object records of a level file: the type byte, the base part, the
// children (each with its own type byte and complete record) and the class
// part. The class part is a variant, so an object's type id always matches
// the class part it carries.
#pragma once

#include "core/Types.h"
#include "writers/ByteWriter.h"

#include <string>
#include <variant>
#include <vector>

namespace datagen {

struct CritterPart {
    i16 animPack = 0, animVariant = 0, hp = 0;
    u8 attitude = 0, homeX = 0, homeY = 0; // attitude 0 hostile .. 3 friendly
    std::string npcName;
    std::vector<u16> privateVariables;
    std::string conversationFile, headImage;
    bool talkedTo = false;
};
struct SceneryPart {};
struct KeyPart {
    u8 keyId = 0;
};
struct LockPart {
    u8 lockId = 0;
    bool locked = false;
};
struct BookPart {
    std::string text;
};
struct DoorPart {
    std::string texture;
    u8 kind = 0; // 2 portcullis, 1 leaf mapped like the wall around it, else plain leaf
    float openness = 0.0f;
};
struct FurniturePart {
    std::string modelFile;
};
struct PlaquePart {
    std::string texture, text1, text2;
};
struct DecoPart {
    u8 kind = 0; // 0 wall quad, 1 bridge, 2 column, 3 gravestone
    bool solid = false;
    u16 materialId = 0xFFFF; // 65535: none
    std::string texture, text1, text2;
    i16 imageIndex = 0;
};
struct SwitchPart {
    std::vector<std::string> stateTextures;
    i16 state = 0;
};
struct TrapPart {
    u8 trapType = 0;
    i16 args[10] = {};
    std::string strings[10];
};
struct TriggerPart {
    u8 kind = 0; // 0 move, 2 use, 3 look, 5 open
    i16 triggerX = 0, triggerY = 0;
    u32 targetLink = 0;
};
struct AnimatedPart {
    std::vector<std::string> frames;
};

using ClassPart = std::variant<CritterPart, SceneryPart, KeyPart, LockPart, BookPart, DoorPart, FurniturePart,
                               PlaquePart, DecoPart, SwitchPart, TrapPart, TriggerPart, AnimatedPart>;

// The type id that the factory turns into the class of the part.
u8 objectTypeId(const ClassPart& part);

struct ObjectRecord {
    u32 itemId = 0;
    bool pickable = false, container = false, owned = false;
    u8 qualityClass = 0;
    bool describable = false;
    u32 linkId = 0;
    std::string textureName;
    i16 tileX = 0, tileY = 0, subX = 0;
    i16 z = 0; // height in steps of 7.75 units (not the world z axis)
    i16 subY = 0, heading = 0, quantity = 1, quality = 0;
    std::string article, name, pluralName, ownerName;
    std::vector<ObjectRecord> children;
    ClassPart part = SceneryPart{};

    u8 typeId() const { return objectTypeId(part); }
};

// type byte followed by the record
void writeObject(ByteWriter& w, const ObjectRecord& object);
// the record alone, without its type byte
void writeObjectRecord(ByteWriter& w, const ObjectRecord& object);

} // namespace datagen
