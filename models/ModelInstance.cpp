#include "models/ModelInstance.h"

#include "core/HashTable.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "core/StringUtils.h"
#include "models/Animation.h"
#include "models/M5FileLoader.h"
#include "models/M5Scene.h"
#include "models/MeshNode.h"

// A model file's decoded scene and the animation read for its skeleton,
// shared by every instance that names the file: kept while an instance
// holds it, and the lines its load wrote are written again by each later
// load of it, as if it had read the file itself.
struct SharedModel {
    M5Scene* scene = nullptr;
    Animation* animation = nullptr; // the keyframes and mask every instance plays; null without
    std::string transcript;
    u32 instances = 0;
};

namespace {

// Never destroyed: instances may outlive the static destructors.
HashTable<std::string, SharedModel*>& sharedModels() {
    static HashTable<std::string, SharedModel*>* made = new HashTable<std::string, SharedModel*>();
    return *made;
}

} // namespace

u32 ModelInstance::scenesRead = 0;

ModelInstance::~ModelInstance() {
    release();
}

void ModelInstance::release() {
    delete animation;
    animation = nullptr;
    delete[] boneMatrices;
    boneMatrices = nullptr;
    SharedModel* shared = nullptr;
    if (scene && sharedModels().find(sharedKey, shared) && shared->scene == scene) {
        if (--shared->instances == 0) {
            sharedModels().remove(sharedKey);
            delete shared->animation;
            delete shared->scene;
            delete shared;
        }
    } else {
        delete scene;
    }
    scene = nullptr;
}

void ModelInstance::startAnimation(SharedModel& shared) {
    BoneList* bones = scene->boneList;
    if (!bones)
        return;
    boneMatrices = new Matrix[bones->boneCount > 0 ? bones->boneCount : 0];
    if (shared.animation) {
        animation = new Animation(*shared.animation, Animation::Sharing::KEYFRAMES);
        animation->play(true);
    }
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
    sharedKey = resolveInputPath(name);
    if (sharedKey.empty())
        sharedKey = name;
    SharedModel* shared = nullptr;
    if (sharedModels().find(sharedKey, shared)) {
        replayLog(shared->transcript);
        scene = shared->scene;
        ++shared->instances;
        startAnimation(*shared);
        loaded = 1;
        return true;
    }
    LogTranscript lines;
    M5Scene* read = M5FileLoader::loadModelFile(name);
    ++scenesRead;
    if (!read) {
        logLine("WARNING: Failed to load OBJ file '%s'", name.c_str());
        return false;
    }
    if (read->frames.count == 0)
        logLine("WARNING: model %s doesn't contain any toplevels (objects in MAX)", name.c_str());
    shared = new SharedModel();
    shared->scene = read;
    if (BoneList* bones = read->boneList) {
        bones->computeBindPose();
        Animation* prototype = new Animation(bones);
        if (prototype->load(removeExtension(getFileName(name)) + ".anm"))
            shared->animation = prototype;
        else
            delete prototype;
    }
    shared->transcript = lines.text;
    shared->instances = 1;
    sharedModels().insert(sharedKey, shared);
    scene = read;
    startAnimation(*shared);
    loaded = 1;
    return true;
}

bool ModelInstance::draw() {
    if (!loaded || !scene)
        return false;
    for (MeshNode* node : scene->frames)
        node->draw();
    return true;
}

Array<MeshNode*>* ModelInstance::getMeshNodes() {
    return scene ? &scene->frames : nullptr;
}
