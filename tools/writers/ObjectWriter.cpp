/*
 * Serialises a tree of objects into a ByteWriter owned by the caller. writeObject puts down the
 * type byte and hands over to writeObjectRecord, which writes the base fields, recurses through
 * writeObject for the children and ends with the class part. Type byte and class part both come
 * from the alternative held in the variant, so objectTypeId and writeClassPart have to be extended
 * together. Lists carry a signed 16-bit count, and a longer list throws.
 */
#include "writers/ObjectWriter.h"

#include <stdexcept>
#include <type_traits>

namespace datagen {

// The ids have gaps, so the variant's index cannot stand in for them: KeyPart has index 2 but id
// 10. The final else is meant for AnimatedPart, yet it takes any alternative not named above; a
// new part without its own branch would compile and be written as 22.
u8 objectTypeId(const ClassPart& part) {
    return std::visit(
        [](const auto& p) -> u8 {
            using T = std::decay_t<decltype(p)>;
            // T is the bare type: p is a const reference, and is_same_v would match none of the
            // parts without the decay.
            if constexpr (std::is_same_v<T, CritterPart>)
                return 2;
            else if constexpr (std::is_same_v<T, SceneryPart>)
                return 8;
            else if constexpr (std::is_same_v<T, KeyPart>)
                return 10;
            else if constexpr (std::is_same_v<T, LockPart>)
                return 11;
            else if constexpr (std::is_same_v<T, BookPart>)
                return 14;
            else if constexpr (std::is_same_v<T, DoorPart>)
                return 15;
            else if constexpr (std::is_same_v<T, FurniturePart>)
                return 16;
            else if constexpr (std::is_same_v<T, PlaquePart>)
                return 17;
            else if constexpr (std::is_same_v<T, DecoPart>)
                return 18;
            else if constexpr (std::is_same_v<T, SwitchPart>)
                return 19;
            else if constexpr (std::is_same_v<T, TrapPart>)
                return 20;
            else if constexpr (std::is_same_v<T, TriggerPart>)
                return 21;
            else
                return 22;
        },
        part);
}

static void writeStringList(ByteWriter& w, const std::vector<std::string>& list) {
    // 0x7FFF is 32767, the largest count that stays positive in an i16.
    if (list.size() > 0x7FFF)
        throw std::invalid_argument("string list too long");
    w.i16v(static_cast<i16>(list.size()));
    for (const auto& s : list)
        w.cstring(s);
}

// Writes the fields without tags or a length, so their order and widths are the format, and the
// type byte alone tells which layout follows. SceneryPart has an empty branch because it adds no
// bytes; without it the else would be compiled for a type that has no frames.
static void writeClassPart(ByteWriter& w, const ClassPart& part) {
    std::visit(
        [&w](const auto& p) {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, CritterPart>) {
                w.i16v(p.animPack);
                w.i16v(p.animVariant);
                w.i16v(p.hp);
                w.u8v(p.attitude);
                w.u8v(p.homeX);
                w.u8v(p.homeY);
                w.cstring(p.npcName);
                // Some fields are already in w when this throws, so the caller must discard the
                // writer instead of continuing with it.
                if (p.privateVariables.size() > 0x7FFF)
                    throw std::invalid_argument("too many variables");
                w.i16v(static_cast<i16>(p.privateVariables.size()));
                for (u16 v : p.privateVariables)
                    w.u16v(v);
                w.cstring(p.conversationFile);
                w.cstring(p.headImage);
                w.boolean(p.talkedTo);
            } else if constexpr (std::is_same_v<T, SceneryPart>) {
            } else if constexpr (std::is_same_v<T, KeyPart>) {
                w.u8v(p.keyId);
            } else if constexpr (std::is_same_v<T, LockPart>) {
                w.u8v(p.lockId);
                w.boolean(p.locked);
            } else if constexpr (std::is_same_v<T, BookPart>) {
                w.cstring(p.text);
            } else if constexpr (std::is_same_v<T, DoorPart>) {
                w.cstring(p.texture);
                w.u8v(p.kind);
                w.f32v(p.openness);
            } else if constexpr (std::is_same_v<T, FurniturePart>) {
                w.cstring(p.modelFile);
            } else if constexpr (std::is_same_v<T, PlaquePart>) {
                w.cstring(p.texture);
                w.cstring(p.text1);
                w.cstring(p.text2);
            } else if constexpr (std::is_same_v<T, DecoPart>) {
                w.u8v(p.kind);
                w.boolean(p.solid);
                w.u16v(p.materialId);
                w.cstring(p.texture);
                w.cstring(p.text1);
                w.cstring(p.text2);
                w.i16v(p.imageIndex);
            } else if constexpr (std::is_same_v<T, SwitchPart>) {
                writeStringList(w, p.stateTextures);
                w.i16v(p.state);
            } else if constexpr (std::is_same_v<T, TrapPart>) {
                w.u8v(p.trapType);
                // All ten arguments and then all ten strings go out without counts; unset ones
                // appear as 0 and as empty strings.
                for (i16 a : p.args)
                    w.i16v(a);
                for (const auto& s : p.strings)
                    w.cstring(s);
            } else if constexpr (std::is_same_v<T, TriggerPart>) {
                w.u8v(p.kind);
                w.i16v(p.triggerX);
                w.i16v(p.triggerY);
                w.u32v(p.targetLink);
            } else {
                // Uses p.frames, so a new alternative lacking that member fails to compile here
                // until it gets a branch.
                writeStringList(w, p.frames);
            }
        },
        part);
}

void writeObjectRecord(ByteWriter& w, const ObjectRecord& o) {
    w.u32v(o.itemId);
    // A fixed zero with no member behind it in ObjectRecord; it keeps the following fields in
    // their places, as does the 16-bit zero below.
    w.u8v(0);
    w.boolean(o.pickable);
    w.boolean(o.container);
    w.boolean(o.owned);
    w.u16v(0);
    w.u8v(o.qualityClass);
    w.boolean(o.describable);
    w.u32v(o.linkId);
    w.cstring(o.textureName);
    // z (height) comes before subY in the record
    for (i16 v : {o.tileX, o.tileY, o.subX, o.z, o.subY, o.heading, o.quantity, o.quality})
        w.i16v(v);
    w.cstring(o.article);
    w.cstring(o.name);
    w.cstring(o.pluralName);
    w.cstring(o.ownerName);
    if (o.children.size() > 0x7FFF)
        throw std::invalid_argument("too many children");
    // The children come before the object's own class part. A chest with two items is written as
    // its base fields, the count 2, both items complete with type bytes, and only then the class
    // part of the chest.
    w.i16v(static_cast<i16>(o.children.size()));
    for (const auto& c : o.children)
        writeObject(w, c);
    writeClassPart(w, o.part);
}

// Each nested object passes through here as well, so the type byte precedes every child.
void writeObject(ByteWriter& w, const ObjectRecord& o) {
    w.u8v(o.typeId());
    writeObjectRecord(w, o);
}

} // namespace datagen
