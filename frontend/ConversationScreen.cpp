// The conversation screen: the talk with a critter, its texts and pages, the
// answer menus and typed answers, and the end of the talk.
#include "frontend/FrontEnd.h"

#include <algorithm>
#include <cmath>

#include "conversation/AnswerItem.h"
#include "conversation/UWDialogVM.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "frontend/GameConversationHost.h"
#include "frontend/PanelSet.h"
#include "frontend/TextBox.h"
#include "objects/CritterObject.h"
#include "overlay/Sprite.h"
#include "shell/InputEvent.h"
#include "shell/InputInterface.h"

void FrontEnd::startConversation(CritterObject* critter) {
    // One machine at a time: a second would leak the first and lose its
    // critter's variables.
    if (!critter || dialogVM)
        return;
    const std::string file = critter->conversationFile();
    if (file.empty())
        return;
    npcHeadTexture = critter->headImage();
    npcNameText = critter->npcName();
    FileInStream stream(file);
    if (!stream.isValid() || stream.readByte() != 0)
        return;
    dialogVM = new UWDialogVM(stream, critter, GameConversationHost::instance());
    mode = MODE_CONVERSATION;
    conversationState = CONVERSATION_RUNNING;
    conversationScroll->clear();
    conversationLinesShown = 0;
}

void FrontEnd::addConversationText(const std::string& text, Color colour) {
    if (!conversationScroll)
        return;
    conversationScroll->addText(text, colour);
    holdUnreadConversation();
    textUnacknowledged = true;
}

namespace {

// A box whose font is missing shows no line at all; paging it would never
// get anywhere, so it has no page left to show.
bool hasPageLeft(const TextBox* box) {
    return box->visibleLines > 0 && box->hasMore();
}

// The line after the last one the window shows.
i32 windowEnd(const TextBox* box) {
    if (box->visibleLines <= 0)
        return 0;
    return std::min(box->lines.count, box->firstLine + box->visibleLines);
}

} // namespace

void FrontEnd::holdUnreadConversation() {
    // A new text moves the window on to itself, past whatever the text before
    // it left below the window; the machine may print several texts, and a
    // question after them, between two frames. The window waits at the
    // first line not yet drawn, and the pages go on from there.
    TextBox* box = conversationScroll;
    if (box->visibleLines > 0 && box->firstLine > conversationLinesShown) {
        box->firstLine = conversationLinesShown;
        box->pageLimit = conversationLinesShown;
    }
}

bool FrontEnd::answerShown(int digit) const {
    // A box that can show no line never shows an answer; its menu is still
    // answered, so the talk can go on.
    if (messageScroll->visibleLines <= 0 || digit > answerLineEnds.count)
        return true;
    return answerLineEnds[digit - 1] <= menuLinesShown;
}

void FrontEnd::showAnswers(Array<AnswerItem*>* menu) {
    if (!menu)
        return;
    freeAnswers();
    answers = menu;
    conversationState = CONVERSATION_WAIT_ANSWER;
    textUnacknowledged = false;
    messageScroll->clear();
    answerLineEnds.clear();
    for (int i = 0; i < menu->count; ++i) {
        messageScroll->addText(std::to_string(i + 1) + ".  " + (*menu)[i]->text, UI_PALETTE[UI_INK]);
        answerLineEnds.add(messageScroll->lines.count);
    }
    // Each answer moved the window down to itself, so a menu longer than the
    // scroll would hide its first answers; it shows from its first line and
    // is paged with clicks.
    messageScroll->firstLine = 0;
    messageScroll->pageLimit = 0;
    menuLinesShown = 0;
    pageDrawn = false;
}

void FrontEnd::freeAnswers() {
    freeAnswerMenu(answers);
    answers = nullptr;
}

void FrontEnd::selectAnswer(int digit) {
    if (conversationState != CONVERSATION_WAIT_ANSWER || !answers || !dialogVM)
        return;
    logLine("waiting for a selection and we have %i options", answers->count);
    if (digit < 1 || digit > answers->count)
        return;
    // The question waits until the critter has finished speaking, and an
    // answer is taken only once the player has seen it.
    if (hasPageLeft(conversationScroll) || !answerShown(digit))
        return;
    const AnswerItem* chosen = (*answers)[digit - 1];
    conversationScroll->addText(chosen->text, UI_PALETTE[UI_REPLY]);
    holdUnreadConversation();
    dialogVM->resultRegister = chosen->value;
    freeAnswers();
    messageScroll->clear();
    conversationState = CONVERSATION_RUNNING;
}

void FrontEnd::beginTextInput() {
    textEntryActive = true;
    allowLetters = true;
    allowDigits = true;
    conversationState = CONVERSATION_WAIT_TEXT;
    textEntryDone = false;
    typedText = "";
    pageDrawn = false;
}

void FrontEnd::onTextInput(InputEvent* event) {
    if (!event || !textEntryActive || mode != MODE_CONVERSATION ||
        conversationState != CONVERSATION_WAIT_TEXT)
        return;
    // The typed answer waits until the critter's text has been read.
    if (hasPageLeft(conversationScroll))
        return;
    const char c = event->ascii;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ';
    const bool digit = c >= '0' && c <= '9';
    if ((allowLetters && letter) || (allowDigits && digit))
        typedText += c;
    if (event->code == 14 && !typedText.empty())
        typedText.pop_back();
    if (event->code == 28) {
        if (globalInputDriver)
            globalInputDriver->releaseAll(0);
        textEntryDone = true;
        textEntryActive = false;
    }
}

void FrontEnd::updateConversation() {
    if (!dialogVM) {
        mode = MODE_GAME;
        return;
    }
    if (conversationState == CONVERSATION_WAIT_TEXT && textEntryDone) {
        dialogVM->resultRegister = dialogVM->addString(typedText);
        addConversationText(typedText, UI_PALETTE[UI_REPLY]);
        conversationState = CONVERSATION_RUNNING;
    }
    // The machine ends code that never waits for the player by itself after
    // its own count of steps; within a frame the budget bounds it.
    for (int steps = 0; steps < CONVERSATION_STEPS_PER_FRAME && conversationState == CONVERSATION_RUNNING;
         ++steps) {
        if (!dialogVM->step())
            break;
    }
    if (!dialogVM->halted)
        return;
    if (textUnacknowledged) {
        if (conversationState != CONVERSATION_WAIT_CLICK)
            pageDrawn = false;
        conversationState = CONVERSATION_WAIT_CLICK;
        return;
    }
    endConversation();
}

void FrontEnd::endConversation() {
    dialogVM->storeGlobals();
    delete dialogVM;
    dialogVM = nullptr;
    // A menu left open when the machine stopped can no longer be answered.
    if (answers) {
        freeAnswers();
        messageScroll->clear();
    }
    textEntryActive = false;
    mode = MODE_GAME;
}

void FrontEnd::onConversationClick(bool pressed) {
    // A click is a press and a release: only the press counts, so one click
    // turns one page. A page not drawn yet (two clicks within one frame) is
    // not skipped.
    if (!pressed || !pageDrawn)
        return;
    if (conversationState == CONVERSATION_WAIT_ANSWER || conversationState == CONVERSATION_WAIT_TEXT) {
        if (hasPageLeft(conversationScroll)) {
            conversationScroll->nextPage();
            pageDrawn = false;
        } else if (conversationState == CONVERSATION_WAIT_ANSWER && answers) {
            if (hasPageLeft(messageScroll)) {
                messageScroll->nextPage();
                pageDrawn = false;
            } else if (messageScroll->firstLine > 0) {
                messageScroll->firstLine = 0;
                messageScroll->pageLimit = 0;
                pageDrawn = false;
            }
        }
        return;
    }
    if (conversationState != CONVERSATION_WAIT_CLICK)
        return;
    bool paged = false;
    if (hasPageLeft(conversationScroll)) {
        conversationScroll->nextPage();
        paged = true;
    }
    if (hasPageLeft(messageScroll)) {
        messageScroll->nextPage();
        paged = true;
    }
    // The last page has been on screen: this click ends the conversation at
    // the next update.
    if (paged)
        pageDrawn = false;
    else
        textUnacknowledged = false;
}

void FrontEnd::renderConversation() {
    set2DRenderState();
    mainScreen.render();
    PanelSet* panels = PanelSet::instance();
    if (panels->shownPanel != PANEL_INVENTORY)
        panels->cyclePanel();
    panels->render();
    renderConversationBox();
    if (conversationState == CONVERSATION_WAIT_TEXT) {
        messageScroll->clear();
        messageScroll->addText("(Type in a string. End with return.)", UI_PALETTE[UI_INK]);
        messageScroll->addText("", Color(255.0f, 255.0f, 255.0f, 255.0f));
        messageScroll->addText(typedText + "_", UI_PALETTE[UI_INK]);
    }
    const float at[2] = {28.0f * scaleX, 340.0f * scaleY};
    messageScroll->render(at);
    if (conversationState == CONVERSATION_WAIT_ANSWER && answers)
        menuLinesShown = std::max(menuLinesShown, windowEnd(messageScroll));
    cursors[0]->drawAtMouse(false);
    if (conversationState != CONVERSATION_RUNNING)
        pageDrawn = true;
}

void FrontEnd::renderConversationBox() {
    converseScreen.render();
    const float at[2] = {114.0f * scaleX, 102.0f * scaleY};
    conversationScroll->render(at);
    conversationLinesShown = std::max(conversationLinesShown, windowEnd(conversationScroll));
}
