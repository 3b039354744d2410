// Base of everything placed in a level: the object record read from the
// level file, the tree of children (contents, inventory, a door's lock,
// attached traps and triggers) and the operations the map, the front end and
// the conversation machine call. Objects live until the program ends: only
// tests and tools delete them, through their level's teardown
// (Map::deleteObjects), as the world does with the objects of a level its
// load leaves out, which never play.
#pragma once

#include <cstddef>
#include <string>

#include "core/Array.h"
#include "core/Types.h"
#include "core/Vector3.h"
#include "graphics/VertexFormats.h"

class InStream;
class Map;
class Mesh;
class Sprite;
class TextureHandle;
struct BoundingBox;
struct CollisionPacket;
struct Matrix;
struct PickQuery;

enum ObjectType {
    OBJECT_CRITTER = 2,
    OBJECT_SCENERY = 8,
    OBJECT_KEY = 10,
    OBJECT_LOCK = 11,
    OBJECT_BOOK = 14,
    OBJECT_DOOR = 15,
    OBJECT_FURNITURE = 16,
    OBJECT_PLAQUE = 17,
    OBJECT_DECORATION = 18,
    OBJECT_SWITCH = 19,
    OBJECT_TRAP = 20,
    OBJECT_TRIGGER = 21,
    OBJECT_ANIMATED = 22
};

class ZOLTObject {
  public:
    // A new object of the class of the type id, or null for an id without one.
    static ZOLTObject* createByType(u8 typeId);
    // The end of a level's objects: the count of the reader's repeated
    // lines it did not write.
    static void endLevelLoad();

    // Objects live until the program ends, in the object regions
    // (objects/ObjectRegions.h); deleting one, as tests and tools do, keeps
    // its room for the next object of its size.
    static void* operator new(size_t bytes);
    static void operator delete(void* p, size_t bytes);

    // Objects made and not yet deleted, and the registry entries their
    // deletions have read in all: one a deletion, in whatever order the
    // objects go.
    static size_t registeredCount();
    static u64 registryRemovalSteps();

    // An object nested this deep in a level file keeps no children: they are
    // read, each with everything under it, and dropped. Each level of nesting
    // costs only a few bytes of data but, read into objects, a stack frame.
    static constexpr int MAX_LOAD_NESTING = 32;

    // The operations in their fixed slot order.
    virtual void setPosition(i16 tileX, i16 tileY, i16 subX, i16 z, i16 subY);
    virtual std::string describe();
    virtual void look();
    virtual void use();
    // True when the object dealt with the held item.
    virtual bool useWith(ZOLTObject* item);
    // Passes a link on to every child.
    virtual void trigger(u32 linkId, bool force);
    // The whole record: the base part, the children, then the class part
    // (loadClassPart).
    virtual void loadFromStream(InStream& stream);
    // The camera-facing billboard against the query's ray.
    virtual void pick(PickQuery& query);
    // Billboards are not solid.
    virtual void collide(CollisionPacket& packet);
    virtual void update();
    virtual void render();
    virtual void hit(int damage);
    virtual void initGraphics(Map* map);
    virtual void releaseGraphics(Map* map);
    // Game objects live to the end of the program; only tests and tools
    // delete them, through this.
    virtual ~ZOLTObject();
    // The destructor frees the billboard texture and the icon, which a copy
    // would free again.
    ZOLTObject(const ZOLTObject&) = delete;
    ZOLTObject& operator=(const ZOLTObject&) = delete;

    // Centre of the object's fine cell, on its height step.
    Vector3 worldPosition() const;
    // Refused (false, nothing changed) when this is no container and not forced.
    bool addChild(ZOLTObject* child, bool force);
    // The child's parent is left as it was.
    void removeChild(ZOLTObject* child);
    // The link by which the object, a trap, is fired. Set through here once
    // the object is in a level, so that the level's link index follows.
    void setLink(u32 link);

    TextureHandle* billboardTexture = nullptr; // owned while the level is active
    Sprite* icon = nullptr;
    i32 type = 0;

    u32 itemId = 0;
    u8 reserved0 = 0;
    bool pickable = false;
    bool container = false;
    bool owned = false;
    u16 reserved1 = 0;
    u8 qualityClass = 0;
    bool describable = false;
    u32 linkId = 0;
    std::string textureName;
    i16 tileX = 0, tileY = 0;
    i16 subX = 0, subY = 0;
    i16 z = 0;
    i16 heading = 0;
    i16 quantity = 0;
    i16 quality = 0;
    std::string article;
    std::string name;
    std::string pluralName;
    std::string ownerName;

    Array<ZOLTObject*> allChildren;   // every child, in the order added
    Array<ZOLTObject*> otherChildren; // neither trap nor trigger
    Array<ZOLTObject*> traps;
    Array<ZOLTObject*> triggers;
    ZOLTObject* parent = nullptr;
    NormalVertex quad[4] = {}; // billboard square in object space, strip order

  protected:
    // Every object made is kept reachable until it is deleted, also once no
    // list holds it (a trap that took itself out of the level).
    ZOLTObject();

    // The class's own part of the record, which follows the children; the
    // base has none.
    virtual void loadClassPart(InStream& stream);

    // Pictures that face the camera (billboards, sprites): the two strip
    // triangles of corners, moved by m, against the ray, one-sided; a hit
    // makes this the query's object.
    bool pickFacingQuad(PickQuery& query, const Matrix& m, const NormalVertex* corners);
    // Alpha-tested, blended, clamped in u and v.
    static void drawFacingQuad(const Matrix& m, TextureHandle* texture, const NormalVertex* corners);
    // Solid objects with a mesh of NormalVertex placed by world: the ray is
    // tested one-sided in the mesh's own space and restored; a hit, its
    // point back in world space, makes this the query's object.
    bool pickMesh(PickQuery& query, const Matrix& world, const Mesh* mesh);
    // Sweeps the packet against the mesh's triangles placed by world and
    // leaves the packet as every caller expects it: identity, world space.
    static void collideMesh(CollisionPacket& packet, const Matrix& world, const Mesh* mesh);
    // False only when the sweep cannot touch the mesh placed by world, so
    // that its triangles need no test.
    static bool sweepMayReach(const CollisionPacket& packet, const Matrix& world, const Mesh* mesh);
    // The same for a box in the mesh's own space that holds every triangle
    // corner the sweep would read.
    static bool sweepMayReach(const CollisionPacket& packet, const Matrix& world, const BoundingBox& box);
    // Boxes the sweeps have tested so far.
    static u64 reachTests;

  private:
    // Where the registry of every object made keeps this one.
    size_t registrySlot = 0;

    // The base part of the record; gives the child count that ends it.
    int readBasePart(InStream& stream);
    // Reads count children with everything under them, as loadFromStream
    // would, and keeps none, without recursing.
    static void dropChildren(InStream& stream, int count);
    void addToTypedList(ZOLTObject* child);
    bool billboardMatrix(Matrix* out) const;
};
