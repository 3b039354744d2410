#include "frontend/ObjectMessageReceiver.h"

#include "frontend/FrontEnd.h"
#include "frontend/UiPalette.h"
#include "graphics/GfxDriver.h"
#include "objects/Messages.h"

static_assert(ObjectMessages::INK == UI_INK && ObjectMessages::WHITE == UI_WHITE &&
                  ObjectMessages::YELLOW == UI_YELLOW,
              "the objects print in the front end's palette entries");

namespace {

class FrontEndObjectMessages : public ObjectMessages::Receiver {
  public:
    void addMessage(const std::string& text, int paletteIndex) override {
        if (paletteIndex < 0 || paletteIndex >= UI_PALETTE_SIZE)
            return;
        if (FrontEnd* f = frontEnd())
            f->addMessage(text, UI_PALETTE[paletteIndex]);
    }
    void startCutscene(const std::string& name, int startFrame, int endFrame, bool returnAtEnd,
                       bool fullScreen) override {
        if (FrontEnd* f = frontEnd())
            f->startCutscene(name, startFrame, endFrame, returnAtEnd, fullScreen);
    }
    void toggleMap() override {
        if (FrontEnd* f = frontEnd())
            f->toggleMap();
    }

  private:
    // The front end is built on first use, and building it needs the
    // graphics driver: without one (objects exercised on their own) there is
    // no front end to show anything, and null here drops the request.
    static FrontEnd* frontEnd() {
        if (FrontEnd* built = FrontEnd::built())
            return built;
        if (!globalGfxDriver)
            return nullptr;
        return FrontEnd::instance();
    }
};

} // namespace

void installObjectMessageReceiver() {
    // Never destroyed: objects may print until the process ends.
    static FrontEndObjectMessages* receiver = new FrontEndObjectMessages();
    ObjectMessages::install(receiver);
}
