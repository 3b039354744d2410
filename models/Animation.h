// Skeletal animation of a model: the keyframes of an ".anm" file and the
// per-bone mask of its optional ".msk" file, loaded and started when the
// model instance loads. Nothing poses bones from them yet; they are kept
// for an evaluator.
#pragma once

#include <string>

#include "core/Array.h"
#include "core/HashTable.h"
#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/Types.h"
#include "core/Vector3.h"
#include "models/UseMeter.h"

class BoneList;
class InStream;
struct Bone;

constexpr int ANIMATION_DEFAULT_FPS = 25;

struct BoneKeyframe {
    Vector3 position;
    Vector3 rotation; // Euler angles, radians
    Quaternion quaternion;
};

struct BoneState {
    void reset() {
        values[0] = 0;
        values[4] = 0;
    }
    u32 values[5] = {0, 0, 0, 0, 0};
};

struct AnimRecord {
    i32 value = 0;
    std::string name1;
    std::string name2;
    u8 flag = 0;
};

// What one load of an ".anm" file (and its ".msk" file) wrote, kept so that
// another model that shares what it read writes its own load's lines, under
// the names that model asks for, without reading the files again.
struct AnimationLoadNotes {
    enum class Outcome : u8 { NOT_READ, MISSING, MISFIT, BAD_FRAME_COUNT, REFUSED, LOADED };
    Outcome outcome = Outcome::NOT_READ;
    i16 frames = 0;
    // Lines the file reader wrote opening the files (they name no file of
    // this load's own choosing: only a damaged file writes any).
    std::string openLines;
    std::string maskOpenLines;
    bool maskRead = false;
    std::string maskLines; // the tokenizer's, while the mask is read
    bool maskBadText = false;
};

class Animation {
  public:
    explicit Animation(BoneList* boneList);
    // An animation of its own (its clock, its bones' states and poses) over
    // the keyframes and mask that prototype read, which stay the
    // prototype's: it must outlive this one.
    enum class Sharing { KEYFRAMES };
    Animation(const Animation& prototype, Sharing);
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;
    ~Animation();

    // The ".anm" file, then the ".msk" file beside it when there is one.
    bool load(const std::string& fileName);
    // The same from streams already in memory; mask may be null (no file).
    bool loadFromStreams(const std::string& fileName, InStream& anm, InStream* mask);
    // The lines load wrote for the notes it kept, written again for the
    // ".anm" file as another model names it.
    static void writeLoadLines(const std::string& fileName, const AnimationLoadNotes& notes);
    // What an animation over a prototype's keyframes holds of its own.
    static u64 instanceBytes(int boneCount, bool poses);
    // ".anm" files load has opened so far.
    static u32 filesRead;
    void start(float fraction, bool loop);
    void play(bool loop);
    // The first bone of the name, -1 for none; by an index of the bones'
    // names (made at the first look-up), so that a mask of many names
    // against a skeleton of many bones costs a probe a name, not a search.
    int findBone(const std::string& name);
    HashTable<std::string, i32> boneIndex;
    bool boneIndexMade = false;

    Array<AnimRecord> records;
    u32 reserved1 = 0;
    u32 reserved2 = 0;
    BoneList* boneList = nullptr; // not owned
    Bone* bones = nullptr;
    BoneState* boneStates = nullptr;
    u8* mask = nullptr; // per bone: 1 animated, 0 masked out
    Matrix transform;   // exchanges y and z
    Matrix* poseMatrices = nullptr;
    i16 frameCount = 0;
    i16 boneCount = 0;
    // Per frame, boneCount keyframes. Frames wholly past the end of a short
    // file read as the stream's past-the-end values and share one array
    // (sharedFrame) instead of each holding a copy.
    BoneKeyframe** keyframes = nullptr;
    BoneKeyframe* sharedFrame = nullptr;
    u8 playing = 0;
    u8 loop = 1;
    i32 startTime = 0;
    i32 framesPerSecond = ANIMATION_DEFAULT_FPS;
    i32 currentFrame = 0;
    std::string fileName;
    // False for an animation over a prototype's keyframes and mask.
    bool ownsKeyframes = true;
    AnimationLoadNotes notes;
    // What the keyframes, the mask and the poses read by load hold, charged
    // before they are made (an animation over a prototype's holds nothing).
    HeldBytes held;

  private:
    void freeKeyframes();
    // Steps of load: false (with its message) when the file does not fit.
    bool readKeyframes(InStream& in);
    void readMask(InStream& in, const std::string& maskName);
};
