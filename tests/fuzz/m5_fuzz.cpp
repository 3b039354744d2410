// The M5 model reader on arbitrary bytes, without a graphics device (the
// submeshes keep their memory copies). Whatever it reads must hold
// together: every kept face index lies below its submesh's vertex count, and
// a skeleton's bind pose and animation start can be computed.
#include <zolt_platform/win_testing.h>

#include <cstdint>
#include <cstdlib>

#include "core/Stream.h"
#include "models/Animation.h"
#include "models/M5FileLoader.h"
#include "models/M5Scene.h"
#include "models/MeshNode.h"
#include "models/OcTree.h"
#include "models/Submesh.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

void checkTree(const OcTree* node, int vertexCount) {
    for (int i = 0; node->triangles && i < node->triangleCount * 3; ++i)
        check(node->triangles[i] < vertexCount);
    for (const OcTree* child : node->children)
        if (child)
            checkTree(child, vertexCount);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("ZOLT_HEADLESS", "1", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InStream in(data, static_cast<u32>(size));
    M5FileLoader loader;
    M5Scene* scene = loader.loadFromStream(in, "fuzz.m5");
    zoltClearRecordedMessageBoxes();
    if (!scene)
        return 0;
    for (MeshNode* node : scene->frames)
        for (Submesh* submesh : node->submeshes) {
            check(submesh->vertexCount > 0 && submesh->indexCount > 0);
            checkTree(submesh->octree, submesh->vertexCount);
        }
    if (scene->boneList) {
        scene->boneList->computeBindPose();
        Animation animation(scene->boneList);
        animation.start(0.5f, true);
    }
    delete scene;
    return 0;
}
