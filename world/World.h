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
    // What all the levels may build together: their tiles, pieces and
    // objects, counted as the loads make them. The full-size module builds
    // about 30 MB; a list that names one small file many times (each copy a
    // level of sentinel tiles), or a level of crafted records, stops here
    // instead of running the machine out of memory. The level that passes it
    // is not kept, nor is any after it; the levels built before stay.
    static constexpr u64 MAX_LEVEL_BUILD_BYTES = 256ull * 1024 * 1024;

    // Charged by the level load for what it makes while World::loadLevels
    // runs; nothing is counted at other times (objects made in play, maps
    // loaded on their own).
    static void chargeLevelBuild(size_t bytes);
    // True once the level being loaded has passed the budget: its load stops
    // as soon as it can, and the level is left out.
    static bool levelBuildSpent();

    void load();
    bool loadMaterials();
    bool loadLevels();
    void loadItemQualities();

    // Null outside the material list.
    AnimatedTexture* getMaterial(int index);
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
    void fireLink(u32 linkId);
    void rebuildArea(u8 x, u8 y, u8 radius);
    void collide(CollisionPacket& packet);
    void pick(PickQuery& query);
    void render();

    // The budget of World::loadLevels (tests lower it), and what the levels
    // it kept have built.
    u64 levelBuildBudget = MAX_LEVEL_BUILD_BYTES;
    u64 levelBytesBuilt = 0;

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
