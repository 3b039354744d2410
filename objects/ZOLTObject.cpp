#include "objects/ZOLTObject.h"

#include "core/BoundingBox.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/Log.h"
#include "core/Matrix.h"
#include "core/Stream.h"
#include "core/StringUtils.h"
#include "graphics/GfxDriver.h"
#include "graphics/Mesh.h"
#include "graphics/TextureHandle.h"
#include "models/Collision.h"
#include "objects/AnimatedObject.h"
#include "objects/BookObject.h"
#include "objects/CritterObject.h"
#include "objects/DecoObject.h"
#include "objects/DoorObject.h"
#include "objects/FurnitureObject.h"
#include "objects/KeyObject.h"
#include "objects/LinkFire.h"
#include "objects/LockObject.h"
#include "objects/Messages.h"
#include "objects/ObjectRegions.h"
#include "objects/PlaqueObject.h"
#include "objects/SceneryObject.h"
#include "objects/SwitchObject.h"
#include "objects/Trap.h"
#include "objects/Trigger.h"
#include "overlay/Sprite.h"
#include "world/LevelMeter.h"
#include "world/PickQuery.h"
#include "world/ViewPoint.h"
#include "world/World.h"
#include "world/WorldUnits.h"

void* ZOLTObject::operator new(size_t bytes) {
    LevelMeter::chargeLoading(bytes);
    return ObjectRegions::take(bytes);
}

void ZOLTObject::operator delete(void* p, size_t bytes) {
    ObjectRegions::give(p, bytes);
}

ZOLTObject* ZOLTObject::createByType(u8 typeId) {
    // One case per class; every other id has none.
    switch (typeId) {
    case OBJECT_CRITTER:
        return new CritterObject();
    case OBJECT_KEY:
        return new KeyObject();
    case OBJECT_LOCK:
        return new LockObject();
    case OBJECT_DOOR:
        return new DoorObject();
    case OBJECT_SCENERY:
        return new SceneryObject();
    case OBJECT_BOOK:
        return new BookObject();
    case OBJECT_FURNITURE:
        return new FurnitureObject();
    case OBJECT_PLAQUE:
        return new PlaqueObject();
    case OBJECT_DECORATION:
        return new DecoObject();
    case OBJECT_SWITCH:
        return new SwitchObject();
    case OBJECT_TRAP:
        return new Trap();
    case OBJECT_TRIGGER:
        return new Trigger();
    case OBJECT_ANIMATED:
        return new AnimatedObject();
    default:
        return nullptr;
    }
}

namespace {

// Every object made and not yet deleted, each at the slot it keeps. Never
// destroyed, so the objects stay reachable through the end of the process,
// after the static destructors.
struct Registry {
    std::vector<ZOLTObject*> objects;
    // Entries read to find the objects deleted.
    u64 removalSteps = 0;

    // Where object is, found from the slot it keeps: one entry read. Past
    // the end or holding another object (never, while every object keeps
    // its slot true), the entries are searched, each read counted.
    size_t find(const ZOLTObject* object, size_t slot) {
        ++removalSteps;
        if (slot < objects.size() && objects[slot] == object)
            return slot;
        for (size_t i = 0; i < objects.size(); ++i) {
            ++removalSteps;
            if (objects[i] == object)
                return i;
        }
        return objects.size();
    }
};

Registry& registry() {
    static Registry* made = new Registry();
    return *made;
}

} // namespace

ZOLTObject::ZOLTObject() {
    std::vector<ZOLTObject*>& objects = registry().objects;
    registrySlot = objects.size();
    objects.push_back(this);
}

ZOLTObject::~ZOLTObject() {
    // The last entry moves into this one's slot: a level of thousands of
    // objects torn down in any order costs one step an object.
    Registry& r = registry();
    std::vector<ZOLTObject*>& objects = r.objects;
    const size_t slot = r.find(this, registrySlot);
    if (slot < objects.size()) {
        ZOLTObject* last = objects.back();
        objects[slot] = last;
        last->registrySlot = slot;
        objects.pop_back();
    }
    delete billboardTexture;
    delete icon;
}

size_t ZOLTObject::registeredCount() {
    return registry().objects.size();
}

u64 ZOLTObject::registryRemovalSteps() {
    return registry().removalSteps;
}

void ZOLTObject::setPosition(i16 newTileX, i16 newTileY, i16 newSubX, i16 newZ, i16 newSubY) {
    tileX = newTileX;
    tileY = newTileY;
    subX = newSubX;
    z = newZ;
    subY = newSubY;
}

namespace {

// The record's article is the name's ("an apple"); a quality word printed
// between the two needs the indefinite article of its own first letter, or
// the text reads "an fresh apple".
std::string articleBefore(const std::string& article, const std::string& word) {
    if (word.empty() || (article != "a" && article != "an"))
        return article;
    const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
    return std::string("aeiou").find(first) != std::string::npos ? "an" : "a";
}

} // namespace

std::string ZOLTObject::describe() {
    std::string word = World::instance()->qualityName(quality, qualityClass);
    const std::string singularArticle = articleBefore(article, word);
    if (!word.empty())
        word += " ";
    std::string text;
    if (quantity > 1)
        text = "You see " + intToString(quantity) + " " + word + pluralName;
    else
        text = "You see " + singularArticle + " " + word + name;
    if (owned && !ownerName.empty())
        text += " belonging to " + ownerName;
    text += ".";
    return text;
}

void ZOLTObject::look() {
    ObjectMessages::addMessage(describe(), ObjectMessages::INK);
    for (int i = 0; i < triggers.count; ++i)
        static_cast<Trigger*>(triggers[i])->onLook();
}

void ZOLTObject::use() {
    for (int i = 0; i < triggers.count; ++i)
        static_cast<Trigger*>(triggers[i])->onUse();
}

bool ZOLTObject::useWith(ZOLTObject* item) {
    return false;
}

void ZOLTObject::trigger(u32 link, bool force) {
    LinkFire::passOn(allChildren, link, force);
}

static int loadDepth = 0;

namespace {

// A level of bad type ids would write a line for every byte.
LogRepeats unknownTypes("ZOLTObject::loadFromStream");

// The object of the type id read next, or null, logged, for an id without a
// class (a record that cannot be skipped: the next byte is read as the next
// child's id).
ZOLTObject* newChild(InStream& stream, u8& typeId) {
    typeId = stream.readByte();
    ZOLTObject* child = ZOLTObject::createByType(typeId);
    if (!child && unknownTypes.admit())
        logLine("ERROR: ZOLTObject::loadFromStream - Could not create object of type '%i'", typeId);
    return child;
}

} // namespace

void ZOLTObject::endLevelLoad() {
    unknownTypes.flush();
}

int ZOLTObject::readBasePart(InStream& stream) {
    stream.fields(itemId, reserved0, pickable, container, owned, reserved1, qualityClass, describable,
                  linkId);
    stream.readString(textureName);
    stream.fields(tileX, tileY, subX, z, subY, heading, quantity, quality);
    stream.readString(article);
    stream.readString(name);
    stream.readString(pluralName);
    stream.readString(ownerName);
    // The names are the level's.
    LevelMeter::chargeLoading(textureName.size() + article.size() + name.size() + pluralName.size() +
                              ownerName.size());
    i16 childCount = 0;
    stream.fields(childCount);
    return childCount;
}

void ZOLTObject::loadFromStream(InStream& stream) {
    const int childCount = readBasePart(stream);
    if (childCount > 0 && loadDepth >= MAX_LOAD_NESTING) {
        logLine("ERROR: ZOLTObject::loadFromStream - Objects nested deeper than %i levels", MAX_LOAD_NESTING);
        dropChildren(stream, childCount);
    } else if (childCount > 0) {
        ++loadDepth;
        for (int i = 0; i < childCount; ++i) {
            // Past the end every id reads as 0: nothing more can be created. A
            // level past the world's budget is left out: its load stops.
            if (stream.isAtEnd() || LevelMeter::loadingSpent())
                break;
            u8 typeId;
            ZOLTObject* child = newChild(stream, typeId);
            if (!child)
                continue;
            child->parent = this;
            child->loadFromStream(stream);
            addToTypedList(child);
            allChildren.add(child);
            // Its places in the lists.
            LevelMeter::chargeLoading(4 * sizeof(ZOLTObject*));
        }
        --loadDepth;
    }
    loadClassPart(stream);
}

void ZOLTObject::loadClassPart(InStream& stream) {}

void ZOLTObject::dropChildren(InStream& stream, int count) {
    // An object whose children are being read: its type (its class part
    // follows them) and how many are left. The first is this object's own
    // list, after which its own class part follows.
    struct Open {
        u8 typeId;
        int childrenLeft;
    };
    std::vector<Open> open{{0, count}};
    for (;;) {
        Open& top = open.back();
        if (top.childrenLeft > 0 && !stream.isAtEnd()) {
            --top.childrenLeft;
            u8 typeId;
            ZOLTObject* child = newChild(stream, typeId);
            if (!child)
                continue;
            const int children = child->readBasePart(stream);
            if (children > 0)
                open.push_back({typeId, children});
            else
                child->loadClassPart(stream);
            delete child;
            continue;
        }
        if (open.size() == 1)
            return;
        // Only the types of the open objects are kept, not the objects: a
        // chain of them is as long as the data makes it. The class part is
        // read into a new object of the same class.
        ZOLTObject* object = createByType(top.typeId);
        open.pop_back();
        object->loadClassPart(stream);
        delete object;
    }
}

bool ZOLTObject::billboardMatrix(Matrix* out) const {
    Vector3 eye;
    if (!currentViewPosition(&eye))
        return false;
    const Vector3 centre = worldPosition() + Vector3(0.0f, 50.0f, 0.0f);
    out->makeOrientation(centre, eye);
    return true;
}

bool ZOLTObject::pickFacingQuad(PickQuery& query, const Matrix& m, const NormalVertex* corners) {
    Vector3 points[4];
    for (int i = 0; i < 4; ++i)
        points[i] = m.transformPoint(Vector3(corners[i].x, corners[i].y, corners[i].z));
    // The two triangles the strip is drawn with; both face the camera.
    static const u16 indices[6] = {0, 1, 2, 2, 1, 3};
    if (!query.intersectMesh(points, indices, 2, false))
        return false;
    query.hitKind = PICK_HIT_OBJECT;
    query.hitObject = this;
    return true;
}

void ZOLTObject::drawFacingQuad(const Matrix& m, TextureHandle* texture, const NormalVertex* corners) {
    GfxDriver* gfx = globalGfxDriver;
    if (!gfx)
        return;
    gfx->resetState();
    gfx->setWorldMatrix(m);
    if (texture)
        texture->bind(0);
    gfx->alphaTest = true;
    gfx->setAlphaTestMode(ALPHA_TEST_SPRITE);
    gfx->samplerStages[0].tileU = false;
    gfx->samplerStages[0].tileV = false;
    gfx->blending = true;
    gfx->blendSource = BLEND_SRC_ALPHA;
    gfx->blendDestination = BLEND_INV_SRC_ALPHA;
    gfx->dirty = true;
    gfx->drawTriangleStrip(corners, 4);
}

bool ZOLTObject::pickMesh(PickQuery& query, const Matrix& world, const Mesh* mesh) {
    if (!mesh || mesh->indexCount < 3)
        return false;
    Ray saved;
    query.toObjectSpace(world.inverse(), &saved);
    const bool hit = query.intersectMesh(reinterpret_cast<const NormalVertex*>(mesh->vertices), mesh->indices,
                                         static_cast<u16>(mesh->indexCount / 3), false);
    if (hit) {
        query.hitKind = PICK_HIT_OBJECT;
        query.hitObject = this;
        query.hitPoint = world.transformPoint(query.hitPoint);
    }
    query.fromObjectSpace(world, &saved);
    return hit;
}

// Whether the sweep can reach any of the triangles: the mesh's box of its
// corners, carried into the sweep's ellipsoid space, against the box of the
// unit sphere's path. Every object of the level is offered every sweep,
// while only those beside the player can be touched. For an affine world
// matrix the eight transformed corners of the model-space box enclose every
// transformed corner; the margin (twice the sphere) leaves rounding no say.
// Any other matrix, a mesh without a known box, and a packet that is no
// number, is always swept.
bool ZOLTObject::sweepMayReach(const CollisionPacket& packet, const Matrix& world, const Mesh* mesh) {
    return !mesh->cornerBoxKnown || sweepMayReach(packet, world, mesh->cornerBox);
}

u64 ZOLTObject::reachTests = 0;

bool ZOLTObject::sweepMayReach(const CollisionPacket& packet, const Matrix& world, const BoundingBox& box) {
    ++reachTests;
    if (world.m[0][3] != 0.0f || world.m[1][3] != 0.0f || world.m[2][3] != 0.0f || world.m[3][3] != 1.0f)
        return true;
    const float modelLo[3] = {box.min.x, box.min.y, box.min.z};
    const float modelHi[3] = {box.max.x, box.max.y, box.max.z};
    const float invX = 1.0f / packet.radius.x;
    const float invY = 1.0f / packet.radius.y;
    const float invZ = 1.0f / packet.radius.z;
    float lo[3] = {0.0f, 0.0f, 0.0f};
    float hi[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 8; ++k) {
        const Vector3 corner((k & 1) ? modelHi[0] : modelLo[0], (k & 2) ? modelHi[1] : modelLo[1],
                             (k & 4) ? modelHi[2] : modelLo[2]);
        const Vector3 c = world.transformPoint(corner);
        const float p[3] = {c.x * invX, c.y * invY, c.z * invZ};
        for (int a = 0; a < 3; ++a) {
            if (k == 0 || p[a] < lo[a])
                lo[a] = p[a];
            if (k == 0 || p[a] > hi[a])
                hi[a] = p[a];
        }
    }
    const float base[3] = {packet.basePoint.x, packet.basePoint.y, packet.basePoint.z};
    const float move[3] = {packet.velocity.x, packet.velocity.y, packet.velocity.z};
    const float margin = 2.0f;
    for (int a = 0; a < 3; ++a) {
        const float end = base[a] + move[a];
        const float from = (base[a] < end ? base[a] : end) - margin;
        const float to = (base[a] < end ? end : base[a]) + margin;
        if (hi[a] < from || lo[a] > to)
            return false;
    }
    return true;
}

void ZOLTObject::collideMesh(CollisionPacket& packet, const Matrix& world, const Mesh* mesh) {
    if (!mesh || mesh->indexCount < 3)
        return;
    if (!sweepMayReach(packet, world, mesh))
        return;
    packet.transform = world;
    packet.pointsInWorldSpace = 0;
    checkTriangles(&packet, mesh->vertices, mesh->indices, static_cast<u16>(mesh->indexCount / 3));
    packet.transform = Matrix();
    packet.pointsInWorldSpace = 1;
}

void ZOLTObject::pick(PickQuery& query) {
    Matrix m;
    if (billboardMatrix(&m))
        pickFacingQuad(query, m, quad);
}

void ZOLTObject::collide(CollisionPacket& packet) {}

void ZOLTObject::update() {}

void ZOLTObject::render() {
    Matrix m;
    if (billboardMatrix(&m))
        drawFacingQuad(m, billboardTexture, quad);
}

void ZOLTObject::hit(int damage) {}

void ZOLTObject::initGraphics(Map* map) {
    static const float positions[4][2] = {{-50.0f, 50.0f}, {50.0f, 50.0f}, {-50.0f, -50.0f}, {50.0f, -50.0f}};
    static const float uvs[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    for (int i = 0; i < 4; ++i)
        quad[i] = makeNormalVertex(Vector3(positions[i][0], positions[i][1], 0.0f),
                                   Vector3(0.0f, 0.0f, -1.0f), uvs[i][0], uvs[i][1]);
    delete billboardTexture;
    billboardTexture = new TextureHandle(textureName, false);
    // The icon asks the driver for its texture's size; without a driver
    // there is nothing to draw it with.
    delete icon;
    icon = nullptr;
    if (globalGfxDriver) {
        static const float origin[2] = {0.0f, 0.0f};
        icon = new Sprite(origin, textureName, "", "");
    }
    for (int i = 0; i < allChildren.count; ++i)
        allChildren[i]->initGraphics(map);
}

void ZOLTObject::releaseGraphics(Map* map) {
    delete billboardTexture;
    billboardTexture = nullptr;
    delete icon;
    icon = nullptr;
    for (int i = 0; i < allChildren.count; ++i)
        allChildren[i]->releaseGraphics(map);
}

Vector3 ZOLTObject::worldPosition() const {
    return Vector3(static_cast<float>(tileX) * TILE_SIZE + static_cast<float>(subX) * FINE_XZ_STEP +
                       FINE_XZ_STEP / 2.0f,
                   static_cast<float>(z) * FINE_Y_STEP + FINE_Y_STEP / 2.0f,
                   static_cast<float>(tileY) * TILE_SIZE + static_cast<float>(subY) * FINE_XZ_STEP +
                       FINE_XZ_STEP / 2.0f);
}

void ZOLTObject::addToTypedList(ZOLTObject* child) {
    if (child->type == OBJECT_TRAP)
        traps.add(child);
    else if (child->type == OBJECT_TRIGGER)
        triggers.add(child);
    else
        otherChildren.add(child);
}

bool ZOLTObject::addChild(ZOLTObject* child, bool force) {
    if (!force && !container)
        return false;
    allChildren.add(child);
    addToTypedList(child);
    child->parent = this;
    LinkFire::childrenChanged(this, child);
    return true;
}

void ZOLTObject::removeChild(ZOLTObject* child) {
    allChildren.removeValue(child);
    otherChildren.removeValue(child);
    if (child->type == OBJECT_TRIGGER)
        triggers.removeValue(child);
    else if (child->type == OBJECT_TRAP)
        traps.removeValue(child);
    LinkFire::childrenChanged(this, child);
}

void ZOLTObject::setLink(u32 link) {
    linkId = link;
    LinkFire::linkChanged(this);
}
