// A fixed furnishing that builds its own geometry from the tile it stands
// on: a picture or window on a wall, a bridge slab, a pillar up to the
// ceiling or a gravestone. It may be solid, may take a world material or a
// texture of its own; a decoration without geometry is a billboard.
#pragma once

#include <string>

#include "core/Matrix.h"
#include "objects/ZOLTObject.h"

class AnimatedTexture;
class Mesh;
class Tile;

enum DecoKind { DECO_WALL_QUAD = 0, DECO_BRIDGE = 1, DECO_COLUMN = 2, DECO_GRAVESTONE = 3 };

class DecoObject : public ZOLTObject {
  public:
    static constexpr u16 NO_MATERIAL = 65535;
    // The world material flags of a window, through which a picture of the
    // level is seen.
    static constexpr i32 WINDOW_MATERIAL_FLAGS = 9;

    DecoObject();
    ~DecoObject();
    DecoObject(const DecoObject&) = delete;
    DecoObject& operator=(const DecoObject&) = delete;

    // A decoration with a material describes the material.
    std::string describe() override;
    // A gravestone shows its lines and its picture instead of a description;
    // a window shows the view through it, then the description.
    void look() override;
    void loadClassPart(InStream& stream) override;
    void pick(PickQuery& query) override;
    // Only a solid decoration with geometry stops the player.
    void collide(CollisionPacket& packet) override;
    // Only a decoration with geometry is drawn.
    void render() override;
    void initGraphics(Map* map) override;
    void releaseGraphics(Map* map) override;

    // The geometry builders; each leaves mesh null when it builds nothing.
    void buildWallQuad();
    void buildBridge(Tile* tile);
    void buildColumn();
    void buildGravestone();

    i32 kind = DECO_WALL_QUAD; // DecoKind; other values build nothing
    bool solid = false;
    u16 materialId = NO_MATERIAL;
    std::string decoTexture;
    std::string text1;
    std::string text2;
    i16 imageIndex = 0;

    TextureHandle* ownTexture = nullptr; // owned
    AnimatedTexture* material = nullptr; // the world's
    Mesh* mesh = nullptr;                // owned
    Matrix worldMatrix;
    bool wrapU = false;
    bool wrapV = false;

  private:
    void makeMesh(const NormalVertex* vertices, int vertexCount, const u16* indices, int indexCount);
};
