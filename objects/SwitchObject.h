// A wall square like a plaque whose picture steps through its state
// textures each time it is used; using it also runs its Use triggers.
#pragma once

#include <string>

#include "core/Array.h"
#include "graphics/VertexFormats.h"
#include "objects/ZOLTObject.h"

class SwitchObject : public ZOLTObject {
  public:
    // Height of the square's lower edge above a switch's position.
    static constexpr float SWITCH_LIFT = 60.0f;

    SwitchObject();

    // The next state (0 after the last), then the Use triggers. A switch
    // without states keeps its state.
    void use() override;
    void loadClassPart(InStream& stream) override;
    void pick(PickQuery& query) override;
    // A state without a texture of its own draws the square untextured.
    void render() override;
    void initGraphics(Map* map) override;
    void releaseGraphics(Map* map) override;

    Array<std::string> stateTextures;
    i16 state = 0;
    NormalVertex wallQuad[4] = {};
};
