// Object records for the object tests, written byte by byte in the level
// file's format: the base part, the children and a class part.
#pragma once

#include <string>
#include <vector>

#include "core/Stream.h"
#include "objects/ZOLTObject.h"
#include "tests/world/WorldTestSupport.h"

namespace objecttest {

using worldtest::Bytes;

struct Base {
    u32 itemId = 0;
    u32 linkId = 0;
    std::string texture;
    int tileX = 0, tileY = 0, subX = 0, z = 0, subY = 0, heading = 0, quantity = 1, quality = 0;
    std::string article = "a", name = "thing", plural = "things", owner;
};

// Type byte, base part, children (each already with its type byte) and the
// class part.
inline std::string object(int typeId, const Base& b, const std::vector<std::string>& children,
                          const std::string& classPart) {
    Bytes out;
    out.u8v(typeId);
    out.i32v(b.itemId).u8v(0).u8v(0).u8v(0).u8v(0).i16v(0).u8v(0).u8v(0).i32v(b.linkId).str(b.texture);
    out.i16v(b.tileX).i16v(b.tileY).i16v(b.subX).i16v(b.z).i16v(b.subY).i16v(b.heading).i16v(b.quantity);
    out.i16v(b.quality);
    out.str(b.article).str(b.name).str(b.plural).str(b.owner);
    out.i16v(static_cast<int>(children.size()));
    for (const std::string& c : children)
        out.data += c;
    out.data += classPart;
    return out.data;
}

inline std::string trapPart(int trapType, std::vector<int> args, const std::string& s0 = "") {
    Bytes b;
    b.u8v(trapType);
    args.resize(10, 0);
    for (int a : args)
        b.i16v(a);
    b.str(s0);
    for (int i = 1; i < 10; ++i)
        b.str("");
    return b.data;
}

inline std::string triggerPart(int kind, int x, int y, u32 target) {
    Bytes b;
    b.u8v(kind).i16v(x).i16v(y).i32v(static_cast<long>(target));
    return b.data;
}

inline std::string trap(u32 link, int trapType, std::vector<int> args,
                        const std::vector<std::string>& children = {}, Base b = Base()) {
    b.linkId = link;
    return object(20, b, children, trapPart(trapType, std::move(args)));
}

inline std::string trigger(int kind, u32 target, int x = 0, int y = 0, Base b = Base()) {
    return object(21, b, {}, triggerPart(kind, x, y, target));
}

// The object made from bytes that start with its type byte.
inline ZOLTObject* make(const std::string& bytes) {
    InStream s(bytes.data(), static_cast<u32>(bytes.size()));
    ZOLTObject* o = ZOLTObject::createByType(s.readByte());
    if (o)
        o->loadFromStream(s);
    return o;
}

} // namespace objecttest
