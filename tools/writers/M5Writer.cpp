/*
 * Builds the contents of model, animation and bone-mask files in memory and returns them, leaving
 * the storing to the caller. encodeM5 owns one M5Out, and the helpers append to its ByteWriter
 * strictly in file order: header, scene, materials, objects, helpers, bones, end token. Nothing is
 * patched afterwards, so each count goes out before the items it counts. Invalid input throws, and
 * the partly filled writer is then dropped with the stack frame. encodeAnm writes bare numbers and
 * encodeMsk plain text, both without tokens.
 */
#include "writers/M5Writer.h"

#include "writers/M5Tokens.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace datagen {

namespace {

using namespace m5;

// A free function rather than a member of M5Out, because encodeAnm writes vectors to a plain
// ByteWriter.
void writeVec(ByteWriter& w, const Vec3& v) {
    for (float f : v)
        w.f32v(f);
}

// Pairs tokens with their payloads. It does not track nesting: each open needs its close, and each
// arrayOpen its arrayClose, from the caller.
class M5Out {
  public:
    void token(Token t) { w.u8v(t); }
    void open(Token t) {
        w.u8v(t);
        w.u8v(OPEN);
    }
    void close() { w.u8v(CLOSE); }
    // Arrays are framed by one byte on each side, which readers skip.
    void arrayOpen(Token t) {
        w.u8v(t);
        w.u8v(0);
    }
    void arrayClose() { w.u8v(0); }
    void vec(const Vec3& v) { writeVec(w, v); }
    void stringValue(Token t, const std::string& s) {
        token(t);
        w.cstring(s);
    }
    void shortValue(Token t, i16 v) {
        token(t);
        w.i16v(v);
    }
    void floatValue(Token t, float v) {
        token(t);
        w.f32v(v);
    }
    void vecValue(Token t, const Vec3& v) {
        token(t);
        vec(v);
    }

    // Public because some payloads have no helper here, such as 32-bit counts, booleans and the
    // numbers inside arrays.
    ByteWriter w;
};

// 32767 is the largest i16; without the check a count of 32768 would be written as -32768. The
// text in what only serves the error message.
i16 count16(size_t n, const char* what) {
    if (n > 32767)
        throw std::length_error(std::string("too many ") + what + " for a 16-bit count");
    return static_cast<i16>(n);
}

// Declared early because writeMaterials and writeMaterial call each other, which lets
// sub-materials nest to any depth.
void writeMaterial(M5Out& o, const M5Material& m);

// A count, then each material under its index token and number.
void writeMaterials(M5Out& o, Token countToken, Token itemToken, const std::vector<M5Material>& materials,
                    const char* what) {
    // count16 also guards the cast in the loop: with at most 32767 materials the highest index is
    // 32766.
    o.shortValue(countToken, count16(materials.size(), what));
    for (size_t i = 0; i < materials.size(); ++i) {
        o.shortValue(itemToken, static_cast<i16>(i));
        o.w.u8v(OPEN);
        writeMaterial(o, materials[i]);
        o.close();
    }
}

// The block around the material is opened and closed by writeMaterials; called alone this would
// write unframed members. TWO_SIDED carries no payload, so its presence is the value.
void writeMaterial(M5Out& o, const M5Material& m) {
    o.stringValue(MATERIAL_NAME, m.name);
    o.stringValue(MATERIAL_CLASS, m.className);
    o.vecValue(MATERIAL_AMBIENT, m.ambient);
    o.vecValue(MATERIAL_DIFFUSE, m.diffuse);
    o.vecValue(MATERIAL_SPECULAR, m.specular);
    o.floatValue(MATERIAL_SHINE, m.shine);
    o.floatValue(MATERIAL_TRANSPARENCY, m.transparency);
    if (m.twoSided)
        o.token(TWO_SIDED);
    // Without sub-materials even the count is left out, whereas the top-level list writes a count
    // of 0.
    if (!m.subMaterials.empty())
        writeMaterials(o, SUBMATERIAL_COUNT, SUBMATERIAL, m.subMaterials, "sub-materials");
    if (m.hasMap) {
        o.open(MAP_DIFFUSE);
        o.stringValue(MAP_NAME, m.name + " map");
        o.stringValue(MAP_BITMAP, "C:\\" + m.map.bitmap);
        // Tiling, offset and angle are fixed at the identity mapping; only the two tile switches
        // come from the model.
        o.floatValue(MAP_U_TILING, 1.0f);
        o.floatValue(MAP_V_TILING, 1.0f);
        o.floatValue(MAP_U_OFFSET, 0.0f);
        o.floatValue(MAP_V_OFFSET, 0.0f);
        o.floatValue(MAP_ANGLE, 0.0f);
        o.token(MAP_TILE_U);
        o.w.boolean(m.map.tileU);
        o.token(MAP_TILE_V);
        o.w.boolean(m.map.tileV);
        o.close();
    }
}

// Sizes and face indices are checked before the first token goes out. An empty skin or colour list
// means the submesh has none, so it passes the size check and its array is skipped.
void writeSubmesh(M5Out& o, const M5Submesh& s) {
    const size_t n = s.vertices.size();
    if (!s.rigidBones.empty() && s.rigidBones.size() != n)
        throw std::invalid_argument("rigid skin needs one bone per vertex");
    if (!s.blendedBones.empty() && s.blendedBones.size() != n)
        throw std::invalid_argument("blended skin needs one list per vertex");
    if (!s.colors.empty() && s.colors.size() != n)
        throw std::invalid_argument("colour track needs one colour per vertex");
    // 21845 faces of three corners make 65535 indices, and 65535 vertices make 65534 the highest
    // index, so both fit in a u16.
    if (n > 65535 || s.faces.size() > 21845)
        throw std::length_error("submesh too large for 16-bit indices");
    // With no vertices n is 0 and any face at all is refused.
    for (const auto& f : s.faces)
        for (u16 i : f)
            if (i >= n)
                throw std::out_of_range("face index beyond the vertices");

    o.open(SUBMESH);
    o.token(VERTEX_COUNT);
    o.w.i32v(static_cast<i32>(n));
    o.token(FACE_COUNT);
    o.w.i32v(static_cast<i32>(s.faces.size()));
    o.shortValue(SUBMESH_MATERIAL_INDEX, s.subMaterial);
    // The array carries no length of its own; VERTEX_COUNT above gives it. Each vertex is eight
    // floats: position, normal, then texture coordinates.
    o.arrayOpen(VERTICES);
    for (const M5Vertex& v : s.vertices)
        for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v})
            o.w.f32v(f);
    o.arrayClose();
    o.arrayOpen(FACES);
    for (const auto& f : s.faces)
        for (u16 i : f)
            o.w.u16v(i);
    o.arrayClose();
    // One bone number per vertex in vertex order, so the vertex count also tells the length of
    // this array.
    if (!s.rigidBones.empty()) {
        o.arrayOpen(SKIN_RIGID);
        for (i16 b : s.rigidBones)
            o.w.i16v(b);
        o.arrayClose();
    }
    if (!s.blendedBones.empty()) {
        o.arrayOpen(SKIN_BLENDED);
        for (const auto& list : s.blendedBones) {
            if (list.size() > 255)
                throw std::length_error("too many influences on one vertex");
            // The count is a single byte, hence the limit of 255. A vertex with two influences
            // writes 2, then twice a bone, a weight and three zeros; one without any writes just a
            // 0.
            o.w.u8v(static_cast<u8>(list.size()));
            for (const M5Influence& in : list) {
                o.w.i16v(in.bone);
                o.w.f32v(in.weight);
                o.vec({0.0f, 0.0f, 0.0f}); // the offset from the bone, unused
            }
        }
        o.arrayClose();
    }
    if (!s.colors.empty()) {
        o.arrayOpen(COLOR_TRACK);
        for (const Vec3& c : s.colors)
            o.vec(c);
        o.arrayClose();
    }
    for (const auto& track : s.keyTracks) {
        // No key count is written: the keys run until the close token, and an empty track is an
        // open and a close.
        o.open(KEY_TRACK);
        for (const auto& [time, value] : track) {
            o.shortValue(TRACK_KEY, time);
            o.vec(value);
        }
        o.close();
    }
    o.close();
}

} // namespace

Bytes encodeM5(const M5Model& model) {
    M5Out o;
    o.w.u8v(1);   // binary form
    o.w.u8v(138); // marker
    o.w.u8v(0);

    o.open(SCENE_INFO);
    o.stringValue(SCENE_NAME, model.sceneName);
    o.shortValue(SCENE_FIRST_FRAME, 0);
    o.shortValue(SCENE_LAST_FRAME, 100);
    o.shortValue(SCENE_FRAME_SPEED, 25);
    o.shortValue(SCENE_TICKS_PER_FRAME, 160);
    // Both flags are bare tokens, placed on either side of the background colour.
    if (model.everyMember)
        o.token(SCENE_FLAG_1);
    o.vecValue(SCENE_BACKGROUND, {0.0f, 0.0f, 0.0f});
    if (model.everyMember)
        o.token(SCENE_FLAG_2);
    o.vecValue(SCENE_AMBIENT, {0.2f, 0.2f, 0.2f});
    o.close();

    // Written even for a model without materials, then holding only a count of 0.
    o.open(MATERIAL_LIST);
    writeMaterials(o, MATERIAL_COUNT, MATERIAL, model.materials, "materials");
    o.close();

    for (const M5Object& object : model.objects) {
        o.open(GEOM_OBJECT);
        o.stringValue(OBJECT_NAME, object.name);
        o.open(NODE_TRANSFORM);
        // The node repeats the object's name under the same token, inside its own block.
        o.stringValue(OBJECT_NAME, object.name);
        // Relies on the four row tokens having consecutive values.
        for (int r = 0; r < 4; ++r)
            o.vecValue(static_cast<Token>(TRANSFORM_ROW_0 + r), object.transform[r]);
        if (model.everyMember) {
            // The exporter's rotation axis, scale axis and rotation angle.
            o.vecValue(TRANSFORM_VECTOR_2, {0.0f, 1.0f, 0.0f});
            o.vecValue(TRANSFORM_VECTOR_1, {1.0f, 1.0f, 1.0f});
            o.floatValue(TRANSFORM_SCALAR, 0.0f);
        }
        o.close();
        if (model.everyMember) {
            o.stringValue(OBJECT_STRING, object.name + " (exported)");
            o.vecValue(OBJECT_VECTOR_1, {0.0f, 0.0f, 0.0f});
            o.vecValue(OBJECT_VECTOR_2, {1.0f, 1.0f, 1.0f});
        }
        o.shortValue(MATERIAL_REF, object.material);
        o.open(MESH);
        o.shortValue(SUBMESH_COUNT, count16(object.submeshes.size(), "submeshes"));
        // The same number as MATERIAL_REF above, so object and mesh always agree.
        o.shortValue(MESH_MATERIAL_ID, object.material);
        for (const M5Submesh& s : object.submeshes)
            writeSubmesh(o, s);
        // The first close ends MESH, the second GEOM_OBJECT.
        o.close();
        o.close();
    }

    // Helpers have no block around them: token, name and position follow one another directly.
    for (const M5Helper& h : model.helpers) {
        o.stringValue(HELPER_POINT, h.name);
        o.vec(h.position);
    }

    if (!model.bones.empty()) {
        o.open(BONE_LIST);
        o.shortValue(BONE_COUNT, count16(model.bones.size(), "bones"));
        o.open(BONES);
        for (size_t i = 0; i < model.bones.size(); ++i) {
            const M5Bone& b = model.bones[i];
            // The first bone can only have parent -1, and bone 3 accepts -1 to 2. Parents
            // therefore precede their children in the file and no cycle can form. The cast of i
            // fits because count16 has already limited the number of bones.
            if (b.parent >= static_cast<i16>(i) || b.parent < -1)
                throw std::invalid_argument("a bone's parent must come before it: " + b.name);
            o.stringValue(BONE, b.name);
            o.w.i16v(b.parent);
            o.vec(b.position);
            o.vec(b.rotation);
        }
        o.close();
        o.close();
    }
    o.token(END);
    return o.w.take();
}

// The key of bone b in frame f stands at f * bones + b: 2 frames of 3 bones need 6 keys, and the
// last bone of the last frame is at 5. Only the number of keys is checked, not their order.
// Negative counts are refused before the product is formed in size_t.
Bytes encodeAnm(int frames, int bones, const std::vector<AnmKey>& keys) {
    if (frames < 0 || bones < 0 || frames > 32767 || bones > 32767 ||
        keys.size() != static_cast<size_t>(frames) * static_cast<size_t>(bones))
        throw std::invalid_argument("an animation needs frames x bones keys");
    ByteWriter w;
    w.i16v(static_cast<i16>(frames));
    w.i16v(static_cast<i16>(bones));
    for (const AnmKey& k : keys) {
        writeVec(w, k.position);
        writeVec(w, k.rotation);
    }
    return w.take();
}

std::string encodeMsk(const std::vector<std::string>& boneNames) {
    std::string out;
    for (size_t i = 0; i < boneNames.size(); ++i) {
        // The quote is the delimiter and has no escape here, so a name containing one could not be
        // told from two names.
        if (boneNames[i].find('"') != std::string::npos || boneNames[i].empty())
            throw std::invalid_argument("a masked bone needs a name without quotes");
        // The separator goes before every name but the first, with a line break after each group
        // of four: the fifth name (i = 4) starts a new line. An empty list gives an empty string.
        if (i > 0)
            out += i % 4 == 0 ? "\r\n" : " ";
        out += '"' + boneNames[i] + '"';
    }
    return out;
}

} // namespace datagen
