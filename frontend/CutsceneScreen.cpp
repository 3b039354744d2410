// The cutscene screen: a show started, stepped, drawn and ended by a click.
#include "frontend/FrontEnd.h"

#include <cmath>

#include "frontend/CutscenePlayer.h"
#include "world/Player.h"

void FrontEnd::startCutscene(const std::string& name, int startFrame, int endFrame, bool returnAtEnd,
                             bool fullScreen) {
    // Callers start one only while none is held; an old one is not leaked.
    delete cutscenePlayer;
    cutscenePlayer = new CutscenePlayer();
    if (!cutscenePlayer->play(name)) {
        delete cutscenePlayer;
        cutscenePlayer = nullptr;
        return;
    }
    fullScreenCutscene = fullScreen;
    mode = MODE_CUTSCENE;
    this->returnAtEnd = returnAtEnd;
    if (endFrame != -1)
        cutscenePlayer->endFrame = endFrame;
    if (startFrame != -1)
        cutscenePlayer->seek(startFrame);
}

void FrontEnd::updateCutscene() {
    if (!cutscenePlayer)
        return;
    if (cutscenePlayer->showFrame(systemTexture, videoTexture))
        return;
    // Without a return the last picture stays until a click.
    if (returnAtEnd) {
        delete cutscenePlayer;
        cutscenePlayer = nullptr;
        mode = MODE_GAME;
    }
}

void FrontEnd::renderCutscene() {
    if (fullScreenCutscene) {
        cutScreen.render();
        return;
    }
    cutScreenWin.render();
    renderMainGui();
}

void FrontEnd::onCutsceneClick(bool pressed) {
    if (!pressed)
        return;
    delete cutscenePlayer;
    cutscenePlayer = nullptr;
    mode = MODE_GAME;
}
