#include "models/ModelInstance.h"

#include "core/Log.h"
#include "core/StringUtils.h"
#include "models/Animation.h"
#include "models/M5FileLoader.h"
#include "models/M5Scene.h"
#include "models/MeshNode.h"

ModelInstance::~ModelInstance() {
    delete animation;
    delete scene;
    delete[] boneMatrices;
}

bool ModelInstance::load(const std::string& name) {
    loaded = 0;
    if (name.empty())
        return true;
    fileName = name;
    if (getExtension(name) == "obj") {
        logLine("ERROR - trying to load file '%s' as a model", name.c_str());
        return false;
    }
    // A second load replaces what the first made.
    delete animation;
    animation = nullptr;
    delete scene;
    delete[] boneMatrices;
    boneMatrices = nullptr;
    scene = M5FileLoader::loadModelFile(name);
    if (!scene) {
        logLine("WARNING: Failed to load OBJ file '%s'", name.c_str());
        return false;
    }
    if (scene->frames.count == 0)
        logLine("WARNING: model %s doesn't contain any toplevels (objects in MAX)", name.c_str());
    if (BoneList* bones = scene->boneList) {
        boneMatrices = new Matrix[bones->boneCount > 0 ? bones->boneCount : 0];
        bones->computeBindPose();
        animation = new Animation(bones);
        if (animation->load(removeExtension(getFileName(name)) + ".anm")) {
            animation->play(true);
        } else {
            delete animation;
            animation = nullptr;
        }
    }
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
