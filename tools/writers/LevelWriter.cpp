/*
 * Builds levels in memory and writes them as bytes once they have passed every check. A Level
 * starts as a grid of solid tiles that know their own position; callers then change tiles and add
 * objects. encodeLevel checks the tiles first, then the objects, which rely on valid tiles and
 * door frames beneath them, then the vertex budget, and only after that writes anything. A broken
 * rule raises an exception whose text, where it can, names the tile, object or material.
 */
#include "writers/LevelWriter.h"

#include <map>
#include <stdexcept>
#include <string>

namespace datagen {

// Headings 2 and 6 put the fine position in p[2], the others in p[4]; the unused one stays 0. The
// heading is not checked here but in encodeLevel.
DecorationRecord doorFrame(i16 heading, i16 fine) {
    DecorationRecord d;
    d.type = 0;
    d.p[1] = heading;
    if (heading == 2 || heading == 6)
        d.p[2] = fine;
    else
        d.p[4] = fine;
    return d;
}

// The tile store is sized before at() is called. Tiles keep the record's defaults, so a new level
// is solid throughout.
Level::Level(u8 w, u8 h) : width(w), height(h), tiles(static_cast<size_t>(w) * h) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            TileRecord& t = at(x, y);
            t.x = static_cast<u8>(x);
            t.y = static_cast<u8>(y);
        }
    }
}

// Throws where Image::at would return a default, so a wrong coordinate cannot land on the
// neighbouring row.
TileRecord& Level::at(int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height)
        throw std::out_of_range("tile outside the level");
    return tiles[static_cast<size_t>(width) * y + x];
}

const TileRecord& Level::at(int x, int y) const {
    // Shares the lookup and its range check; the cast is sound because the lookup itself changes
    // nothing.
    return const_cast<Level*>(this)->at(x, y);
}

void writeTile(ByteWriter& w, const TileRecord& t) {
    // The count is stored in a single byte, so a 256th decoration would wrap it to 0 and the
    // reader would lose its place.
    if (t.decorations.size() > 255)
        throw std::invalid_argument("more than 255 decorations on a tile");
    // The order of these writes is the file format; the fields carry no tags, so moving one shifts
    // all that follow.
    w.u8v(t.x);
    w.u8v(t.y);
    w.u8v(t.type);
    w.u8v(t.floorHeight);
    w.i16v(t.floorMaterial);
    w.i16v(t.wallMaterial);
    w.i16v(t.ceilingMaterial);
    w.boolean(t.seen);
    w.u8v(static_cast<u8>(t.decorations.size()));
    for (const auto& d : t.decorations) {
        w.u8v(d.type);
        for (i16 p : d.p)
            w.i16v(p);
    }
}

static std::string where(const TileRecord& t) {
    return " at tile (" + std::to_string(t.x) + "," + std::to_string(t.y) + ")";
}

static void checkObject(const Level& level, const ObjectRecord& o, bool topLevel) {
    // Comes first, as the later lookups with at() need a position on the map. Children skip the
    // map, rock and door checks.
    if (topLevel && (o.tileX < 0 || o.tileY < 0 || o.tileX >= level.width || o.tileY >= level.height))
        throw std::invalid_argument("object '" + o.name + "' off the map");
    if (o.subX < 0 || o.subX > 7 || o.subY < 0 || o.subY > 7 || o.heading < 0 || o.heading > 7)
        throw std::invalid_argument("object '" + o.name + "' with a fine position or heading out of range");
    if (topLevel && level.at(o.tileX, o.tileY).type == TILE_SOLID)
        throw std::invalid_argument("object '" + o.name + "' inside solid rock" +
                                    where(level.at(o.tileX, o.tileY)));
    if (topLevel && o.typeId() == 15) {
        const TileRecord& t = level.at(o.tileX, o.tileY);
        const DecorationRecord* frame = nullptr;
        // The first frame on the tile counts; later ones are ignored for the match.
        for (const auto& d : t.decorations)
            if (!frame && d.type == 0)
                frame = &d;
        if (!frame)
            throw std::invalid_argument("door '" + o.name + "' without a door frame" + where(t));
        // the leaf turns a quarter for headings 2 and 6 only; it must lie along its frame
        bool leafAlongZ = o.heading == 2 || o.heading == 6,
             frameAlongZ = frame->p[1] == 2 || frame->p[1] == 6;
        if (leafAlongZ != frameAlongZ)
            throw std::invalid_argument("door '" + o.name + "' across its frame" + where(t));
    }
    // Nested contents are checked to any depth, but only for fine position and heading.
    for (const auto& c : o.children)
        checkObject(level, c, false);
}

// Upper bound of the vertices each material collects in the level's batch:
// floor 4 and ceiling 4 per tile, at most 5 wall quads and 16 per door frame.
static void checkBatchBudget(const Level& level) {
    std::map<int, long> vertices;
    for (const auto& t : level.tiles) {
        vertices[t.ceilingMaterial] += 4;
        // Solid tiles count only their ceiling, and 16 for each decoration. Materials used for
        // several surfaces add up, since they share one batch.
        if (t.type != TILE_SOLID) {
            vertices[t.floorMaterial] += 4;
            vertices[t.wallMaterial] += 20;
        }
        vertices[t.wallMaterial] += 16 * static_cast<long>(t.decorations.size());
    }
    for (const auto& [material, count] : vertices) {
        // With one wall material, 3276 open tiles without decorations need 65520 vertices and
        // pass; 3277 need 65540 and are refused.
        if (count > 65535)
            throw std::invalid_argument("material " + std::to_string(material) + " may need " +
                                        std::to_string(count) + " vertices in one level");
    }
}

Bytes encodeLevel(const Level& level, int materialCount) {
    if (level.tiles.size() != static_cast<size_t>(level.width) * level.height)
        throw std::invalid_argument("tile count does not match the level size");
    // The count is written as a signed 16-bit number. Only top-level objects count towards it.
    if (level.objects.size() > 32767)
        throw std::invalid_argument("too many objects in a level");
    for (const auto& t : level.tiles) {
        if (t.type > 9)
            throw std::invalid_argument("tile type out of range" + where(t));
        for (i16 m : {t.floorMaterial, t.wallMaterial, t.ceilingMaterial}) {
            // A negative index is refused even when materialCount is 0 and the upper bound is
            // skipped.
            if (m < 0 || (materialCount > 0 && m >= materialCount))
                throw std::invalid_argument("material index out of range" + where(t));
        }
        for (const auto& d : t.decorations) {
            if (d.type != 0)
                throw std::invalid_argument("decoration without geometry" + where(t));
            // Leaves 0, 2, 4 and 6, the four headings a frame can have.
            if (d.p[1] < 0 || d.p[1] > 6 || d.p[1] % 2 != 0)
                throw std::invalid_argument("door heading" + where(t));
            if (d.p[2] < 0 || d.p[2] > 7 || d.p[4] < 0 || d.p[4] > 7)
                throw std::invalid_argument("door frame position" + where(t));
        }
    }
    // Must follow the tile loop: the door check compares headings that are known to be valid by
    // then.
    for (const auto& o : level.objects)
        checkObject(level, o, true);
    checkBatchBudget(level);

    ByteWriter w;
    w.u8v(level.width);
    w.u8v(level.height);
    for (const auto& t : level.tiles)
        writeTile(w, t);
    w.i16v(static_cast<i16>(level.objects.size()));
    for (const auto& o : level.objects)
        writeObject(w, o);
    return w.take();
}

} // namespace datagen
