/*
 * Loads the materials, levels and item-quality words at start, then runs one level at a time and
 * plays the animated textures. The order in load matters: what the materials and level names cost
 * is already in moduleBytes when loadLevels works out how much each level may still build. Levels
 * are addressed by their position in maps, which setLevel turns into currentMap; the queries and
 * object calls below go to that map. A teleport is only recorded when requested and takes effect
 * at the end of update, after the current map has finished its own.
 */
#include "world/World.h"

#include <cmath>
#include <memory>
#include <vector>

#include "core/Config.h"
#include "core/FileDatabase.h"
#include "core/Log.h"
#include "core/ModuleAllowance.h"
#include "core/Platform.h"
#include "core/Stream.h"
#include "core/StringUtils.h"
#include "graphics/TextureHandle.h"
#include "objects/ZOLTObject.h"
#include "world/Map.h"
#include "world/WorldUnits.h"

#include "world/Player.h"

AnimatedTexture::AnimatedTexture() : startTime(globalConfig ? globalConfig->time : 0.0f) {}

AnimatedTexture::~AnimatedTexture() {
    for (int i = 0; i < frames.count; ++i)
        delete frames[i];
}

// At 4 frames a second the period is 0.25 s. A rate of 0 gives an infinite period and a negative
// rate a negative one; currentFrame answers both with frame 0.
void AnimatedTexture::setFps(int fps) {
    framePeriod = 1.0f / static_cast<float>(fps);
}

void AnimatedTexture::addFrame(TextureHandle* frame) {
    frames.add(frame);
}

// Works the frame out from the clock instead of storing a position, so it can be called any number
// of times per tick. With three frames at 0.25 s, 1.3 s after the start gives trunc(5.2) = 5, and
// 5 % 3 shows frame 2.
TextureHandle* AnimatedTexture::currentFrame() {
    if (frames.count == 0)
        return nullptr;
    if (frames.count == 1)
        return frames[0];
    // A material never given a rate has no period to divide by.
    if (!(framePeriod > 0.0f))
        return frames[0];
    const float now = globalConfig ? globalConfig->time : 0.0f;
    const float k = std::trunc((now - startTime) / framePeriod);
    // Written as a negated test so that NaN is caught along with zero and negative elapsed time;
    // the index below can then not be negative.
    if (!(k > 0.0f))
        return frames[0];
    // From 2^31 on the value does not fit an int, and the conversion below would be undefined.
    if (k >= 2147483648.0f)
        return frames[0];
    return frames[static_cast<int>(k) % frames.count];
}

namespace {

// A level left out goes whole, its objects with it (nothing else knows them).
void discardLevel(Map* map) {
    // The objects must go first, while the map that leads to them still exists.
    map->deleteObjects();
    delete map;
}

} // namespace

// Created on the first call and not deleted here, so the levels and materials it owns stay until
// the program ends.
World* World::instance() {
    static World* world = new World();
    return world;
}

// A missing file costs only a warning or an empty list: getMaterial then returns null, setLevel
// refuses the number and qualityName gives an empty string.
void World::load() {
    if (!loadMaterials())
        logLine("WARNING: Could not load material list.");
    if (!loadLevels())
        logLine("WARNING: Could not load level list");
    loadItemQualities();
}

// Returns false only when the file cannot be opened; a list cut short by a limit still counts as
// loaded. Each limit ends the loop instead of skipping a record, because a material is found by
// its position and a skipped one would shift all those after it.
bool World::loadMaterials() {
    FileInStream stream("materials.dat");
    if (!stream.isValid())
        return false;
    const int count = stream.readInt();
    logLine("Loading %i materials", count);
    for (int i = 0; i < count; ++i) {
        if (i == MAX_MATERIALS) {
            logLine("WARNING: materials.dat lists %i materials; those past %i are left out", count,
                    MAX_MATERIALS);
            break;
        }
        // A count larger than the file can hold ends with the data.
        if (stream.isAtEnd()) {
            logLine("WARNING: materials.dat ends after %i of %i materials", i, count);
            break;
        }
        const std::string file = stream.readString();
        const std::string description = stream.readString();
        const int flags = stream.readInt();
        // The record and its first frame, charged before they are made;
        // each further frame before it is added.
        const u64 frameBytes = sizeof(TextureHandle) + file.size() + 8;
        const u64 recordBytes =
            sizeof(AnimatedTexture) + sizeof(AnimatedTexture*) + description.size() + frameBytes;
        // Charged before anything is allocated, so stopping here leaves nothing to free.
        // moduleBytes goes up by the same amount right after, keeping both accounts equal.
        if (!ModuleAllowance::instance().charge(recordBytes)) {
            logLine("WARNING: materials.dat - the materials past %i of %i do not fit the module's allowance; "
                    "they "
                    "are left out",
                    i, count);
            break;
        }
        moduleBytes += recordBytes;
        AnimatedTexture* material = new AnimatedTexture();
        material->description = description;
        material->flags = flags;
        material->setFps(4);
        material->addFrame(new TextureHandle(file, false));
        const std::string stem = removeExtension(file);
        // Further frames are found by name: with a stem of lava, lava_1.tga, lava_2.tga and so on
        // are added until one is missing. A gap ends the search, so lava_4.tga is not reached
        // without lava_3.tga.
        for (int k = 1;; ++k) {
            const std::string frame = stem + "_" + intToString(k) + ".tga";
            if (!FileDatabase::instance()->exists(frame))
                break;
            if (!ModuleAllowance::instance().charge(frameBytes)) {
                logLine(
                    "WARNING: materials.dat - material %i (%s) has more frames than the module's allowance "
                    "holds; those from %i on are left out",
                    i, file.c_str(), k);
                // Leaves the frame loop only; the material is kept with the frames it has so far.
                break;
            }
            moduleBytes += frameBytes;
            material->addFrame(new TextureHandle(frame, false));
        }
        materials.add(material);
    }
    return true;
}

// Works in two passes. The first reads and charges all the names, so the list's full cost is known
// before any level is built; the second opens and builds the levels in list order. False means
// only that the list itself could not be opened.
bool World::loadLevels() {
    const double t0 = getTimeSeconds();
    FileInStream list("levels.dat");
    if (!list.isValid())
        return false;
    const int count = list.readInt();
    logLine("Loading names of %i levels", count);
    for (int i = 0; i < count; ++i) {
        if (list.isAtEnd()) {
            logLine("WARNING: levels.dat ends after %i of %i level names", i, count);
            break;
        }
        if (i == MAX_LEVELS) {
            logLine("WARNING: levels.dat names %i levels; those past %i are left out", count, MAX_LEVELS);
            break;
        }
        const std::string name = list.readString();
        // Covers the Map object and its slot as well as the name, so later only what the level's
        // own meter counted is charged.
        const u64 nameBytes = sizeof(std::string) + name.size() + sizeof(Map*) + sizeof(Map);
        if (!ModuleAllowance::instance().charge(nameBytes)) {
            logLine("WARNING: levels.dat - the level names past %i of %i do not fit the module's allowance; "
                    "those "
                    "levels are left out",
                    i, count);
            break;
        }
        moduleBytes += nameBytes;
        levelFiles.add(name);
    }
    u64 bytesRead = 0;
    bool stopped = false;
    int leftOut = 0;
    // The files left out for the budget (their identities and sizes): what
    // is left of it only shrinks as levels load, so a later name of one of
    // them cannot fit either and is left out without building it again.
    Array<std::string> tooLarge;
    Array<u32> tooLargeSizes;
    // Every path through this loop adds exactly one entry to maps, null or not. That keeps maps[i]
    // matched with levelFiles[i], which level numbers and levelName rely on.
    for (int i = 0; i < levelFiles.count; ++i) {
        // Past a bound every later level is left out as if its file could
        // not be read: one entry per level file stays.
        if (stopped) {
            maps.add(nullptr);
            continue;
        }
        if (leftOut == MOST_LEVELS_LEFT_OUT) {
            logLine("WARNING: World::loadLevels - %i levels did not fit; levels %i to %i are not tried",
                    leftOut, i, levelFiles.count - 1);
            stopped = true;
            maps.add(nullptr);
            continue;
        }
        // Only once a file was left out is a name looked up (an open and
        // close, no read); a sane module never needs it.
        const std::string identity = tooLarge.count > 0 ? resolveInputPath(levelFiles[i]) : std::string();
        int known = -1;
        // An empty identity means the path was not looked up or not resolved; it matches nothing,
        // and the file is tried normally.
        for (int k = 0; k < tooLarge.count && known < 0 && !identity.empty(); ++k)
            if (tooLarge[k] == identity)
                known = k;
        std::unique_ptr<FileInStream> file;
        if (known < 0) {
            ++levelFileReads;
            file = std::make_unique<FileInStream>(levelFiles[i]);
            if (!file->isValid()) {
                logLine("WARNING: Could not read map %s", levelFiles[i].c_str());
                maps.add(nullptr);
                continue;
            }
        }
        // A file already known to be too large is not opened again but still counts with its
        // remembered size, so repeating a name also moves toward the limit.
        bytesRead += file ? file->getSize() : tooLargeSizes[known];
        if (bytesRead > MAX_LEVEL_FILE_BYTES) {
            logLine("WARNING: World::loadLevels - the level files add up to more than %i MB; levels %i to %i "
                    "are not loaded",
                    static_cast<int>(MAX_LEVEL_FILE_BYTES >> 20), i, levelFiles.count - 1);
            stopped = true;
            maps.add(nullptr);
            continue;
        }
        const u64 spent = levelBytesBuilt + moduleBytes;
        // Both values are unsigned, so the comparison keeps an overspent budget at 0 instead of
        // wrapping to a huge number. With a budget of 640 MB and 610 MB spent, 30 MB is left; if
        // the allowance has only 20 MB, that becomes the limit and the warning names it.
        u64 left = levelBuildBudget > spent ? levelBuildBudget - spent : 0;
        // Nothing else charges the allowance while a level loads: what is
        // left of it then is what the level may build.
        const bool allowanceBinds = left > ModuleAllowance::instance().left();
        if (allowanceBinds)
            left = ModuleAllowance::instance().left();
        Map* map = nullptr;
        if (file) {
            map = new Map();
            // Must be set before load, since the meter is what tells afterwards whether the level
            // went over.
            map->meter().limit = left;
            // World's forwarding calls act on currentMap, so any made during the load reach the
            // level being built. It is cleared afterwards because loading does not make a level
            // current.
            currentMap = map;
            map->load(*file);
            currentMap = nullptr;
        }
        // No map here means the file was recognised as too large and not opened; it is reported
        // just like a level that ran out while building.
        if (!map || map->meter().spent()) {
            logLine(
                "WARNING: World::loadLevels - level %i (%s) would build more than the %llu MB left of the "
                "%s %i MB; it is not loaded",
                i, levelFiles[i].c_str(), static_cast<unsigned long long>(left >> 20),
                allowanceBinds ? "module's allowance of" : "levels'",
                static_cast<int>((allowanceBinds ? ModuleAllowance::instance().limit : levelBuildBudget) >>
                                 20));
            // A map exists only if its file was opened, so reading the size from file below is
            // valid.
            if (map) {
                discardLevel(map);
                const std::string found = identity.empty() ? resolveInputPath(levelFiles[i]) : identity;
                if (!found.empty()) {
                    tooLarge.add(found);
                    tooLargeSizes.add(file->getSize());
                }
            }
            ++leftOut;
            maps.add(nullptr);
            continue;
        }
        // A second, separate limit, which does not shrink as levels are kept. A level refused here
        // is not remembered in tooLarge, so a repeat of its name is read and built again, though
        // each refusal counts toward MOST_LEVELS_LEFT_OUT.
        const u64 activation = map->activationBytes();
        if (activation > activationBudget) {
            logLine("WARNING: World::loadLevels - level %i (%s) would build %llu MB when made current, more "
                    "than %i MB; it is not loaded",
                    i, levelFiles[i].c_str(), static_cast<unsigned long long>(activation >> 20),
                    static_cast<int>(activationBudget >> 20));
            discardLevel(map);
            ++leftOut;
            maps.add(nullptr);
            continue;
        }
        // Within what was left of the allowance, so it fits.
        ModuleAllowance::instance().charge(map->meter().charged);
        // Only kept levels are added; a discarded one leaves its whole share to the levels after
        // it.
        levelBytesBuilt += map->meter().charged;
        maps.add(map);
    }
    logLine("Time for initialization of all maps: %f", getTimeSeconds() - t0);
    currentMap = nullptr;
    return true;
}

void World::loadItemQualities() {
    FileInStream stream("itemqualities.dat");
    if (!stream.isValid())
        return;
    for (int i = 0; i < 96; ++i)
        qualityWords.add(stream.readString());
}

AnimatedTexture* World::getMaterial(int index) {
    if (index < 0 || index >= materials.count)
        return nullptr;
    return materials[index];
}

// The position in maps is also the position in levelFiles, as loadLevels adds one entry for each
// name.
std::string World::levelName(const Map* map) const {
    for (int i = 0; i < maps.count && i < levelFiles.count; ++i)
        if (maps[i] == map)
            return levelFiles[i];
    return std::string();
}

// The words lie in rows of six, one row per class. Column 0 is for quality below 1, then each 16
// points move one column on: quality 40 in class 2 gives 40 / 16 + 1 = 3 and index 2 * 6 + 3 = 15.
std::string World::qualityName(int quality, int qualityClass) {
    const int w = quality < 1 ? 0 : quality / 16 + 1;
    const long index = static_cast<long>(qualityClass) * 6 + w;
    if (index < 0 || index >= qualityWords.count)
        return std::string();
    return qualityWords[static_cast<int>(index)];
}

// n counts from 0. An illegal number leaves the current level running. A legal number whose level
// was left out still ends the old one: currentLevel becomes n, currentMap is null and the
// forwarding calls do nothing.
void World::setLevel(int n) {
    if (n < 0 || n >= maps.count) {
        logLine("WARNING: request for illegal map nr: %i", n);
        return;
    }
    if (currentMap) {
        // The old level is deactivated before the new one is activated, so two are not active
        // together. Setting the level that is already current therefore restarts it through both
        // calls.
        currentMap->deactivate();
        currentMap = nullptr;
        currentLevel = -1;
    }
    currentLevel = n;
    currentMap = maps[n];
    if (currentMap)
        currentMap->activate();
}

// Only stores the request; a second one before the next update replaces the first.
void World::requestTeleport(u16 level, u16 tileX, u16 tileY) {
    teleportLevel = static_cast<i16>(level);
    teleportX = tileX;
    teleportY = tileY;
    teleportPending = true;
}

void World::update() {
    if (currentMap)
        currentMap->update();
    // Runs after the map's update has returned, so the level is not switched underneath it.
    performTeleport();
}

void World::performTeleport() {
    if (!teleportPending)
        return;
    // Cleared before any return below, so a refused teleport is not tried again on every update.
    teleportPending = false;
    if (teleportLevel != 0) {
        // A destination level that does not exist: the player stays where
        // he is rather than landing at its coordinates in this level.
        if (teleportLevel - 1 < 0 || teleportLevel - 1 >= maps.count) {
            // Called with a number known to be illegal just for its warning; it changes nothing.
            setLevel(teleportLevel - 1);
            return;
        }
        setLevel(teleportLevel - 1);
    }
    // Read back as signed, so 65535 becomes -1.
    const int tx = static_cast<i16>(teleportX);
    const int ty = static_cast<i16>(teleportY);
    // The half aims at the middle of the tile: tile 10 gives 10.5 * 375 = 3937.5. Without a tile
    // the height falls back to 0.
    const float x = (static_cast<float>(tx) + 0.5f) * TILE_SIZE;
    const float z = (static_cast<float>(ty) + 0.5f) * TILE_SIZE;
    Tile* tile = currentMap ? currentMap->getTile(tx, ty) : nullptr;
    const float y = tile ? tile->corners[0].y + 50.0f : 0.0f;
    Player::instance()->setPosition(Vector3(x, y, z));
}

// Changes only the player's height, using the same 50 units above corner 0 as a teleport.
bool World::dropPlayerOnFloor() {
    if (!currentMap)
        return false;
    const Vector3 feet = Player::instance()->feet;
    // Floor division: feet just outside the map's low edges are outside.
    const float fx = std::floor(feet.x * (1.0f / TILE_SIZE));
    const float fz = std::floor(feet.z * (1.0f / TILE_SIZE));
    // Negated so that NaN is refused too, before the casts to int. Feet at x = -10 floor to -1 and
    // are refused, where a plain cast would give tile 0.
    if (!(fx >= 0.0f && fx < 256.0f && fz >= 0.0f && fz < 256.0f))
        return false;
    Tile* tile = currentMap->getTile(static_cast<int>(fx), static_cast<int>(fz));
    if (!tile || tile->type == TILE_SOLID)
        return false;
    Player::instance()->setPosition(Vector3(feet.x, tile->corners[0].y + 50.0f, feet.z));
    return true;
}

Tile* World::getTile(u8 x, u8 y) {
    return currentMap ? currentMap->getTile(x, y) : nullptr;
}

ZOLTObject* World::findDoorAt(u8 x, u8 y) {
    return currentMap ? currentMap->findDoorAt(x, y) : nullptr;
}

// Without a current level the object is not passed on to any map.
void World::addObject(ZOLTObject* object) {
    if (currentMap)
        currentMap->addObject(object);
}

void World::removeObject(ZOLTObject* object) {
    if (currentMap)
        currentMap->removeObject(object);
}

void World::retire(ZOLTObject* object) {
    if (currentMap)
        currentMap->retire(object);
}

void World::fireLink(u32 linkId) {
    if (currentMap)
        currentMap->fireLink(linkId);
}

void World::rebuildArea(u8 x, u8 y, u8 radius) {
    if (currentMap)
        currentMap->rebuildArea(x, y, radius);
}

u32 World::rebuildWork(u8 x, u8 y, u8 radius) const {
    return currentMap ? currentMap->rebuildWork(x, y, radius) : 0;
}

void World::collide(CollisionPacket& packet) {
    if (currentMap)
        currentMap->collide(packet);
}

void World::pick(PickQuery& query) {
    if (currentMap)
        currentMap->pick(query);
}

void World::render() {
    if (currentMap)
        currentMap->render();
}
