// A model placed in the world: the scene read from its M5 file and, when it
// has a skeleton, the animation named after it. The caller sets the world
// matrix before drawing; collision and picking read the meshes of the frames.
#pragma once

#include <string>

#include "core/Array.h"
#include "core/BoundingBox.h"
#include "core/Matrix.h"
#include "core/Types.h"
#include "models/UseMeter.h"

class Animation;
class M5Scene;
struct SharedModel;
class MeshNode;

class ModelInstance {
  public:
    ModelInstance() = default;
    ModelInstance(const ModelInstance&) = delete;
    ModelInstance& operator=(const ModelInstance&) = delete;
    ~ModelInstance();

    // True also for an empty name (nothing loaded) and for a model without
    // frames or without a usable animation.
    bool load(const std::string& fileName);
    // False when nothing is loaded, or the frame's model draws are spent;
    // shadow frames are never drawn.
    bool draw();
    // Null when no scene is loaded.
    Array<MeshNode*>* getMeshNodes();

    // Shared with every instance of the same file (counted; the last one
    // frees it): only the animation and the bone matrices below are this
    // instance's own, charged to the meter of the level being made current
    // before they are made. An instance they do not fit is left out: it
    // holds nothing and draws nothing, as one whose model did not load.
    M5Scene* scene = nullptr;
    u8 loaded = 0;
    u32 reserved = 0;
    std::string fileName;
    Animation* animation = nullptr;
    u32 boneMatrixCount = 0;
    Matrix* boneMatrices = nullptr;

    // What the models a level draws in one frame may cost, in draw calls
    // (one a submesh) and triangles: a small file of thousands of meshes
    // named by hundreds of objects would ask millions of draws a frame. Past
    // it the instances after are not drawn that frame (they still collide
    // and are picked). It holds only between startFrame and endFrame (a
    // level's drawing); other draws are not counted. The busiest frame of
    // the full module asks a few hundred draws.
    struct FrameDraws {
        static constexpr u32 MOST_DRAWS = 1u << 16;
        static constexpr u64 MOST_TRIANGLES = 8ull << 20;
        bool counting = false;
        u32 draws = 0;
        u64 triangles = 0;
        u32 refused = 0; // instances not drawn this frame
    };
    static FrameDraws frameDraws;
    static void startFrame();
    // The instances not drawn in the frame that ends.
    static u32 endFrame();
    // What one draw of this instance asks.
    u32 drawCalls = 0;
    u64 drawTriangles = 0;
    // A box in the model's own space holding every triangle corner of its
    // meshes, for a model without bones whose every mesh has one: a sweep
    // that cannot reach it needs no look at any mesh. Null otherwise.
    const BoundingBox* cornerBox() const { return cornerBoxKnown ? &box : nullptr; }

    // Model files read and decoded so far (every other load shared one, or
    // found the file's earlier failure).
    static u32 scenesRead;
    // Times a model's name was looked for on disk (once a name an activation).
    static u64 modelLookups();

  private:
    // The shared model this instance holds: the path its name resolves to.
    std::string sharedKey;
    // What this instance's own state holds.
    HeldBytes own;
    BoundingBox box;
    bool cornerBoxKnown = false;
    void release();
    // Takes this instance's share of the model: false, nothing held, when
    // its own state does not fit.
    bool hold(SharedModel& shared);
    // Reads and decodes the file; null (its lines written) when it fails or
    // does not fit.
    SharedModel* readShared(const std::string& name);
};
