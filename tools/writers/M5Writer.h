// Binary M5 model files: a header of three bytes, then one-byte tokens with
// their payloads, blocks framed by an open and a close token and arrays by
// two framing bytes. Written from the format's token table alone.
#pragma once

#include "writers/ByteWriter.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace datagen {

using Vec3 = std::array<float, 3>;

struct M5Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

struct M5Map {
    // File name of the bitmap, written as the exporter does with a drive
    // prefix that the engine drops ("C:\" + bitmap).
    std::string bitmap;
    bool tileU = true, tileV = true;
};

struct M5Material {
    std::string name;
    std::string className = "Standard"; // or "Multi/Sub-Object"
    Vec3 ambient{0.2f, 0.2f, 0.2f}, diffuse{0.8f, 0.8f, 0.8f}, specular{0.1f, 0.1f, 0.1f};
    float shine = 0.25f, transparency = 0.0f;
    bool twoSided = false;
    bool hasMap = false;
    M5Map map;
    std::vector<M5Material> subMaterials;
};

// One bone per vertex (rigid) or up to a few weighted ones (blended).
struct M5Influence {
    i16 bone;
    float weight;
};

struct M5Submesh {
    i16 subMaterial = 0;
    std::vector<M5Vertex> vertices;
    std::vector<std::array<u16, 3>> faces;
    std::vector<i16> rigidBones;                        // empty or one per vertex
    std::vector<std::vector<M5Influence>> blendedBones; // empty or one list per vertex
    std::vector<Vec3> colors;                           // empty or one per vertex
    // Key tracks of (time, value) keys; nothing in the engine plays them.
    std::vector<std::vector<std::pair<i16, Vec3>>> keyTracks;
};

struct M5Object {
    std::string name;
    i16 material = 0;
    std::array<Vec3, 4> transform{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, Vec3{0, 0, 0}};
    std::vector<M5Submesh> submeshes;
};

struct M5Bone {
    std::string name;
    i16 parent; // -1 for a root; otherwise an earlier bone
    Vec3 position, rotation;
};

struct M5Helper {
    std::string name;
    Vec3 position;
};

struct M5Model {
    // Also the members an exporter writes that the engine reads and drops:
    // the scene's two flags, each object's comment string and extra vectors,
    // and the node transform's vectors and scalar.
    bool everyMember = false;
    std::string sceneName;
    std::vector<M5Material> materials;
    std::vector<M5Object> objects;
    std::vector<M5Bone> bones; // no bone list when empty
    std::vector<M5Helper> helpers;
};

Bytes encodeM5(const M5Model& model);

// An ".anm" file: frame count, bone count, then per frame and bone the
// position and the Euler rotation. keys holds frames x bones entries.
struct AnmKey {
    Vec3 position, rotation;
};
Bytes encodeAnm(int frames, int bones, const std::vector<AnmKey>& keys);

// An ".msk" file: the masked bones' names in double quotes. No whitespace
// after the last name, so a reader meets no empty name at the end.
std::string encodeMsk(const std::vector<std::string>& boneNames);

} // namespace datagen
