// The M5 model reader on arbitrary bytes, without a graphics device (the
// submeshes keep their memory copies). Whatever it reads must hold
// together: every kept face index lies below its submesh's vertex count, and
// a skeleton's bind pose and animation start can be computed. The heap the
// load takes is counted through operator new: past the budget the input's
// size gives the reader (and the strings it reads, never longer than the
// input) the target stops.
#include <zolt_platform/win_testing.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/Stream.h"
#include "models/Animation.h"
#include "models/M5FileLoader.h"
#include "models/M5Scene.h"
#include "models/MeshNode.h"
#include "models/OcTree.h"
#include "models/Submesh.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/HeapCount.h"

namespace {

using heapcount::heap;

void check(bool ok) {
    if (!ok)
        std::abort();
}

ZOLT_FUZZ_UNTRACED void checkTree(const OcTree* node, int vertexCount) {
    for (int i = 0; node->triangles && i < node->triangleCount * 3; ++i)
        check(node->triangles[i] < vertexCount);
    for (const OcTree* child : node->children)
        if (child)
            checkTree(child, vertexCount);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::keepFreedMemory();
    setenv("ZOLT_HEADLESS", "1", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InStream in(data, static_cast<u32>(size));
    M5FileLoader loader;
    heap.live = heap.peak = 0;
    heap.on = true;
    M5Scene* scene = loader.loadFromStream(in, "fuzz.m5");
    heap.on = false;
    // The reader's promise, written out here so that loosening it shows:
    // 16 bytes per input byte and 64 KiB, never past 64 MiB, and the strings
    // it reads on top.
    const size_t budget = std::min<size_t>(16 * size + 64 * 1024, 64u << 20);
    const size_t allowed = budget + size + 4096;
    if (heap.peak > allowed) {
        std::fprintf(stderr, "M5 load of %zu bytes took %zu bytes of heap, more than its %zu\n", size,
                     heap.peak, allowed);
        std::abort();
    }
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
