/*
 * Loads keyframes and a bone mask from streams, prepares bind-pose matrices, and sets the clock
 * values for playback. A load reads the keyframes first, which also creates a mask of all ones,
 * and then lets the mask file clear entries by bone name. Notes collected on the way let
 * writeLoadLines repeat the same log output for another model. Keyframes and mask belong either to
 * this animation or to a prototype, and ownsKeyframes decides who frees them.
 */
#include "models/Animation.h"

#include <optional>

#include "core/Config.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "core/StringUtils.h"
#include "models/M5Scene.h"

namespace {

// Shared by the loading code and writeLoadLines, so that a replayed load reads the same as a real
// one.
const char* const MISFIT_LINE = "cannot load %s into animation because the animation does not fit the biped";
const char* const FRAME_COUNT_LINE = "cannot load %s into animation because its frame count is %i";
const char* const MASK_LINE = "loading mask-file '%s'";
const char* const MASK_TEXT_LINE =
    "WARNING: mask-file '%s' holds text that is no quoted bone name; the rest is ignored";

} // namespace

// Works in two passes over one array: first each bone's matrix in model space, built from its
// parent's, then the inverse of each in place. Calling it again replaces the earlier array.
void BoneList::computeBindPose() {
    delete[] inverseBindMatrices;
    inverseBindMatrices = nullptr;
    if (boneCount <= 0)
        return;
    inverseBindMatrices = new Matrix[boneCount];
    for (int i = 0; i < boneCount; ++i) {
        const Bone& bone = bones[i];
        Matrix local;
        local.makeRotationXYZ(bone.rotation.x, bone.rotation.y, bone.rotation.z);
        local.m[3][0] = bone.position.x;
        local.m[3][1] = bone.position.y;
        local.m[3][2] = bone.position.z;
        int parent = bone.parent;
        // For example, bone 3 with parent 5 would read a matrix not yet computed, so it becomes a
        // root; parent 2 is accepted.
        if (parent != -1 && (parent < 0 || parent >= i)) {
            // Only a parent earlier in the list has its matrix yet.
            logLine("WARNING: bone '%s' has parent %i, which is not an earlier bone; taken as a root",
                    bone.name.c_str(), parent);
            parent = -1;
        }
        inverseBindMatrices[i] = parent == -1 ? local : local * inverseBindMatrices[parent];
    }
    // Must wait until the first pass is complete, because children multiply by their parent's
    // matrix before it is inverted.
    for (int i = 0; i < boneCount; ++i)
        inverseBindMatrices[i] = inverseBindMatrices[i].inverse();
}

Animation::Animation(BoneList* list) : boneList(list) {
    transform.m[1][1] = 0.0f;
    transform.m[1][2] = 1.0f;
    transform.m[2][1] = 1.0f;
    transform.m[2][2] = 0.0f;
    if (list) {
        bones = list->bones;
        boneCount = static_cast<i16>(list->boneCount);
        if (boneCount > 0) {
            boneStates = new BoneState[boneCount];
            for (int i = 0; i < boneCount; ++i)
                boneStates[i].reset();
        }
    }
}

// Delegates to the main constructor for its own bone states, then borrows the prototype's
// keyframe, shared-frame and mask pointers. The clock and playing flag are not copied, so the new
// animation has to be started itself.
Animation::Animation(const Animation& prototype, Sharing) : Animation(prototype.boneList) {
    records = prototype.records;
    frameCount = prototype.frameCount;
    keyframes = prototype.keyframes;
    sharedFrame = prototype.sharedFrame;
    mask = prototype.mask;
    framesPerSecond = prototype.framesPerSecond;
    fileName = prototype.fileName;
    ownsKeyframes = false;
    if (prototype.poseMatrices)
        poseMatrices = new Matrix[boneCount > 0 ? boneCount : 0];
}

Animation::~Animation() {
    delete[] boneStates;
    delete[] poseMatrices;
    // Bone states and poses are its own in either case; the rest is freed only by the animation
    // that read it.
    if (!ownsKeyframes)
        return;
    delete[] mask;
    freeKeyframes();
    held.giveBack();
}

// Several entries of keyframes may point at sharedFrame, so those are skipped in the loop and the
// array is deleted once at the end. The loop runs to frameCount, which must therefore still be the
// count the array was made with.
void Animation::freeKeyframes() {
    if (keyframes) {
        for (int f = 0; f < frameCount; ++f)
            if (keyframes[f] != sharedFrame)
                delete[] keyframes[f];
        delete[] keyframes;
        keyframes = nullptr;
    }
    delete[] sharedFrame;
    sharedFrame = nullptr;
}

u32 Animation::filesRead = 0;

bool Animation::load(const std::string& name) {
    fileName = name;
    notes = AnimationLoadNotes();
    std::optional<FileInStream> anm;
    {
        // Captures what opening the file logs; the inner block ends the capture before any
        // keyframe is read.
        LogTranscript opening;
        anm.emplace(name);
        notes.openLines = opening.text;
    }
    // Counted before the validity check, so a file that cannot be opened counts as well.
    ++filesRead;
    if (!anm->isValid()) {
        notes.outcome = AnimationLoadNotes::Outcome::MISSING;
        return false;
    }
    if (!readKeyframes(*anm))
        return false;
    std::string maskName = removeExtension(name) + ".msk";
    std::optional<FileInStream> maskFile;
    {
        LogTranscript opening;
        maskFile.emplace(maskName);
        notes.maskOpenLines = opening.text;
    }
    // The mask is optional: without one the load still succeeds and every bone stays animated.
    if (maskFile->isValid())
        readMask(*maskFile, maskName);
    return true;
}

// Follows the same steps as load, but opens nothing: filesRead does not change and the notes hold
// no opening lines.
bool Animation::loadFromStreams(const std::string& name, InStream& anm, InStream* maskStream) {
    fileName = name;
    notes = AnimationLoadNotes();
    if (!anm.isValid()) {
        notes.outcome = AnimationLoadNotes::Outcome::MISSING;
        return false;
    }
    if (!readKeyframes(anm))
        return false;
    if (maskStream && maskStream->isValid())
        readMask(*maskStream, removeExtension(name) + ".msk");
    return true;
}

// Replays in the order load logs: opening lines, then either the failure or the mask's lines.
// Failed loads return early because load never reaches the mask after a failure.
void Animation::writeLoadLines(const std::string& name, const AnimationLoadNotes& notes) {
    using Outcome = AnimationLoadNotes::Outcome;
    replayLog(notes.openLines);
    switch (notes.outcome) {
    case Outcome::MISFIT:
        logLine(MISFIT_LINE, name.c_str());
        return;
    case Outcome::BAD_FRAME_COUNT:
        logLine(FRAME_COUNT_LINE, name.c_str(), notes.frames);
        return;
    case Outcome::LOADED:
        break;
    default:
        return;
    }
    replayLog(notes.maskOpenLines);
    const std::string maskName = removeExtension(name) + ".msk";
    if (notes.maskRead)
        logLine(MASK_LINE, maskName.c_str());
    replayLog(notes.maskLines);
    if (notes.maskBadText)
        logLine(MASK_TEXT_LINE, maskName.c_str());
}

// A negative bone count is taken as 0. The three heap overheads are charged even when poses is
// false.
u64 Animation::instanceBytes(int boneCount, bool poses) {
    const u64 bones = boneCount > 0 ? static_cast<u64>(boneCount) : 0;
    return sizeof(Animation) + bones * sizeof(BoneState) + (poses ? bones * sizeof(Matrix) : 0) +
           3 * UseMeter::HEAP_OVERHEAD;
}

bool Animation::readKeyframes(InStream& in) {
    i16 frames = static_cast<i16>(in.readShort());
    i16 fileBones = static_cast<i16>(in.readShort());
    // A file turned away here or by the frame-count check leaves earlier keyframes in place, since
    // nothing has been freed yet.
    if (fileBones != boneCount) {
        notes.outcome = AnimationLoadNotes::Outcome::MISFIT;
        logLine(MISFIT_LINE, fileName.c_str());
        return false;
    }
    if (frames < 0) {
        notes.outcome = AnimationLoadNotes::Outcome::BAD_FRAME_COUNT;
        notes.frames = frames;
        logLine(FRAME_COUNT_LINE, fileName.c_str(), frames);
        return false;
    }
    // What the arrays below hold, charged before they are made: a frame
    // has an array of its own while a value of it is left in the file, the
    // frames past that share one.
    const u64 bones = boneCount > 0 ? static_cast<u64>(boneCount) : 0;
    const u64 frameBytes = bones * sizeof(BoneKeyframe) + UseMeter::HEAP_OVERHEAD;
    const u64 rest = in.remaining();
    u64 ownFrames = 0;
    // With 2 bones a frame takes 48 bytes. If 100 bytes remain, (100 - 4) / 48 + 1 = 3 frames
    // start with at least one whole float left; with 99 bytes only 2 do. The test on rest keeps
    // the unsigned subtraction from wrapping. This has to agree with the condition in the reading
    // loop below.
    if (bones > 0 && rest >= sizeof(float))
        ownFrames = (rest - sizeof(float)) / (bones * 6 * sizeof(float)) + 1;
    if (ownFrames > static_cast<u64>(frames))
        ownFrames = static_cast<u64>(frames);
    const u64 sharedFrames = ownFrames < static_cast<u64>(frames) ? 1 : 0;
    const u64 bytes = static_cast<u64>(frames) * sizeof(BoneKeyframe*) +
                      (ownFrames + sharedFrames) * frameBytes + bones * (sizeof(Matrix) + 1) +
                      3 * UseMeter::HEAP_OVERHEAD;
    // Old data is freed and its charge given back before the new charge is asked for, so the two
    // are not held together. Borrowed pointers are merely dropped, as the prototype still uses
    // them.
    if (ownsKeyframes) {
        freeKeyframes();
        delete[] mask;
        mask = nullptr;
        held.giveBack();
    }
    // After a refusal there are no keyframes, old or new, and start will decline to run.
    if (!held.take(bytes, "the animation", fileName)) {
        keyframes = nullptr;
        sharedFrame = nullptr;
        mask = nullptr;
        ownsKeyframes = true;
        notes.outcome = AnimationLoadNotes::Outcome::REFUSED;
        return false;
    }
    // Read now, they are its own.
    keyframes = nullptr;
    sharedFrame = nullptr;
    mask = nullptr;
    ownsKeyframes = true;
    // Poses are deleted without asking ownsKeyframes because they are never borrowed.
    delete[] poseMatrices;
    poseMatrices = nullptr;

    // Set only after freeKeyframes has used the old count.
    frameCount = frames;
    keyframes = new BoneKeyframe*[frames > 0 ? frames : 0];
    for (int f = 0; f < frames; ++f) {
        // Fewer bytes left than one value holds (a file cut short inside a
        // value leaves one to three): no later read moves the stream, so
        // every value of this frame reads as -1.0, as in every later one.
        // Without bones no frame reads anything, so all are alike too.
        if (boneCount <= 0 || in.remaining() < sizeof(float)) {
            // The first frame past the data fills the shared array; later ones just point to it.
            if (!sharedFrame) {
                sharedFrame = new BoneKeyframe[boneCount > 0 ? boneCount : 0];
                for (int b = 0; b < boneCount; ++b) {
                    sharedFrame[b].position = in.readVector3();
                    sharedFrame[b].rotation = in.readVector3();
                    const Vector3& r = sharedFrame[b].rotation;
                    sharedFrame[b].quaternion.fromEuler(r.x, r.y, r.z);
                }
            }
            keyframes[f] = sharedFrame;
            continue;
        }
        keyframes[f] = new BoneKeyframe[boneCount > 0 ? boneCount : 0];
        for (int b = 0; b < boneCount; ++b) {
            BoneKeyframe& key = keyframes[f][b];
            key.position = in.readVector3();
            key.rotation = in.readVector3();
            key.quaternion.fromEuler(key.rotation.x, key.rotation.y, key.rotation.z);
        }
    }
    poseMatrices = new Matrix[boneCount > 0 ? boneCount : 0];
    mask = new u8[boneCount > 0 ? boneCount : 0];
    // Every bone starts as animated; readMask only ever clears entries.
    for (int b = 0; b < boneCount; ++b)
        mask[b] = 1;
    notes.outcome = AnimationLoadNotes::Outcome::LOADED;
    return true;
}

// Needs the mask array made by readKeyframes. Names that match no bone are passed over without a
// message.
void Animation::readMask(InStream& in, const std::string& maskName) {
    logLine(MASK_LINE, maskName.c_str());
    notes.maskRead = true;
    bool badText = false;
    {
        LogTranscript reading;
        while (!in.isAtEnd()) {
            // An empty name with the cursor moved is an empty quoted string and is skipped. An
            // empty name with the cursor unmoved would repeat forever, so it ends the loop.
            u32 before = in.cursor;
            std::string name = in.getStringSymbol();
            if (name.empty() && in.cursor == before) {
                // The tokenizer does not move past text it cannot read as a
                // quoted name; the names before it still count.
                badText = true;
                break;
            }
            if (name.empty())
                continue;
            int bone = findBone(name);
            if (bone >= 0)
                mask[bone] = 0;
        }
        notes.maskLines = reading.text;
    }
    // Logged after the capture has ended: inside it, the line would also land in maskLines and
    // writeLoadLines would write it twice.
    if (badText) {
        notes.maskBadText = true;
        logLine(MASK_TEXT_LINE, maskName.c_str());
    }
}

void Animation::start(float fraction, bool loopFlag) {
    if (!keyframes) {
        logLine("WARNING: Cannot start animation because none is loaded");
        return;
    }
    // Whole milliseconds: 25 frames per second gives 40, while 30 gives 33. framesPerSecond must
    // not be 0.
    int msPerFrame = 1000 / framesPerSecond;
    int startFrame = static_cast<int>(frameCount * fraction);
    // Starting part-way backdates the clock: 100 frames at fraction 0.5 and 40 ms a frame puts
    // startTime 2000 ms in the past.
    startTime = static_cast<i32>(globalConfig->timeMs) - msPerFrame * startFrame;
    loop = loopFlag ? 1 : 0;
    currentFrame = 0;
    playing = 1;
    for (AnimRecord& record : records)
        record.flag = 0;
}

void Animation::play(bool loopFlag) {
    start(0.0f, loopFlag);
}

// The index is built once from the bones' names, so names changed after the first call are not
// seen.
int Animation::findBone(const std::string& name) {
    if (!boneIndexMade) {
        // Insert never replaces: a name keeps its first bone.
        for (int i = 0; i < boneCount; ++i)
            boneIndex.insert(bones[i].name, i);
        boneIndexMade = true;
    }
    i32 bone = -1;
    boneIndex.find(name, bone);
    return bone;
}
