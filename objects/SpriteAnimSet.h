// The animation state of one critter's picture pack: per-frame sizes and
// hotspots, 160 sequences of frame numbers, one lazily loaded texture per
// frame, and a clock that steps through the current sequence three frames a
// second.
#pragma once

#include <string>

#include "core/Array.h"
#include "core/Types.h"
#include "models/UseMeter.h"

class InStream;
class TextureHandle;

// Two floats of one frame, in frame pixels: (width, height) or (hotspot x,
// hotspot y) measured from the top-left corner, y downward.
struct FramePair {
    float x = 0.0f;
    float y = 0.0f;
};

// What one load of a pack file wrote, kept so that a later set that shares
// the decoded pack writes its own load's lines without reading the file.
struct PackLoadNotes {
    enum class Outcome : u8 { WHOLE, SHORT_FRAMES, SHORT_SEQUENCE };
    Outcome outcome = Outcome::WHOLE;
    std::string openLines; // the file reader's, opening it
    u32 count = 0;         // frames left (SHORT_FRAMES) or the sequence (SHORT_SEQUENCE)
    i32 wanted = 0;        // the count the file gave
};

// What a pack file decodes to: frame sizes, hotspots and sequences. Shared
// by every set of the file (by its identity), whatever variant it shows,
// and kept while one of them holds it.
struct SpritePack {
    static constexpr int SEQUENCE_COUNT = 160;
    SpritePack() = default;
    SpritePack(const SpritePack&) = delete;
    SpritePack& operator=(const SpritePack&) = delete;

    std::string packName;
    Array<FramePair> hotspots;
    Array<FramePair> sizes;
    Array<i32> sequences[SEQUENCE_COUNT];
    std::string key; // of the shared packs; empty for a set's own
    PackLoadNotes notes;
    HeldBytes held; // what the decoded lists hold, charged before they are made
    u32 holders = 0;
};

// The frame textures of one variant of a pack, named after the pack file as
// its sets name it: one handle per frame. Shared by every set of that name
// and variant; it holds its pack.
struct SpriteFrames {
    explicit SpriteFrames(SpritePack* pack);
    ~SpriteFrames();
    SpriteFrames(const SpriteFrames&) = delete;
    SpriteFrames& operator=(const SpriteFrames&) = delete;

    SpritePack* pack;
    Array<TextureHandle*> frameTextures; // owned
    std::string key;                     // of the shared frame lists; empty for a set's own
    HeldBytes held;                      // the handles and their names
    u32 holders = 0;
};

class SpriteAnimSet {
  public:
    static constexpr int SEQUENCE_COUNT = SpritePack::SEQUENCE_COUNT;
    static constexpr float FRAMES_PER_SECOND = 3.0f;

    // A set over a pack of its own, which load fills.
    SpriteAnimSet();
    ~SpriteAnimSet();
    // A set over the pack of fileName, shared by every set of the file, and
    // over the frame textures of fileName and variant, shared by every set
    // of both: the pack is read and decoded by the first set of the file,
    // and each later set writes the lines its own load would have written.
    // What does not fit the meter of the level being made current is left
    // out: the set is then one over an empty pack, as for a pack that
    // cannot be opened. A file that cannot be opened is not tried again.
    static SpriteAnimSet* shared(const std::string& fileName, int variant);
    // Pack files read and decoded by shared sets so far.
    static u32 packsRead;
    SpriteAnimSet(const SpriteAnimSet&) = delete;
    SpriteAnimSet& operator=(const SpriteAnimSet&) = delete;

    // Reads the pack file and makes one texture handle per frame, named
    // after the pack and the variant. A pack that cannot be opened leaves
    // the set without frames and with every sequence empty.
    void load(const std::string& fileName, int variant);
    // The same from a pack already in memory (an invalid stream counts as a
    // pack that cannot be opened); fileName names the textures and the log
    // lines as above.
    void load(InStream& stream, const std::string& fileName, int variant);

    // Both ignore an empty sequence. play keeps a running clock (the new
    // sequence continues where the time has got to); restart starts the
    // sequence from its first frame now.
    void play(int sequence, bool loop);
    void restart(int sequence, bool loop);
    // Once per game frame.
    void update();

    // Of the current frame; (0, 0) and null when the current frame number
    // names no frame of the pack.
    FramePair frameSize() const;
    FramePair frameHotspot() const;
    TextureHandle* frameTexture() const;

    // The pack's data and its variant's textures, by the names they have
    // always had; the state below is this set's own.
    SpritePack* pack;
    SpriteFrames* frames;
    std::string& packName;
    Array<FramePair>& hotspots;
    Array<FramePair>& sizes;
    Array<i32> (&sequences)[SEQUENCE_COUNT];
    Array<TextureHandle*>& frameTextures;
    float startTime = 0.0f; // 0: the clock has never started
    i32 sequence = 0;
    i32 index = 0;
    i32 frame = 0;
    bool loop = false;
    bool playing = false;

  private:
    explicit SpriteAnimSet(SpriteFrames* frames);
    bool hasFrames(int sequenceNumber) const;
    // Steps of load: the pack's lists, then the frame textures; false when
    // what they would hold does not fit.
    bool decode(InStream& stream, const std::string& fileName);
    bool makeFrameTextures(const std::string& fileName, int variant);
};
