#include "models/ModelInstance.h"

#include <cmath>

#include "core/Config.h"
#include "core/HashTable.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "core/StringUtils.h"
#include "graphics/Mesh.h"
#include "models/Animation.h"
#include "models/M5FileLoader.h"
#include "models/M5Scene.h"
#include "models/MeshNode.h"
#include "models/Submesh.h"

// A model file's decoded scene and the animation read for its skeleton,
// shared by every instance that names the file: kept while an instance
// holds it. Each later load writes the lines its own load would have
// written, the reader's, the instance's and the animation's, under the
// names that load asks for.
struct SharedModel {
    M5Scene* scene = nullptr;
    Animation* animation = nullptr; // the keyframes and mask every instance plays; null without
    ReaderLines readerLines{nullptr};
    bool noTopLevels = false;
    AnimationLoadNotes animationNotes; // of the load of its ".anm" file; not read without a skeleton
    HeldBytes held;                    // the scene, the animation and this record
    u32 instances = 0;
    u32 drawCalls = 0; // what one draw of an instance asks
    u64 drawTriangles = 0;
    BoundingBox cornerBox; // of every mesh, when each has one and nothing moves them
    bool cornerBoxKnown = false;
};

namespace {

const char* const FAILED_LINE = "WARNING: Failed to load OBJ file '%s'";
const char* const NO_TOPLEVELS_LINE = "WARNING: model %s doesn't contain any toplevels (objects in MAX)";

// Never destroyed: instances may outlive the static destructors.
HashTable<std::string, SharedModel*>& sharedModels() {
    static HashTable<std::string, SharedModel*>* made = new HashTable<std::string, SharedModel*>();
    return *made;
}

// The files (by identity) whose model did not load: files do not change
// while the game runs, so none is read again (its message box, if it opened
// one, does not open again). One entry a file that a level names.
HashTable<std::string, u8>& failedModels() {
    static HashTable<std::string, u8>* made = new HashTable<std::string, u8>();
    return *made;
}

// The files left out of an activation (they or an instance of them did not
// fit). Never destroyed, as above.
LeftOutNames& leftOutModels() {
    static LeftOutNames* made = new LeftOutNames();
    return *made;
}

// Where each model name leads. Never destroyed, as above.
ResolvedNames& modelNames() {
    static ResolvedNames* made = new ResolvedNames();
    return *made;
}

// ".anm" files that exist and did not load for a skeleton of a bone count,
// with the notes of their load.
HashTable<std::string, AnimationLoadNotes*>& failedAnimations() {
    static HashTable<std::string, AnimationLoadNotes*>* made =
        new HashTable<std::string, AnimationLoadNotes*>();
    return *made;
}

std::string animationName(const std::string& modelName) {
    return removeExtension(getFileName(modelName)) + ".anm";
}

void writeSharedLines(const SharedModel& shared, const std::string& name) {
    shared.readerLines.replay(name);
    if (shared.noTopLevels)
        logLine(NO_TOPLEVELS_LINE, name.c_str());
    if (shared.scene->boneList)
        Animation::writeLoadLines(animationName(name), shared.animationNotes);
}

void freeShared(SharedModel* shared) {
    delete shared->animation;
    delete shared->scene;
    delete shared;
}

// The prototype every instance of the model plays, read from the file named
// after the model; null when it does not load (the notes say what it wrote).
Animation* loadPrototype(SharedModel& shared, const std::string& name) {
    BoneList* bones = shared.scene->boneList;
    const std::string anmName = animationName(name);
    // Whether a file fits depends on the skeleton too: a failure is known
    // by the file and the bone count.
    const std::string file = resolveInputPath(anmName);
    const std::string identity = file.empty() ? file : file + "#" + std::to_string(bones->boneCount);
    AnimationLoadNotes* failed = nullptr;
    if (!identity.empty() && failedAnimations().find(identity, failed)) {
        shared.animationNotes = *failed;
        Animation::writeLoadLines(anmName, *failed);
        return nullptr;
    }
    if (!shared.held.take(Animation::instanceBytes(bones->boneCount, false), "the animation", anmName)) {
        shared.animationNotes.outcome = AnimationLoadNotes::Outcome::REFUSED;
        return nullptr;
    }
    Animation* prototype = new Animation(bones);
    const bool loaded = prototype->load(anmName);
    shared.animationNotes = prototype->notes;
    if (loaded)
        return prototype;
    delete prototype;
    shared.held.giveBack(Animation::instanceBytes(bones->boneCount, false));
    // What did not fit may fit another time; a file that is there and does
    // not load never will.
    if (!identity.empty() && shared.animationNotes.outcome != AnimationLoadNotes::Outcome::REFUSED)
        failedAnimations().insert(identity, new AnimationLoadNotes(shared.animationNotes));
    return nullptr;
}

} // namespace

u64 ModelInstance::modelLookups() {
    return modelNames().lookups;
}

u32 ModelInstance::scenesRead = 0;

ModelInstance::~ModelInstance() {
    release();
}

void ModelInstance::release() {
    delete animation;
    animation = nullptr;
    delete[] boneMatrices;
    boneMatrices = nullptr;
    own.giveBack();
    SharedModel* shared = nullptr;
    if (scene && sharedModels().find(sharedKey, shared) && shared->scene == scene) {
        if (--shared->instances == 0) {
            sharedModels().remove(sharedKey);
            freeShared(shared);
        }
    } else {
        delete scene;
    }
    scene = nullptr;
}

bool ModelInstance::hold(SharedModel& shared) {
    BoneList* bones = shared.scene->boneList;
    const u64 boneCount = bones && bones->boneCount > 0 ? static_cast<u64>(bones->boneCount) : 0;
    u64 bytes = 0;
    if (bones) {
        bytes += boneCount * sizeof(Matrix) + UseMeter::HEAP_OVERHEAD;
        if (shared.animation)
            bytes += Animation::instanceBytes(bones->boneCount, shared.animation->poseMatrices != nullptr);
    }
    if (bytes > 0 && !own.take(bytes, "the model", fileName))
        return false;
    scene = shared.scene;
    drawCalls = shared.drawCalls;
    drawTriangles = shared.drawTriangles;
    box = shared.cornerBox;
    cornerBoxKnown = shared.cornerBoxKnown;
    ++shared.instances;
    if (bones) {
        boneMatrices = new Matrix[boneCount];
        if (shared.animation) {
            animation = new Animation(*shared.animation, Animation::Sharing::KEYFRAMES);
            animation->play(true);
        }
    }
    loaded = 1;
    return true;
}

SharedModel* ModelInstance::readShared(const std::string& name) {
    SharedModel* shared = new SharedModel();
    M5Scene* read = nullptr;
    {
        LogTranscript lines;
        shared->readerLines = ReaderLines(&lines);
        FileInStream file(name);
        if (file.isValid()) {
            // The most the reader may allocate for the file, charged before
            // it reads; what it did not use is given back.
            const u64 budget = m5LoadBudget(file.getSize());
            if (!shared->held.take(budget + sizeof(SharedModel), "the model", name)) {
                leftOutModels().leaveOut(sharedKey);
                delete shared;
                return nullptr;
            }
            M5FileLoader loader;
            loader.lines = &shared->readerLines;
            read = loader.loadFromStream(file, name);
            shared->held.giveBack(loader.unspentBudget());
        }
        shared->readerLines.keep();
    }
    ++scenesRead;
    if (!read) {
        failedModels().insert(sharedKey, 1);
        logLine(FAILED_LINE, name.c_str());
        delete shared;
        return nullptr;
    }
    shared->scene = read;
    // Meshes of a skeleton may be moved by it; their boxes are not kept.
    bool boxes = read->boneList == nullptr;
    bool first = true;
    for (MeshNode* node : read->frames)
        for (Submesh* submesh : node->submeshes) {
            ++shared->drawCalls;
            shared->drawTriangles += submesh->indexCount / 3;
            const Mesh* mesh = submesh->mesh;
            if (!mesh || !mesh->vertices || !mesh->indices || mesh->indexCount < 3)
                continue; // swept by no one
            const BoundingBox& b = mesh->cornerBox;
            if (!mesh->cornerBoxKnown || !std::isfinite(b.min.x) || !std::isfinite(b.min.y) ||
                !std::isfinite(b.min.z) || !std::isfinite(b.max.x) || !std::isfinite(b.max.y) ||
                !std::isfinite(b.max.z)) {
                boxes = false;
                continue;
            }
            if (first) {
                shared->cornerBox = mesh->cornerBox;
                first = false;
            } else {
                shared->cornerBox.extend(mesh->cornerBox.min);
                shared->cornerBox.extend(mesh->cornerBox.max);
            }
        }
    shared->cornerBoxKnown = boxes && !first;
    if (read->frames.count == 0) {
        shared->noTopLevels = true;
        logLine(NO_TOPLEVELS_LINE, name.c_str());
    }
    if (read->boneList) {
        read->boneList->computeBindPose();
        shared->animation = loadPrototype(*shared, name);
    }
    return shared;
}

bool ModelInstance::load(const std::string& name) {
    loaded = 0;
    if (name.empty())
        return true;
    if (getExtension(name) == "obj") {
        fileName = name;
        logLine("ERROR - trying to load file '%s' as a model", name.c_str());
        return false;
    }
    // A second load replaces what the first made.
    release();
    fileName = name;
    // Every name that resolves to one file shares it; a name that opens
    // nothing keeps its own key (its load fails and says so).
    sharedKey = modelNames().resolve(name);
    if (sharedKey.empty())
        sharedKey = unopenedKey(name);
    u8 failed = 0;
    if (failedModels().find(sharedKey, failed)) {
        logLine(FAILED_LINE, name.c_str());
        return false;
    }
    SharedModel* shared = nullptr;
    if (sharedModels().find(sharedKey, shared)) {
        // One left out writes only the meter's warning.
        if (!hold(*shared))
            return false;
        writeSharedLines(*shared, name);
        return true;
    }
    if (leftOutModels().leftOutNow(sharedKey))
        return false;
    shared = readShared(name);
    if (!shared)
        return false;
    sharedModels().insert(sharedKey, shared);
    if (hold(*shared))
        return true;
    sharedModels().remove(sharedKey);
    freeShared(shared);
    leftOutModels().leaveOut(sharedKey);
    return false;
}

ModelInstance::FrameDraws ModelInstance::frameDraws;

void ModelInstance::startFrame() {
    frameDraws = FrameDraws();
    frameDraws.counting = true;
}

u32 ModelInstance::endFrame() {
    frameDraws.counting = false;
    return frameDraws.refused;
}

bool ModelInstance::draw() {
    if (!loaded || !scene)
        return false;
    FrameDraws& frame = frameDraws;
    if (frame.counting) {
        if (drawCalls > FrameDraws::MOST_DRAWS - frame.draws ||
            drawTriangles > FrameDraws::MOST_TRIANGLES - frame.triangles) {
            ++frame.refused;
            return false;
        }
        frame.draws += drawCalls;
        frame.triangles += drawTriangles;
    }
    for (MeshNode* node : scene->frames)
        node->draw();
    return true;
}

Array<MeshNode*>* ModelInstance::getMeshNodes() {
    return scene ? &scene->frames : nullptr;
}
