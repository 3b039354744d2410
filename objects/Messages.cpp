/*
 * Forwards each request to the one receiver held in a file-wide pointer, and does nothing while
 * that pointer is null.
 */
#include "objects/Messages.h"

namespace ObjectMessages {

static Receiver* installed = nullptr;

// A second call replaces the earlier receiver without deleting it.
void install(Receiver* receiver) {
    installed = receiver;
}

void addMessage(const std::string& text, int paletteIndex) {
    if (installed)
        installed->addMessage(text, paletteIndex);
}

void startCutscene(const std::string& name, int startFrame, int endFrame, bool returnAtEnd, bool fullScreen) {
    if (installed)
        installed->startCutscene(name, startFrame, endFrame, returnAtEnd, fullScreen);
}

void toggleMap() {
    if (installed)
        installed->toggleMap();
}

} // namespace ObjectMessages
