// Helpers of the model tests: M5, ".anm" and ".msk" files written byte by
// byte from the format, and a scratch folder with the log captured and the
// settings pointed at it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LogFilter.h"
#include "TestSupport.h"
#include "core/Config.h"
#include "models/M5Scene.h"
#include "tests/core/CoreTestSupport.h"

namespace modeltest {

// Little-endian bytes of a file under construction.
class Bytes {
  public:
    Bytes& u8v(int v) {
        data.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    Bytes& tok(M5Token t) { return u8v(static_cast<int>(t)); }
    Bytes& i16v(int v) { return u8v(v).u8v(v >> 8); }
    Bytes& i32v(i32 v) { return u8v(v).u8v(v >> 8).u8v(v >> 16).u8v(v >> 24); }
    Bytes& f32(float f) {
        u32 bits;
        std::memcpy(&bits, &f, 4);
        return i32v(static_cast<i32>(bits));
    }
    Bytes& vec(float x, float y, float z) { return f32(x).f32(y).f32(z); }
    Bytes& str(const std::string& s) {
        data += s;
        return u8v(0);
    }
    Bytes& open(M5Token t) { return tok(t).u8v(1); }
    Bytes& close() { return u8v(2); }
    Bytes& raw(const std::string& s) {
        data += s;
        return *this;
    }
    Bytes& add(const Bytes& b) { return raw(b.data); }
    std::string data;
};

struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

// A SUBMESH block with vertices and faces.
inline Bytes submesh(const std::vector<Vertex>& vertices, const std::vector<int>& faces,
                     int subMaterial = 0) {
    Bytes b;
    b.open(M5Token::SUBMESH);
    b.tok(M5Token::VERTEX_COUNT).i32v(static_cast<i32>(vertices.size()));
    b.tok(M5Token::FACE_COUNT).i32v(static_cast<i32>(faces.size() / 3));
    b.tok(M5Token::SUBMESH_MATERIAL_INDEX).i16v(subMaterial);
    b.tok(M5Token::VERTICES).u8v(0);
    for (const Vertex& v : vertices)
        b.f32(v.x).f32(v.y).f32(v.z).f32(v.nx).f32(v.ny).f32(v.nz).f32(v.u).f32(v.v);
    b.u8v(0);
    b.tok(M5Token::FACES).u8v(0);
    for (int f : faces)
        b.i16v(f);
    b.u8v(0);
    b.close();
    return b;
}

// A geometric object with one mesh of the given submesh blocks.
inline Bytes object(const std::string& name, int materialIndex, const std::vector<Bytes>& submeshes) {
    Bytes b;
    b.open(M5Token::GEOM_OBJECT);
    b.tok(M5Token::OBJECT_NAME).str(name);
    b.tok(M5Token::MATERIAL_REF).i16v(materialIndex);
    b.open(M5Token::MESH);
    b.tok(M5Token::SUBMESH_COUNT).i16v(static_cast<int>(submeshes.size()));
    for (const Bytes& s : submeshes)
        b.add(s);
    b.close();
    b.close();
    return b;
}

// A BONE_LIST of bones bones named "bone0", "bone1"..., each the child of
// the one before.
inline Bytes skeleton(int bones) {
    Bytes b;
    b.open(M5Token::BONE_LIST).tok(M5Token::BONE_COUNT).i16v(bones).open(M5Token::BONES);
    for (int i = 0; i < bones; ++i)
        b.tok(M5Token::BONE).str("bone" + std::to_string(i)).i16v(i - 1).vec(0, 1, 0).vec(0, 0, 0);
    return b.close().close();
}

inline Bytes header() {
    Bytes b;
    b.u8v(1).u8v(M5_BINARY_MARKER).u8v(0);
    return b;
}

// One triangle facing -z (clockwise seen from -z) spanning size units.
inline std::vector<Vertex> triangleVertices(float size = 1.0f, float z = 0.0f) {
    return {{0, 0, z, 0, 0, -1, 0, 0}, {0, size, z, 0, 0, -1, 0, 1}, {size, 0, z, 0, 0, -1, 1, 0}};
}

// A scratch folder as the program's folder, the log captured.
class ModelFiles {
  public:
    ModelFiles() : base(root.path() + "/") { coretest::makeConfig(base); }
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = base + name;
        EXPECT_TRUE(testsupport::writeFile(path, bytes)) << path;
        return path;
    }
    // The log after the file database's lines about building itself.
    std::vector<std::string> lines() const { return testsupport::withoutFileDatabaseLines(log.lines()); }
    size_t count(const std::string& line) const { return log.count(line); }

    coretest::CapturedLog log;
    testsupport::TempDir root;
    std::string base;
};

} // namespace modeltest
