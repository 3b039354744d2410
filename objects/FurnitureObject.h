// A 3-D model placed on the object's position and turned by its heading,
// drawn, collided and picked by its own triangles. Without a model name it
// is a billboard in every respect.
#pragma once

#include <string>

#include "core/Matrix.h"
#include "objects/ZOLTObject.h"

class ModelInstance;

class FurnitureObject : public ZOLTObject {
  public:
    FurnitureObject();
    ~FurnitureObject();
    FurnitureObject(const FurnitureObject&) = delete;
    FurnitureObject& operator=(const FurnitureObject&) = delete;

    void loadClassPart(InStream& stream) override;
    // A model that did not load has no triangles: it is neither hit nor
    // solid (and draws nothing).
    void pick(PickQuery& query) override;
    void collide(CollisionPacket& packet) override;
    // Draws the model over whatever blending and alpha test the previous
    // drawing left; each submesh sets its own texture, wrapping and culling.
    void render() override;
    void initGraphics(Map* map) override;
    void releaseGraphics(Map* map) override;

    std::string modelFile;
    ModelInstance* model = nullptr; // owned; null without a model name
    Matrix worldMatrix;
};
