#include "objects/Messages.h"

#include "frontend/FrontEnd.h"
#include "graphics/GfxDriver.h"

namespace ObjectMessages {

// Null when no front end can be built: building one needs the driver.
static FrontEnd* frontEnd() {
    if (FrontEnd* built = FrontEnd::built())
        return built;
    if (!globalGfxDriver)
        return nullptr;
    return FrontEnd::instance();
}

void addMessage(const std::string& text, int paletteIndex) {
    if (paletteIndex < 0 || paletteIndex >= UI_PALETTE_SIZE)
        return;
    if (FrontEnd* f = frontEnd())
        f->addMessage(text, UI_PALETTE[paletteIndex]);
}

void startCutscene(const std::string& name, int startFrame, int endFrame, bool returnAtEnd, bool fullScreen) {
    if (FrontEnd* f = frontEnd())
        f->startCutscene(name, startFrame, endFrame, returnAtEnd, fullScreen);
}

} // namespace ObjectMessages
