#include "objects/SpriteAnimSet.h"

#include "core/Config.h"
#include "core/HashTable.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "core/StringUtils.h"
#include "graphics/TextureHandle.h"

namespace {

const char* const SHORT_FRAMES_LINE = "WARNING: %s ends after %u of %i frames";
const char* const SHORT_SEQUENCE_LINE = "WARNING: %s ends in sequence %i of %i frames";

// The decoded packs by the identity of their file, and the frame lists by
// the file name as sets name it and the variant. Never destroyed: sets may
// outlive the static destructors.
HashTable<std::string, SpritePack*>& sharedPacks() {
    static HashTable<std::string, SpritePack*>* made = new HashTable<std::string, SpritePack*>();
    return *made;
}

HashTable<std::string, SpriteFrames*>& sharedFrames() {
    static HashTable<std::string, SpriteFrames*>* made = new HashTable<std::string, SpriteFrames*>();
    return *made;
}

// Pack names that open no file, with the lines the attempt wrote: files do
// not change while the game runs. One entry a name a level gives.
HashTable<std::string, std::string>& unopenedPacks() {
    static HashTable<std::string, std::string>* made = new HashTable<std::string, std::string>();
    return *made;
}

// Where each pack name leads, looked up once a name an activation (each
// variant of a pack names its file again). Never destroyed, as above.
ResolvedNames& packNames() {
    static ResolvedNames* made = new ResolvedNames();
    return *made;
}

// Frame lists that did not fit an activation, by its serial: not tried
// again within it.
LeftOutNames& leftOut() {
    static LeftOutNames* made = new LeftOutNames();
    return *made;
}

void writePackLines(const std::string& fileName, const PackLoadNotes& notes) {
    replayLog(notes.openLines);
    if (notes.outcome == PackLoadNotes::Outcome::SHORT_FRAMES)
        logLine(SHORT_FRAMES_LINE, fileName.c_str(), notes.count, notes.wanted);
    else if (notes.outcome == PackLoadNotes::Outcome::SHORT_SEQUENCE)
        logLine(SHORT_SEQUENCE_LINE, fileName.c_str(), static_cast<int>(notes.count), notes.wanted);
}

void letGo(SpritePack* pack) {
    if (--pack->holders > 0)
        return;
    if (!pack->key.empty())
        sharedPacks().remove(pack->key);
    delete pack;
}

std::string frameName(const std::string& stem, int variant, int frame) {
    return stem + "_var" + intToString(variant) + "_frame" + intToString(frame) + ".tga";
}

} // namespace

SpriteFrames::SpriteFrames(SpritePack* held) : pack(held) {
    ++pack->holders;
}

SpriteFrames::~SpriteFrames() {
    for (int i = 0; i < frameTextures.count; ++i)
        delete frameTextures[i];
    letGo(pack);
}

u32 SpriteAnimSet::packsRead = 0;

SpriteAnimSet::SpriteAnimSet() : SpriteAnimSet(new SpriteFrames(new SpritePack())) {}

SpriteAnimSet::SpriteAnimSet(SpriteFrames* held)
    : pack(held->pack), frames(held), packName(held->pack->packName), hotspots(held->pack->hotspots),
      sizes(held->pack->sizes), sequences(held->pack->sequences), frameTextures(held->frameTextures) {
    ++frames->holders;
}

SpriteAnimSet::~SpriteAnimSet() {
    if (--frames->holders > 0)
        return;
    if (!frames->key.empty())
        sharedFrames().remove(frames->key);
    delete frames;
}

SpriteAnimSet* SpriteAnimSet::shared(const std::string& fileName, int variant) {
    const std::string framesKey = fileName + "#" + intToString(variant);
    SpriteFrames* found = nullptr;
    if (sharedFrames().find(framesKey, found)) {
        writePackLines(fileName, found->pack->notes);
        return new SpriteAnimSet(found);
    }
    std::string unopened;
    if (unopenedPacks().find(unopenedKey(fileName), unopened)) {
        replayLog(unopened);
        return new SpriteAnimSet();
    }
    if (leftOut().leftOutNow(framesKey))
        return new SpriteAnimSet();

    const std::string identity = packNames().resolve(fileName);
    if (!identity.empty() && leftOut().leftOutNow(identity))
        return new SpriteAnimSet();
    SpritePack* pack = nullptr;
    if (!identity.empty() && sharedPacks().find(identity, pack)) {
        writePackLines(fileName, pack->notes);
        ++pack->holders;
    } else {
        pack = new SpritePack();
        ++pack->holders; // held here until a frame list holds it
        std::string openLines;
        bool decoded = false;
        bool opened = false;
        {
            LogTranscript opening;
            FileInStream stream(fileName);
            openLines = opening.text;
            opened = stream.isValid();
            if (opened) {
                SpriteAnimSet reading(new SpriteFrames(pack));
                decoded = reading.decode(stream, fileName);
            }
        }
        pack->notes.openLines = openLines;
        if (identity.empty() || !opened) {
            // Nothing read: remembered by the name, and a set over nothing.
            unopenedPacks().insert(unopenedKey(fileName), openLines);
            letGo(pack);
            return new SpriteAnimSet();
        }
        ++packsRead;
        if (!decoded) {
            letGo(pack);
            leftOut().leaveOut(identity);
            return new SpriteAnimSet();
        }
        pack->key = identity;
        sharedPacks().insert(identity, pack);
    }
    SpriteFrames* made = new SpriteFrames(pack);
    --pack->holders; // the frame list holds it now
    SpriteAnimSet* set = new SpriteAnimSet(made);
    if (!set->makeFrameTextures(fileName, variant)) {
        delete set;
        leftOut().leaveOut(framesKey);
        return new SpriteAnimSet();
    }
    made->key = framesKey;
    sharedFrames().insert(framesKey, made);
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
    if (stream.isValid() && !decode(stream, fileName))
        return;
    makeFrameTextures(fileName, variant);
}

bool SpriteAnimSet::decode(InStream& stream, const std::string& fileName) {
    // The lists hold no more than the bytes they are read from (16 a frame,
    // 4 a sequence entry), twice over as they grow, with their blocks:
    // charged before they grow.
    if (!pack->held.take(2 * static_cast<u64>(stream.size) + sizeof(SpritePack) +
                             (SEQUENCE_COUNT + 2) * UseMeter::HEAP_OVERHEAD,
                         "the sprite pack", fileName))
        return false;
    PackLoadNotes& notes = pack->notes;
    packName = stream.readString();
    const i32 frameCount = stream.readInt();
    // The counts come from the file: one that the remaining bytes cannot
    // hold is corrupt and must not make the set grow without end.
    if (frameCount > 0 && static_cast<u32>(frameCount) > stream.remaining() / 16) {
        notes.outcome = PackLoadNotes::Outcome::SHORT_FRAMES;
        notes.count = stream.remaining() / 16;
        notes.wanted = frameCount;
        logLine(SHORT_FRAMES_LINE, fileName.c_str(), notes.count, frameCount);
        return true;
    }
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
            notes.outcome = PackLoadNotes::Outcome::SHORT_SEQUENCE;
            notes.count = static_cast<u32>(s);
            notes.wanted = n;
            logLine(SHORT_SEQUENCE_LINE, fileName.c_str(), s, n);
            break;
        }
        if (n > 0)
            stream.readInts(sequences[s].addSlots(n), static_cast<u32>(n));
    }
    return true;
}

bool SpriteAnimSet::makeFrameTextures(const std::string& fileName, int variant) {
    const std::string stem = removeExtension(fileName);
    const u64 count = static_cast<u64>(sizes.count);
    // A handle, its name (the longest any frame has) and its slot (the list
    // holds twice the slots it is made for).
    const u64 each = sizeof(TextureHandle) + 2 * sizeof(TextureHandle*) + 2 * UseMeter::HEAP_OVERHEAD +
                     frameName(stem, variant, sizes.count).size();
    if (count > 0 &&
        !frames->held.take(count * each + UseMeter::HEAP_OVERHEAD, "the sprite frames", fileName))
        return false;
    frameTextures.reserve(sizes.count);
    for (int i = 0; i < sizes.count; ++i)
        frameTextures.add(new TextureHandle(frameName(stem, variant, i), false));
    return true;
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
