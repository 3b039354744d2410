// The animation state of one critter's picture pack: per-frame sizes and
// hotspots, 160 sequences of frame numbers, one lazily loaded texture per
// frame, and a clock that steps through the current sequence three frames a
// second.
#pragma once

#include <string>

#include "core/Array.h"
#include "core/Types.h"

class InStream;
class TextureHandle;

// Two floats of one frame, in frame pixels: (width, height) or (hotspot x,
// hotspot y) measured from the top-left corner, y downward.
struct FramePair {
    float x = 0.0f;
    float y = 0.0f;
};

// What a pack file and variant decode to: frame sizes, hotspots, sequences
// and one texture handle per frame. Shared by every critter of the same pack
// and variant, and kept while one of them holds it.
struct SpritePack {
    static constexpr int SEQUENCE_COUNT = 160;
    SpritePack() = default;
    ~SpritePack();
    SpritePack(const SpritePack&) = delete;
    SpritePack& operator=(const SpritePack&) = delete;

    std::string packName;
    Array<FramePair> hotspots;
    Array<FramePair> sizes;
    Array<i32> sequences[SEQUENCE_COUNT];
    Array<TextureHandle*> frameTextures; // owned
    std::string key;                     // of the shared packs; empty for a set's own
    std::string transcript;              // the lines its load wrote
    u32 holders = 0;
};

class SpriteAnimSet {
  public:
    static constexpr int SEQUENCE_COUNT = SpritePack::SEQUENCE_COUNT;
    static constexpr float FRAMES_PER_SECOND = 3.0f;

    // A set over a pack of its own, which load fills.
    SpriteAnimSet();
    ~SpriteAnimSet();
    // A set over the pack of fileName and variant that every such set
    // shares: read and decoded by the first, and the lines of that load
    // written again for every later one, as if it had read the file itself.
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

    // The pack's data, by the names it has always had; the state below is
    // this set's own.
    SpritePack* pack;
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
    explicit SpriteAnimSet(SpritePack* pack);
    bool hasFrames(int sequenceNumber) const;
};
