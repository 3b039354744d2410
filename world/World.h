// The whole dungeon: the world materials, every level (all loaded at start),
// the current level, the item-quality words and a pending teleport. The level
// operations forward to the current Map and do nothing without one.
#pragma once

#include <cstddef>
#include <string>

#include "core/Array.h"
#include "core/Types.h"

class Map;
class Tile;
class TextureHandle;
class ZOLTObject;
struct CollisionPacket;
struct PickQuery;

// A world material, or an object's animated picture: frames shown in turn at
// a fixed period counted from construction.
class AnimatedTexture {
  public:
    AnimatedTexture();
    ~AnimatedTexture();
    AnimatedTexture(const AnimatedTexture&) = delete;
    AnimatedTexture& operator=(const AnimatedTexture&) = delete;

    void setFps(int fps);
    void addFrame(TextureHandle* frame); // takes ownership
    // Null without frames; frame 0 when the period is not positive.
    TextureHandle* currentFrame();

    float startTime;
    Array<TextureHandle*> frames; // owned
    float framePeriod = 0.0f;
    std::string description;
    i32 flags = 0;
};

class World {
  public:
    static World* instance();

    // The level files one level list may make the world read: a list that
    // names large files, or one file many times, stops here (the levels
    // built before stay).
    static constexpr u64 MAX_LEVEL_FILE_BYTES = 256ull * 1024 * 1024;
    // What the levels, the level list and the materials may make the game
    // hold together, each level's storage charging what it builds: nine
    // levels of 255 x 255 plain tiles build about 610 MB, the full-size
    // module about 30 MB. A level that would pass what is left is left out
    // alone, with one warning that names it; a later level that fits loads.
    static constexpr u64 MAX_LEVEL_BUILD_BYTES = 640ull << 20;
    // What making one level current may build (its batches, the meshes'
    // copies and the device's buffers; one level is current at a time). A
    // level whose batches would build more is found out when it loads, and
    // left out. What its objects make when it is made current (the models
    // and sprite packs they share and each one's own state over them) is
    // charged to the same meter then: legal data past it is left out, one
    // warning a level, and those objects draw as ones whose file did not
    // load (about 120 instances of a model of 32,767 bones fit, or about 30
    // variants of a pack of 65,000 frames).
    static constexpr u64 MAX_ACTIVATION_BYTES = 256ull << 20;
    // Levels that level numbers reach (a teleport names a signed 16-bit
    // level counted from 1), and materials that tile indices reach (signed
    // 16 bits); the entries past them are left out with one warning.
    static constexpr int MAX_LEVELS = 32767;
    static constexpr int MAX_MATERIALS = 32768;
    // Levels left out for the budget after which the rest of the list is
    // not tried: each try builds up to what is left before it stops.
    static constexpr int MOST_LEVELS_LEFT_OUT = 16;

    void load();
    bool loadMaterials();
    bool loadLevels();
    void loadItemQualities();

    // Null outside the material list.
    AnimatedTexture* getMaterial(int index);
    // The file name the level list gives a loaded level; "" for another map.
    std::string levelName(const Map* map) const;
    // "" outside the word list.
    std::string qualityName(int quality, int qualityClass);

    void setLevel(int n);
    // level counted from 1; 0 keeps the current level.
    void requestTeleport(u16 level, u16 tileX, u16 tileY);
    void update();
    // False (player unmoved) over a solid tile or outside the level.
    bool dropPlayerOnFloor();

    Tile* getTile(u8 x, u8 y);
    ZOLTObject* findDoorAt(u8 x, u8 y);
    void addObject(ZOLTObject* object);
    void removeObject(ZOLTObject* object);
    // The current level keeps an object that left it of its own accord.
    void retire(ZOLTObject* object);
    void fireLink(u32 linkId);
    void rebuildArea(u8 x, u8 y, u8 radius);
    // What that rebuild would cost a frame's fires (0 without a current level).
    u32 rebuildWork(u8 x, u8 y, u8 radius) const;
    void collide(CollisionPacket& packet);
    void pick(PickQuery& query);
    void render();

    // The budget of World::loadLevels (tests lower it), what the levels it
    // kept have built, and what the level list and the materials hold. All
    // of it is charged to the module allowance too: a level's meter is
    // limited to what is left of both, and a material or level name the
    // allowance has no room for is left out with one warning.
    u64 levelBuildBudget = MAX_LEVEL_BUILD_BYTES;
    u64 activationBudget = MAX_ACTIVATION_BYTES;
    u64 levelBytesBuilt = 0;
    u64 moduleBytes = 0;
    // The level files World::loadLevels has opened to read, counted over
    // every call (for tests).
    u64 levelFileReads = 0;

    Array<AnimatedTexture*> materials; // owned
    Array<std::string> levelFiles;
    Array<std::string> qualityWords;
    i32 currentLevel = -1;
    Array<Map*> maps; // owned; null for a level file that cannot be read or was not loaded
    Map* currentMap = nullptr;
    bool teleportPending = false;
    i16 teleportLevel = 0;
    u16 teleportX = 0;
    u16 teleportY = 0;

  private:
    World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    void performTeleport();
};
