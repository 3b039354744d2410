// Building blocks for hand-made and generated levels: tile painting with a
// style, door frames, and ready-made objects placed on a tile.
#pragma once

#include "writers/LevelWriter.h"
#include "writers/ObjectWriter.h"

#include <string>

namespace datagen {

struct TileStyle {
    i16 floor, wall, ceiling;
};

// Object height (steps of 7.75) that stands on floor height h (steps of 62.5).
i16 heightOnFloor(int floorHeight);

class LevelKit {
  public:
    LevelKit(u8 width, u8 height, TileStyle rock);

    // Open tiles over the inclusive rectangle.
    void room(int x0, int y0, int x1, int y1, int floorHeight, TileStyle style);
    void tile(int x, int y, u8 type, int floorHeight, TileStyle style);
    void setType(int x, int y, u8 type) { level_.at(x, y).type = type; }
    void setHeight(int x, int y, int h) { level_.at(x, y).floorHeight = static_cast<u8>(h); }
    void setFloor(int x, int y, i16 material) { level_.at(x, y).floorMaterial = material; }
    void solid(int x, int y);
    // Marks tiles as already seen on the automap.
    void markSeen(int x0, int y0, int x1, int y1);
    // Door frame across the tile; headings 0/4 put the frame along x at fine y,
    // 2/6 along z at fine x.
    void frame(int x, int y, i16 heading, i16 fine);
    ObjectRecord& add(ObjectRecord object);

    const TileRecord& at(int x, int y) const { return level_.at(x, y); }
    int floorHeightAt(int x, int y) const { return level_.at(x, y).floorHeight; }
    const Level& level() const { return level_; }
    Level& level() { return level_; }

  private:
    Level level_;
    TileStyle rock_;
};

// A placed object with no class part yet: tile, fine cell, height.
ObjectRecord placed(int tileX, int tileY, int subX, int subY, int z, int heading = 0);
// Against the wall in direction `heading` (0 +z, 2 +x, 4 -z, 6 -x) of its tile,
// at `raise` steps above floor height h.
ObjectRecord onWall(int tileX, int tileY, int heading, int floorHeight, int raise);

ObjectRecord named(ObjectRecord o, const std::string& article, const std::string& name,
                   const std::string& plural);
// "an" before a name that begins with a vowel, else "a".
std::string articleFor(const std::string& name);

// Ready-made objects; pass the result of placed() or onWall().
ObjectRecord makeKey(ObjectRecord at, u8 keyId, const std::string& name, const std::string& texture);
ObjectRecord makeLock(u8 lockId, bool locked);
ObjectRecord makeDoor(ObjectRecord at, const std::string& name, const std::string& texture, u8 kind,
                      float openness = 0.0f);
ObjectRecord makeBook(ObjectRecord at, u32 itemId, const std::string& name, const std::string& texture,
                      const std::string& text);
ObjectRecord makeScenery(ObjectRecord at, const std::string& article, const std::string& name,
                         const std::string& plural, const std::string& texture);
ObjectRecord makeItem(ObjectRecord at, u32 itemId, const std::string& article, const std::string& name,
                      const std::string& plural, const std::string& texture, int quantity = 1,
                      int quality = 0, int qualityClass = 0);
// Only the inventory panel opens a container, so every container can be
// taken: one left lying in the level would keep what it holds out of reach.
ObjectRecord makeContainer(ObjectRecord at, u32 itemId, const std::string& article, const std::string& name,
                           const std::string& plural, const std::string& texture);
ObjectRecord makePlaque(ObjectRecord at, const std::string& texture, const std::string& text1,
                        const std::string& text2);
ObjectRecord makeSwitch(ObjectRecord at, const std::string& name, std::vector<std::string> states,
                        int state = 0);
ObjectRecord makeAnimated(ObjectRecord at, const std::string& name, std::vector<std::string> frames);
// A critter of a pack's variant, named, numbered and portrayed as its kind,
// at home where it stands.
ObjectRecord makeCritter(ObjectRecord at, int pack, int variant, int hp, int attitude,
                         const std::string& npcName, const std::string& conversation,
                         std::vector<u16> privateVariables);
ObjectRecord makeFurniture(ObjectRecord at, const std::string& name, const std::string& texture,
                           const std::string& model);
// A pillar from floor to ceiling over one fine cell, in its own picture.
ObjectRecord makeColumn(ObjectRecord at, const std::string& texture, const std::string& name);
ObjectRecord makeBridge(ObjectRecord at, u16 material);
ObjectRecord makeWallPicture(ObjectRecord at, const std::string& name, const std::string& texture);
// A window on the wall in direction `heading` (0 +z, 2 +x, 4 -z, 6 -x) of the tile,
// its panes drawn in `material`.
ObjectRecord makeWindow(int tileX, int tileY, int heading, i16 z, u16 material);
ObjectRecord makeGravestone(ObjectRecord at, const std::string& text1, const std::string& text2,
                            i16 imageIndex);

// Traps and triggers are invisible: their billboard texture is fully transparent.
extern const char* const INVISIBLE_TEXTURE;
ObjectRecord makeTrigger(ObjectRecord at, u8 kind, u32 targetLink);
ObjectRecord makeTrap(ObjectRecord at, u32 linkId, u8 trapType, std::initializer_list<i16> args,
                      const std::string& text = "");

enum TriggerKind : u8 { TRIGGER_MOVE = 0, TRIGGER_USE = 2, TRIGGER_LOOK = 3, TRIGGER_OPEN = 5 };
enum TrapType : u8 {
    TRAP_TELEPORT = 1,
    TRAP_DO = 3,
    TRAP_CREATE_OBJECTS = 7,
    TRAP_DOOR = 8,
    TRAP_SET_VARIABLE = 13,
    TRAP_CHECK_VARIABLE = 14,
    TRAP_TEXT = 16,
};
enum DoTrapKind : i16 { DO_CAMERA = 2, DO_FLOOR_CYCLE = 3, DO_TILE_PUZZLE = 24 };

} // namespace datagen
