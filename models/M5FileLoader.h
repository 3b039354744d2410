// The reader of binary M5 model files. One loader reads one file into a new
// M5Scene and is destroyed; callers use loadModelFile only.
#pragma once

#include <string>
#include <vector>

#include "core/Array.h"
#include "core/Types.h"
#include "models/M5Scene.h"

class InStream;
class LogTranscript;
namespace m5 {
enum class PayloadKind : u8;
}

// Undefined top-level tokens logged one by one in a load; the rest are
// counted in one line.
constexpr int M5_LOGGED_UNKNOWN_TOKENS = 8;

// Sub-materials nest by recursion; deeper ones are read through and dropped.
constexpr int M5_MAX_MATERIAL_DEPTH = 16;

// What one file may make the reader allocate, in bytes, for everything it
// builds from the file (records, submeshes with their copies and octrees,
// the skeleton and what a model instance makes for it): a multiple of the
// file's size plus a little for the smallest files. It grows with the file
// and has no fixed ceiling, since the file itself is already in memory: a
// large model of real geometry needs a few bytes per byte of its own, while
// a crafted file that asks for far more than its size can describe is
// refused.
constexpr u64 M5_LOAD_BYTES_PER_FILE_BYTE = 16;
constexpr u64 M5_LOAD_BASE_BYTES = 64 * 1024;
u64 m5LoadBudget(u64 fileSize);

// The fixed-size or string payload of a member token; only the field of the
// token's kind is set.
struct M5Payload {
    u8 byte = 0;
    i16 shortValue = 0;
    float number = 0.0f;
    Vector3 vector;
    std::string text;
};

// The lines a read of a model file wrote, kept so that a later load that
// shares the read writes them as its own read would have: the lines that
// name the file are kept as the text before and after the name, and written
// again with the name that load gives; the rest are written as they were.
class ReaderLines {
  public:
    // The read's lines are the ones transcript captures while it reads.
    explicit ReaderLines(const LogTranscript* transcript) : transcript(transcript) {}
    // A line of the read: before, the file's name as the read was given it,
    // after.
    void write(const std::string& before, const std::string& name, const std::string& after);
    // Once the read is over: what it wrote, for replay (the transcript is
    // not read again).
    void keep();
    void replay(const std::string& name) const;

  private:
    struct Named {
        size_t start = 0, end = 0; // the line's bytes in the transcript
        std::string before, after;
    };
    const LogTranscript* transcript;
    std::string text;
    std::vector<Named> named;
};

class M5FileLoader {
  public:
    M5FileLoader() = default;
    M5FileLoader(const M5FileLoader&) = delete;
    M5FileLoader& operator=(const M5FileLoader&) = delete;
    ~M5FileLoader();

    // The scene read from the file, owned by the caller; null on failure.
    static M5Scene* loadModelFile(const std::string& fileName);

    M5Scene* LoadM5File(const std::string& fileName);
    // The same read from a stream already in memory; fileName only names it
    // in messages.
    M5Scene* loadFromStream(InStream& stream, const std::string& fileName);

    void skipSceneInfo();
    void ParseGeometricObject(GeomObject& object);
    void parseNodeTransform(NodeTransform& transform);
    void parseMeshBlock(MeshBlock& block);
    void parseSubmesh(SubmeshData& data);
    void parseKeyTrack(KeyTrack& track);
    void parseMaterialList();
    void parseMaterial(ModelMaterial& material, int level = 0);
    void parseMapBlock(ModelMaterial& material, int slot);
    void parseBoneList();
    void parseBones();
    void buildFrameMeshes(GeomObject& object, MeshNode* node);
    // What the last load left of its file's budget (m5LoadBudget): the
    // budget less what it allocated.
    u64 unspentBudget() const { return budget; }

    Array<GeomObject*> objects; // owned
    InStream* stream = nullptr; // not owned
    M5Scene* scene = nullptr;   // handed to the caller
    // Where the lines that name the file are noted as such; none: they are
    // only written.
    ReaderLines* lines = nullptr;

  private:
    // Writes a line that names the file: before, the name, after.
    void sayNamed(const std::string& before, const std::string& after);
    // The next token that is not PAD.
    u8 nextToken();
    // Tracks a block's depth; false after the closing token.
    bool blockGoesOn(u8 token, int& depth);
    // The next member token of the block being read; false once the block
    // is over or the data ends inside it (reported once per load). PAD and
    // 0, which no block reads anything for, are passed over.
    bool nextMember(int& depth, u8& token);
    // An array's length read from the file, checked against what the rest of
    // the file can hold (bytesEach bytes of it per element) and against
    // what the file has already been granted: 0 with a warning when it does
    // not fit, 0 for negative values.
    int checkedCount(i32 n, u32 bytesEach, const char* what, u64 allocatedEach);
    // Takes bytes from the file's allocation budget before they are
    // allocated; false once it is spent, after which the rest of the file
    // is not read.
    bool charge(u64 bytes);
    // charge, adding what was taken to one of a record's tallies.
    bool chargeTo(u64& tally, u64 bytes);
    // Adds to an array the load builds, charging the storage the add
    // allocates and giving back what it frees; false, nothing added, once
    // the budget is spent.
    template <typename T> bool addCharged(Array<T>& array, const T& value);
    void chargeString(const std::string& s);
    // Gives back what was charged for memory released during the load.
    void credit(u64 bytes) { budget += bytes; }
    // Releases a record's arrays without building it and gives back all it
    // was charged, the submesh paid for in advance included.
    void dropRecord(SubmeshData& record);
    // Drops every record of a block and the block's list of them.
    void releaseRecords(MeshBlock& block);
    void skipArrayFrame();
    // The payload of a member token, of the kind its block's table gives it.
    M5Payload readPayload(m5::PayloadKind kind);
    // The same, read past and dropped.
    void skipPayload(m5::PayloadKind kind);
    // A submesh's per-vertex array (skin or colours) can only follow its
    // vertex count; without vertices it is logged and its frame passed over.
    bool hasVerticesFor(const SubmeshData& data, const char* warning);
    // A material block read through without keeping anything, nested
    // sub-materials included, without recursion.
    void skipMaterialBlock();

    // The stream's bytes, which stay as they are through a load, and its
    // cursor: the token scan works on them directly.
    u32* cursor = nullptr;
    const u8* fileBytes = nullptr;
    u32 fileByteCount = 0;
    u32 memberEnd = 0; // where nextMember stops: the end, or 0 once refused
    std::string fileName;
    u64 budget = 0; // bytes the rest of the load may still allocate
    bool refused = false;
    bool reportedTruncation = false;
    // A mesh of the file went without its collision index, or kept its
    // octree unsplit, and the file has said so.
    bool saidIndexRefused = false;
    bool saidUnsplit = false;
    bool paidFrameLists = false;
    int nextBone = 0;
    int unknownTokens = 0; // undefined top-level tokens of this load
};
