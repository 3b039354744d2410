// A textured 80 x 80 square hung on a wall whose description is its text.
// Its square serves the switch as well.
#pragma once

#include <string>

#include "graphics/VertexFormats.h"
#include "objects/ZOLTObject.h"

// The vertex through m: the position as a point (divided by w), the normal
// through the 3 x 3 part (normalised when it is not too short), the texture
// coordinates as they were.
NormalVertex transformVertex(const Matrix& m, const NormalVertex& in);

class PlaqueObject : public ZOLTObject {
  public:
    // Height of the square's lower edge above a plaque's position.
    static constexpr float PLAQUE_LIFT = 80.0f;

    PlaqueObject();

    std::string describe() override;
    void loadClassPart(InStream& stream) override;
    void pick(PickQuery& query) override;
    void render() override;
    void initGraphics(Map* map) override;
    void releaseGraphics(Map* map) override;

    // The wall square of an object, in world coordinates (strip order): 80
    // wide and high, its lower edge lift above the object, facing back
    // against the object's heading and pushed toward the wall behind it.
    static void buildWallQuad(const ZOLTObject& object, float lift, NormalVertex out[4]);

    std::string plaqueTexture;
    std::string text1;
    std::string text2;
    NormalVertex wallQuad[4] = {};
};
