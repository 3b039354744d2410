#include "objects/SpriteAnimSet.h"

#include "core/Config.h"
#include "core/HashTable.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "core/StringUtils.h"
#include "graphics/TextureHandle.h"

SpritePack::~SpritePack() {
    for (int i = 0; i < frameTextures.count; ++i)
        delete frameTextures[i];
}

namespace {

// The packs shared sets hold, by file name and variant. Never destroyed:
// sets may outlive the static destructors.
HashTable<std::string, SpritePack*>& sharedPacks() {
    static HashTable<std::string, SpritePack*>* made = new HashTable<std::string, SpritePack*>();
    return *made;
}

} // namespace

u32 SpriteAnimSet::packsRead = 0;

SpriteAnimSet::SpriteAnimSet() : SpriteAnimSet(new SpritePack()) {}

SpriteAnimSet::SpriteAnimSet(SpritePack* held)
    : pack(held), packName(held->packName), hotspots(held->hotspots), sizes(held->sizes),
      sequences(held->sequences), frameTextures(held->frameTextures) {
    ++pack->holders;
}

SpriteAnimSet::~SpriteAnimSet() {
    if (--pack->holders > 0)
        return;
    if (!pack->key.empty())
        sharedPacks().remove(pack->key);
    delete pack;
}

SpriteAnimSet* SpriteAnimSet::shared(const std::string& fileName, int variant) {
    const std::string key = fileName + "#" + intToString(variant);
    SpritePack* found = nullptr;
    if (sharedPacks().find(key, found)) {
        replayLog(found->transcript);
        return new SpriteAnimSet(found);
    }
    SpriteAnimSet* set = new SpriteAnimSet();
    {
        LogTranscript lines;
        set->load(fileName, variant);
        set->pack->transcript = lines.text;
    }
    ++packsRead;
    set->pack->key = key;
    sharedPacks().insert(key, set->pack);
    return set;
}

static float currentTime() {
    return globalConfig ? globalConfig->time : 0.0f;
}

void SpriteAnimSet::load(const std::string& fileName, int variant) {
    FileInStream stream(fileName);
    load(stream, fileName, variant);
}

void SpriteAnimSet::load(InStream& stream, const std::string& fileName, int variant) {
    if (stream.isValid()) {
        packName = stream.readString();
        const i32 frameCount = stream.readInt();
        // The counts come from the file: one that the remaining bytes cannot
        // hold is corrupt and must not make the set grow without end.
        if (frameCount > 0 && static_cast<u32>(frameCount) > stream.remaining() / 16) {
            logLine("WARNING: %s ends after %u of %i frames", fileName.c_str(), stream.remaining() / 16,
                    frameCount);
        } else {
            // Each list that the data holds whole grows once.
            if (frameCount > 0) {
                FramePair* size = sizes.addSlots(frameCount);
                FramePair* hotspot = hotspots.addSlots(frameCount);
                for (i32 i = 0; i < frameCount; ++i) {
                    float values[4];
                    stream.readFloats(values, 4);
                    size[i] = FramePair{values[0], values[1]};
                    hotspot[i] = FramePair{values[2], values[3]};
                }
            }
            for (int s = 0; s < SEQUENCE_COUNT; ++s) {
                const i32 n = stream.readInt();
                if (n > 0 && static_cast<u32>(n) > stream.remaining() / 4) {
                    logLine("WARNING: %s ends in sequence %i of %i frames", fileName.c_str(), s, n);
                    break;
                }
                if (n > 0)
                    stream.readInts(sequences[s].addSlots(n), static_cast<u32>(n));
            }
        }
    }
    const std::string stem = removeExtension(fileName);
    for (int i = 0; i < sizes.count; ++i)
        frameTextures.add(new TextureHandle(
            stem + "_var" + intToString(variant) + "_frame" + intToString(i) + ".tga", false));
}

bool SpriteAnimSet::hasFrames(int sequenceNumber) const {
    return sequenceNumber >= 0 && sequenceNumber < SEQUENCE_COUNT && sequences[sequenceNumber].count > 0;
}

void SpriteAnimSet::play(int newSequence, bool newLoop) {
    if (!hasFrames(newSequence))
        return;
    sequence = newSequence;
    loop = newLoop;
    playing = true;
    if (startTime == 0.0f) {
        startTime = currentTime();
        index = 0;
    }
}

void SpriteAnimSet::restart(int newSequence, bool newLoop) {
    if (!hasFrames(newSequence))
        return;
    loop = newLoop;
    playing = true;
    sequence = newSequence;
    startTime = currentTime();
    index = 0;
}

void SpriteAnimSet::update() {
    if (!playing || !hasFrames(sequence))
        return;
    const Array<i32>& frames = sequences[sequence];
    const float elapsed = (currentTime() - startTime) * FRAMES_PER_SECOND;
    // A clock that runs backwards (or is not finite) stands at the start.
    const i64 n = elapsed > 0.0f && elapsed < 2.0e9f ? static_cast<i64>(elapsed) : 0;
    if (!loop && n >= frames.count) {
        playing = false;
        return;
    }
    index = static_cast<i32>(n % frames.count);
    frame = frames[index];
}

FramePair SpriteAnimSet::frameSize() const {
    return frame >= 0 && frame < sizes.count ? sizes[frame] : FramePair();
}

FramePair SpriteAnimSet::frameHotspot() const {
    return frame >= 0 && frame < hotspots.count ? hotspots[frame] : FramePair();
}

TextureHandle* SpriteAnimSet::frameTexture() const {
    return frame >= 0 && frame < frameTextures.count ? frameTextures[frame] : nullptr;
}
