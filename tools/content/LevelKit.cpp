/*
 * Builds a level in memory: a grid of tiles that starts as solid rock and is then carved and
 * painted, plus a list of object records. An object starts as a bare position from placed() or
 * onWall(); a make function takes that record by value, names it through named(), sets its number,
 * flags and texture, and attaches the part that gives it its class. makeLock() and makeWindow() do
 * the placing themselves. The make functions touch no level, so a record enters one only when it
 * is handed to LevelKit::add().
 */
#include "content/LevelKit.h"

#include "content/Critters.h"

#include <cctype>
#include <stdexcept>

namespace datagen {

i16 heightOnFloor(int floorHeight) {
    // The object's position is the centre of its height step, 3.875 above
    // z * 7.75: the lowest z whose centre is not below the floor, so nothing
    // on a floor at height 0 sinks under it. In eighths of a unit that is
    // ceil((500 h - 31) / 62), exact in integers.
    if (floorHeight < 0)
        throw std::invalid_argument("negative floor height");
    // Adding 61 before dividing turns the rounding down into rounding up, and -31 + 61 gives the
    // 30. Floor 1 is at 62.5: 530 / 62 gives 8, whose centre is 65.875, while 7 would give 58.125,
    // below the floor. The trick needs a numerator that is not negative, because integer division
    // rounds toward zero; hence the check above.
    return static_cast<i16>((500 * floorHeight + 30) / 62);
}

// Every tile starts solid but already carries the rock's materials, so setType() alone can open a
// tile without leaving its surfaces unset.
LevelKit::LevelKit(u8 width, u8 height, TileStyle rock) : level_(width, height), rock_(rock) {
    for (auto& t : level_.tiles) {
        t.type = TILE_SOLID;
        t.floorMaterial = rock.floor;
        t.wallMaterial = rock.wall;
        t.ceilingMaterial = rock.ceiling;
    }
}

// Both corners are included, so equal corners paint one tile, and a second corner lower than the
// first paints nothing.
void LevelKit::room(int x0, int y0, int x1, int y1, int floorHeight, TileStyle style) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            tile(x, y, TILE_OPEN, floorHeight, style);
}

// Replaces type, height and materials but leaves decorations and the seen mark alone, so a door
// frame survives repainting its tile.
void LevelKit::tile(int x, int y, u8 type, int floorHeight, TileStyle style) {
    TileRecord& t = level_.at(x, y);
    t.type = type;
    t.floorHeight = static_cast<u8>(floorHeight);
    t.floorMaterial = style.floor;
    t.wallMaterial = style.wall;
    t.ceilingMaterial = style.ceiling;
}

// Unlike tile(), this drops the decorations, so no door frame stays behind in the rock. Height and
// materials keep their last values.
void LevelKit::solid(int x, int y) {
    TileRecord& t = level_.at(x, y);
    t.type = TILE_SOLID;
    t.decorations.clear();
}

void LevelKit::markSeen(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            level_.at(x, y).seen = true;
}

// Appends to what the tile already has: calling it twice leaves two frames.
void LevelKit::frame(int x, int y, i16 heading, i16 fine) {
    level_.at(x, y).decorations.push_back(doorFrame(heading, fine));
}

// The result refers to the record stored in the level, so edits through it change the level, not
// the caller's copy. Finish with it before adding another object, since a growing list may move
// its elements.
ObjectRecord& LevelKit::add(ObjectRecord object) {
    level_.objects.push_back(std::move(object));
    return level_.objects.back();
}

ObjectRecord placed(int tileX, int tileY, int subX, int subY, int z, int heading) {
    ObjectRecord o;
    o.tileX = static_cast<i16>(tileX);
    o.tileY = static_cast<i16>(tileY);
    o.subX = static_cast<i16>(subX);
    o.subY = static_cast<i16>(subY);
    o.z = static_cast<i16>(z);
    o.heading = static_cast<i16>(heading);
    return o;
}

// The heading picks which fine coordinate goes to the edge, 0 or 7; the other stays at 3, near the
// middle. Heading 2 on floor 1 with raise 4 gives cell (7, 3) and z = 8 + 4 = 12. Diagonal
// headings throw, as they have no single wall.
ObjectRecord onWall(int tileX, int tileY, int heading, int floorHeight, int raise) {
    int subX = 3, subY = 3;
    switch (heading) {
    case 0:
        subY = 7;
        break;
    case 2:
        subX = 7;
        break;
    case 4:
        subY = 0;
        break;
    case 6:
        subX = 0;
        break;
    default:
        throw std::invalid_argument("wall objects face one of the four walls");
    }
    return placed(tileX, tileY, subX, subY, heightOnFloor(floorHeight) + raise, heading);
}

ObjectRecord named(ObjectRecord o, const std::string& article, const std::string& name,
                   const std::string& plural) {
    o.article = article;
    o.name = name;
    o.pluralName = plural;
    return o;
}

// Looks at the first letter only, not at the sound. An empty name is treated as a space, which is
// no vowel, and gets "a". The cast to unsigned char is needed because std::tolower is undefined
// for negative char values.
std::string articleFor(const std::string& name) {
    const char c = name.empty() ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return std::string("aeiou").find(c) != std::string::npos ? "an" : "a";
}

// A const at namespace scope is private to its source file by default; the extern declaration in
// the header is what lets other files link to this one.
const char* const INVISIBLE_TEXTURE = "invisible.tga";

ObjectRecord makeKey(ObjectRecord at, u8 keyId, const std::string& name, const std::string& texture) {
    ObjectRecord o = named(std::move(at), articleFor(name), name, name + "s");
    o.itemId = 256 + keyId;
    o.pickable = true;
    o.describable = true;
    o.textureName = texture;
    o.part = KeyPart{keyId};
    return o;
}

// Takes no position: tile, cell and height are all 0. It is neither pickable nor describable by
// the settings made here.
ObjectRecord makeLock(u8 lockId, bool locked) {
    ObjectRecord o = named(placed(0, 0, 0, 0, 0), "a", "lock", "locks");
    o.itemId = 271;
    o.textureName = INVISIBLE_TEXTURE;
    o.part = LockPart{lockId, locked};
    return o;
}

// The visible picture travels in the door part, while the object's own texture is the invisible
// one. The kind also selects the number, so kind 2 becomes item 322.
ObjectRecord makeDoor(ObjectRecord at, const std::string& name, const std::string& texture, u8 kind,
                      float openness) {
    ObjectRecord o = named(std::move(at), articleFor(name), name, name + "s");
    o.itemId = 320 + kind;
    o.describable = true;
    o.textureName = INVISIBLE_TEXTURE;
    o.part = DoorPart{texture, kind, openness};
    return o;
}

ObjectRecord makeBook(ObjectRecord at, u32 itemId, const std::string& name, const std::string& texture,
                      const std::string& text) {
    ObjectRecord o = named(std::move(at), articleFor(name), name, name + "s");
    o.itemId = itemId;
    o.pickable = true;
    o.describable = true;
    o.textureName = texture;
    o.part = BookPart{text};
    return o;
}

ObjectRecord makeScenery(ObjectRecord at, const std::string& article, const std::string& name,
                         const std::string& plural, const std::string& texture) {
    ObjectRecord o = named(std::move(at), article, name, plural);
    o.itemId = 400;
    o.describable = true;
    o.textureName = texture;
    o.part = SceneryPart{};
    return o;
}

// Carries the same part as makeScenery(); what sets it apart is the pickable flag, the caller's
// own item number and the quantity and quality fields.
ObjectRecord makeItem(ObjectRecord at, u32 itemId, const std::string& article, const std::string& name,
                      const std::string& plural, const std::string& texture, int quantity, int quality,
                      int qualityClass) {
    ObjectRecord o = named(std::move(at), article, name, plural);
    o.itemId = itemId;
    o.pickable = true;
    o.describable = true;
    o.textureName = texture;
    o.quantity = static_cast<i16>(quantity);
    o.quality = static_cast<i16>(quality);
    o.qualityClass = static_cast<u8>(qualityClass);
    o.part = SceneryPart{};
    return o;
}

ObjectRecord makeContainer(ObjectRecord at, u32 itemId, const std::string& article, const std::string& name,
                           const std::string& plural, const std::string& texture) {
    // Relies on makeItem() to set pickable, and on its defaults of quantity 1 and quality 0.
    ObjectRecord o = makeItem(std::move(at), itemId, article, name, plural, texture);
    o.container = true;
    return o;
}

ObjectRecord makePlaque(ObjectRecord at, const std::string& texture, const std::string& text1,
                        const std::string& text2) {
    ObjectRecord o = named(std::move(at), "a", "plaque", "plaques");
    o.itemId = 360;
    o.describable = true;
    o.textureName = texture;
    o.part = PlaquePart{texture, text1, text2};
    return o;
}

ObjectRecord makeSwitch(ObjectRecord at, const std::string& name, std::vector<std::string> states,
                        int state) {
    ObjectRecord o = named(std::move(at), articleFor(name), name, name + "s");
    o.itemId = 368;
    o.describable = true;
    // Must be read before the list is moved into the part below. An empty list gives an empty
    // texture name instead of an access past the end.
    o.textureName = states.empty() ? std::string() : states[0];
    o.part = SwitchPart{std::move(states), static_cast<i16>(state)};
    return o;
}

ObjectRecord makeAnimated(ObjectRecord at, const std::string& name, std::vector<std::string> frames) {
    ObjectRecord o = named(std::move(at), articleFor(name), name, name + "s");
    o.itemId = 376;
    o.describable = true;
    o.textureName = frames.empty() ? std::string() : frames[0];
    o.part = AnimatedPart{std::move(frames)};
    return o;
}

ObjectRecord makeCritter(ObjectRecord at, int pack, int variant, int hp, int attitude,
                         const std::string& npcName, const std::string& conversation,
                         std::vector<u16> privateVariables) {
    // The kind supplies number, names and portrait, so the caller chooses only pack and variant,
    // and critters of one kind stay consistent.
    const CritterKind& kind = critterKind(pack, variant);
    ObjectRecord o = named(std::move(at), articleFor(kind.name), kind.name, kind.plural);
    o.itemId = kind.itemId;
    o.describable = true;
    o.textureName = INVISIBLE_TEXTURE;
    CritterPart p;
    p.animPack = static_cast<i16>(pack);
    p.animVariant = static_cast<i16>(variant);
    p.hp = static_cast<i16>(hp);
    p.attitude = static_cast<u8>(attitude);
    // Home is read from o, because at has been moved from by now.
    p.homeX = static_cast<u8>(o.tileX);
    p.homeY = static_cast<u8>(o.tileY);
    p.npcName = npcName;
    p.privateVariables = std::move(privateVariables);
    p.conversationFile = conversation;
    p.headImage = kind.head;
    o.part = std::move(p);
    return o;
}

ObjectRecord makeFurniture(ObjectRecord at, const std::string& name, const std::string& texture,
                           const std::string& model) {
    ObjectRecord o = named(std::move(at), articleFor(name), name, name + "s");
    o.itemId = 352;
    o.describable = true;
    o.textureName = texture;
    o.part = FurniturePart{model};
    return o;
}

// Shared last step for columns, bridges, wall pictures, windows and gravestones. The part's kind
// gives the number, 344 for kind 0 up to 347 for kind 3, and must be read before the part is
// moved.
static ObjectRecord deco(ObjectRecord at, DecoPart part, const std::string& name) {
    ObjectRecord o = named(std::move(at), articleFor(name), name, name + "s");
    o.itemId = 344 + part.kind;
    o.describable = true;
    o.textureName = INVISIBLE_TEXTURE;
    o.part = std::move(part);
    return o;
}

ObjectRecord makeColumn(ObjectRecord at, const std::string& texture, const std::string& name) {
    // A picture of its own rather than a world material, which would describe
    // the pillar as the floor or wall the material was made for.
    DecoPart p;
    p.kind = 2;
    p.solid = true;
    p.texture = texture;
    return deco(std::move(at), p, name);
}

ObjectRecord makeBridge(ObjectRecord at, u16 material) {
    DecoPart p;
    p.kind = 1;
    p.solid = true;
    p.materialId = material;
    return deco(std::move(at), p, "bridge");
}

ObjectRecord makeWallPicture(ObjectRecord at, const std::string& name, const std::string& texture) {
    DecoPart p;
    p.kind = 0;
    p.texture = texture;
    return deco(std::move(at), p, name);
}

// Uses the same kind 0 as a wall picture, but is drawn from a material instead of a texture. The
// cell stays at (3, 3), so only the heading tells which wall is meant, and z is taken as given,
// not worked out from a floor height.
ObjectRecord makeWindow(int tileX, int tileY, int heading, i16 z, u16 material) {
    DecoPart p;
    p.kind = 0;
    p.materialId = material;
    return deco(placed(tileX, tileY, 3, 3, z, heading), p, "window");
}

ObjectRecord makeGravestone(ObjectRecord at, const std::string& text1, const std::string& text2,
                            i16 imageIndex) {
    DecoPart p;
    p.kind = 3;
    p.solid = true;
    p.texture = "gravestone.tga";
    p.text1 = text1;
    p.text2 = text2;
    p.imageIndex = imageIndex;
    return deco(std::move(at), p, "gravestone");
}

ObjectRecord makeTrigger(ObjectRecord at, u8 kind, u32 targetLink) {
    ObjectRecord o = named(std::move(at), "a", "trigger", "triggers");
    o.itemId = 416 + kind;
    o.textureName = INVISIBLE_TEXTURE;
    // The part holds its own copy of the tile, taken here; moving the object afterwards does not
    // update it.
    o.part = TriggerPart{kind, o.tileX, o.tileY, targetLink};
    return o;
}

ObjectRecord makeTrap(ObjectRecord at, u32 linkId, u8 trapType, std::initializer_list<i16> args,
                      const std::string& text) {
    ObjectRecord o = named(std::move(at), "a", "trap", "traps");
    o.itemId = 384 + trapType;
    o.linkId = linkId;
    o.textureName = INVISIBLE_TEXTURE;
    TrapPart p;
    p.trapType = trapType;
    // Checked before copying, so the loop cannot write past the argument array. Fewer than ten are
    // accepted, and the remaining slots keep their defaults.
    if (args.size() > 10)
        throw std::invalid_argument("a trap has ten arguments");
    int i = 0;
    for (i16 a : args)
        p.args[i++] = a;
    p.strings[0] = text;
    o.part = std::move(p);
    return o;
}

} // namespace datagen
