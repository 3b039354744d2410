// Object records and critter animation packs on arbitrary bytes. The first
// byte chooses: even, an object record (the next byte its type id) read by
// the factory's class and then described, used and updated; odd, an
// animation pack read from memory as from its file and played through every
// sequence.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/Stream.h"
#include "objects/CritterObject.h"
#include "objects/DoorObject.h"
#include "objects/KeyObject.h"
#include "objects/SpriteAnimSet.h"
#include "objects/ZOLTObject.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/Untraced.h"
#include "world/Map.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

std::string scratch() {
    static std::string dir;
    if (dir.empty()) {
        dir = fuzzsupport::scratchDir("zolt_fuzz_objects");
        globalConfig = new Config();
        globalConfig->setDefaults();
        globalConfig->basePath = dir;
        globalConfig->dataPath = dir + "uw1module";
        globalConfig->time = 10.0f;
        globalConfig->frameTime = 0.1f;
    }
    return dir;
}

ZOLT_FUZZ_UNTRACED void collect(ZOLTObject* o, std::vector<ZOLTObject*>& out) {
    out.push_back(o);
    for (int i = 0; i < o->allChildren.count; ++i)
        collect(o->allChildren[i], out);
}

// What was in the tree before and is in no list of it now: a lock bashed off
// its door, which in the game stays in the registry, unreachable, for good.
ZOLT_FUZZ_UNTRACED std::vector<ZOLTObject*> leftTheTree(std::vector<ZOLTObject*> before, ZOLTObject* root) {
    std::vector<ZOLTObject*> now;
    collect(root, now);
    std::sort(before.begin(), before.end());
    std::sort(now.begin(), now.end());
    std::vector<ZOLTObject*> gone;
    std::set_difference(before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(gone));
    return gone;
}

void exercise(ZOLTObject* o) {
    (void)o->describe();
    KeyObject key;
    if (o->type == OBJECT_DOOR) {
        DoorObject* door = static_cast<DoorObject*>(o);
        door->useWith(&key);
        door->hit(2);
        for (int i = 0; i < 12; ++i)
            door->update();
        check(door->openness == door->openness);
        door->toggle();
        door->close();
    } else if (o->type == OBJECT_CRITTER) {
        CritterObject* critter = static_cast<CritterObject*>(o);
        (void)critter->findItemById(critter->itemId);
        (void)critter->findItemByType(OBJECT_KEY);
        (void)critter->npcName();
        critter->hit(1);
        critter->update();
    }
}

void readRecord(const uint8_t* data, size_t size) {
    if (size < 1)
        return;
    const size_t registered = ZOLTObject::registeredCount();
    ZOLTObject* object = ZOLTObject::createByType(data[0]);
    if (!object)
        return;
    InStream stream(data + 1, static_cast<u32>(size - 1));
    object->loadFromStream(stream);
    std::vector<ZOLTObject*> all;
    collect(object, all);
    for (ZOLTObject* o : all) {
        check(o->allChildren.count == o->otherChildren.count + o->traps.count + o->triggers.count);
        if (o->type == OBJECT_DOOR || o->type == OBJECT_CRITTER || o->type == OBJECT_KEY ||
            o->type == OBJECT_LOCK)
            exercise(o);
    }
    // Objects are never deleted in the game; here the object read goes as a
    // level's objects go, through the level's teardown, with everything
    // inside it, and what left it on the way is deleted beside it.
    const std::vector<ZOLTObject*> loose = leftTheTree(all, object);
    Map level;
    level.addObject(object);
    level.deleteObjects();
    for (ZOLTObject* o : loose)
        delete o;
    check(ZOLTObject::registeredCount() == registered);
}

void readPack(const uint8_t* data, size_t size) {
    // The bytes as the pack file's would be read, without writing and
    // opening a file for every input.
    InStream stream(data, static_cast<u32>(size));
    SpriteAnimSet set;
    set.load(stream, scratch() + "anpk9.dat", 3);
    check(set.frameTextures.count == set.sizes.count);
    for (int s = 0; s < SpriteAnimSet::SEQUENCE_COUNT; ++s) {
        set.restart(s, s % 2 == 0);
        for (float t : {0.0f, 0.4f, 5.0f}) {
            globalConfig->time = 10.0f + t;
            set.update();
            (void)set.frameSize();
            (void)set.frameHotspot();
            (void)set.frameTexture();
        }
    }
    globalConfig->time = 10.0f;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::keepFreedMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    scratch();
    if (size < 1)
        return 0;
    if (data[0] % 2 == 0)
        readRecord(data + 1, size - 1);
    else
        readPack(data + 1, size - 1);
    return 0;
}
