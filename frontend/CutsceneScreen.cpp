// The cutscene screen: a show started, stepped, drawn and ended by a click.
#include "frontend/FrontEnd.h"

#include <cmath>

#include "frontend/CutscenePlayer.h"
#include "world/Player.h"

void FrontEnd::startCutscene(const std::string& name, int startFrame, int endFrame, bool returnAtEnd,
                             bool fullScreen) {
    // Callers start one only while none is held; an old one is not leaked.
    delete cutscene.cutscenePlayer;
    cutscene.cutscenePlayer = new CutscenePlayer();
    if (!cutscene.cutscenePlayer->play(name)) {
        delete cutscene.cutscenePlayer;
        cutscene.cutscenePlayer = nullptr;
        return;
    }
    cutscene.fullScreenCutscene = fullScreen;
    mode = MODE_CUTSCENE;
    cutscene.returnAtEnd = returnAtEnd;
    if (endFrame != -1)
        cutscene.cutscenePlayer->endFrame = endFrame;
    if (startFrame != -1)
        cutscene.cutscenePlayer->seek(startFrame);
}

void FrontEnd::updateCutscene() {
    if (!cutscene.cutscenePlayer)
        return;
    if (cutscene.cutscenePlayer->showFrame(systemTexture, videoTexture))
        return;
    // Without a return the last picture stays until a click.
    if (cutscene.returnAtEnd) {
        delete cutscene.cutscenePlayer;
        cutscene.cutscenePlayer = nullptr;
        mode = MODE_GAME;
    }
}

void FrontEnd::renderCutscene() {
    if (cutscene.fullScreenCutscene) {
        cutscene.cutScreen.render();
        return;
    }
    cutscene.cutScreenWin.render();
    renderMainGui();
}

void FrontEnd::onCutsceneClick(bool pressed) {
    if (!pressed)
        return;
    delete cutscene.cutscenePlayer;
    cutscene.cutscenePlayer = nullptr;
    mode = MODE_GAME;
}
