// Helpers of the world tests: level files, material lists and level lists
// written byte by byte in the file formats, and maps built from them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Stream.h"
#include "core/Types.h"
#include "world/Map.h"

namespace worldtest {

class Bytes {
  public:
    Bytes& u8v(int v) {
        data.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    Bytes& i16v(int v) {
        u8v(v);
        return u8v(v >> 8);
    }
    Bytes& i32v(long v) {
        i16v(static_cast<int>(v & 0xFFFF));
        return i16v(static_cast<int>((v >> 16) & 0xFFFF));
    }
    Bytes& str(const std::string& s) {
        data += s;
        return u8v(0);
    }
    std::string data;
};

struct DecorationRecord {
    int type = 0;
    int p0 = 0, p1 = 0, p2 = 0, p3 = 0, p4 = 0;
};

struct TileLayout {
    int type = 1;
    int height = 0;
    int floorMaterial = 0;
    int wallMaterial = 1;
    int ceilingMaterial = 2;
    bool seen = false;
    std::vector<DecorationRecord> decorations;
    int storedX = -1; // -1: the grid position
    int storedY = -1;
};

// A tile of that type and height with the given materials, no decorations.
inline TileLayout tileShape(int type, int height, int floor = 0, int wall = 1, int ceiling = 2) {
    TileLayout t;
    t.type = type;
    t.height = height;
    t.floorMaterial = floor;
    t.wallMaterial = wall;
    t.ceilingMaterial = ceiling;
    return t;
}

// A level of w x h tiles; tile(x, y) is edited before bytes() is called.
class LevelBuilder {
  public:
    LevelBuilder(int w, int h) : w_(w), h_(h), tiles_(static_cast<size_t>(w * h)) {}
    TileLayout& tile(int x, int y) { return tiles_[static_cast<size_t>(w_ * y + x)]; }
    // Every tile solid (type 0) first, for carving rooms.
    LevelBuilder& allSolid() {
        for (TileLayout& t : tiles_)
            t.type = 0;
        return *this;
    }
    std::string bytes(int objectCount = 0, const std::string& objects = "") const {
        Bytes b;
        b.u8v(w_).u8v(h_);
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                const TileLayout& t = tiles_[static_cast<size_t>(w_ * y + x)];
                b.u8v(t.storedX < 0 ? x : t.storedX).u8v(t.storedY < 0 ? y : t.storedY);
                b.u8v(t.type).u8v(t.height);
                b.i16v(t.floorMaterial).i16v(t.wallMaterial).i16v(t.ceilingMaterial);
                b.u8v(t.seen ? 1 : 0).u8v(static_cast<int>(t.decorations.size()));
                for (const DecorationRecord& d : t.decorations)
                    b.u8v(d.type).i16v(d.p0).i16v(d.p1).i16v(d.p2).i16v(d.p3).i16v(d.p4);
            }
        }
        b.i16v(objectCount);
        b.data += objects;
        return b.data;
    }

  private:
    int w_, h_;
    std::vector<TileLayout> tiles_;
};

// A map loaded from the bytes; owned by the caller.
inline Map* loadMap(const std::string& bytes, bool* result = nullptr) {
    Map* map = new Map();
    InStream stream(bytes.data(), static_cast<u32>(bytes.size()));
    bool ok = map->load(stream);
    if (result)
        *result = ok;
    return map;
}

inline MeshPiece* pieceOfKind(Tile* tile, int kind, int nth = 0) {
    for (int i = 0; i < tile->pieces.count; ++i)
        if (tile->pieces[i]->kind == kind && nth-- == 0)
            return tile->pieces[i];
    return nullptr;
}

} // namespace worldtest
