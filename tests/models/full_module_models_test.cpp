// The generated modules' models, read by the engine's reader as a level
// loads them: every model loads whole with its animation and no reader
// message, and the full-size module's statue uses the parts of the format
// that a large exported model does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "core/StringUtils.h"
#include "models/Animation.h"
#include "models/M5Scene.h"
#include "models/MeshNode.h"
#include "models/ModelInstance.h"
#include "models/Submesh.h"

namespace {

std::vector<std::string> modelsIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".m5")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int submeshesOf(const M5Scene& scene) {
    int n = 0;
    for (MeshNode* node : scene.frames)
        n += node->submeshes.count;
    return n;
}

TEST(GeneratedModels, EveryModuleModelLoadsWithoutAReaderMessage) {
    for (const char* module : {"/bin/uw1module", "/fullmodule"}) {
        const std::string dir = testsupport::binaryDir() + module;
        const std::vector<std::string> names = modelsIn(dir);
        ASSERT_GE(names.size(), 4u) << dir;
        for (const std::string& name : names) {
            modeltest::ModelFiles files;
            // Animations are found beside the model, as the level finds them.
            globalConfig->basePath = dir + "/";
            ModelInstance instance;
            ASSERT_TRUE(instance.load(name)) << module << " " << name;
            ASSERT_NE(instance.scene, nullptr) << name;
            EXPECT_GT(submeshesOf(*instance.scene), 0) << name;
            // The animation reports the mask it reads; nothing else is said.
            std::vector<std::string> lines = files.lines();
            std::erase(lines, "loading mask-file '" + removeExtension(name) + ".msk'");
            EXPECT_EQ(lines, std::vector<std::string>()) << module << " " << name;
            // The bench is the demo's skeleton without an animation file.
            if (instance.scene->boneList && name != "bench.m5") {
                EXPECT_NE(instance.animation, nullptr) << name << ": its .anm loads";
            }
        }
    }
}

TEST(GeneratedModels, FullSizeStatueIsLargeSkinnedAndAnimated) {
    const std::string dir = testsupport::binaryDir() + "/fullmodule";
    const std::string file = testsupport::readFile(dir + "/statue.m5");
    EXPECT_GT(file.size(), 1000000u);
    modeltest::ModelFiles files;
    globalConfig->basePath = dir + "/";
    ModelInstance instance;
    ASSERT_TRUE(instance.load("statue.m5"));
    ASSERT_NE(instance.scene, nullptr);
    const M5Scene& scene = *instance.scene;
    ASSERT_NE(scene.boneList, nullptr);
    EXPECT_GE(scene.boneList->boneCount, 250);
    EXPECT_NE(instance.animation, nullptr);
    EXPECT_GE(scene.helperPoints.count, 1);
    ASSERT_EQ(scene.materialCount, 1);
    EXPECT_EQ(scene.materials[0].kind, MATERIAL_KIND_MULTI);
    ASSERT_EQ(scene.frames.count, 1);
    const MeshNode& node = *scene.frames[0];
    ASSERT_EQ(node.submeshes.count, 3);
    int skinned = 0, coloured = 0, twoSided = 0;
    for (Submesh* s : node.submeshes) {
        skinned += s->skin != nullptr;
        coloured += s->colors != nullptr;
        twoSided += s->twoSided;
        EXPECT_GT(s->vertexCount, 10000);
        EXPECT_FALSE(s->textureName.empty());
    }
    EXPECT_EQ(skinned, 2);
    EXPECT_EQ(coloured, 1);
    EXPECT_EQ(twoSided, 1);
    EXPECT_EQ(files.lines(), std::vector<std::string>());
}

} // namespace
