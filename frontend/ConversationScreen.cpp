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
    if (!critter || conversation.dialogVM)
        return;
    const std::string file = critter->conversationFile();
    if (file.empty())
        return;
    conversation.npcHeadTexture = critter->headImage();
    conversation.npcNameText = critter->npcName();
    FileInStream stream(file);
    if (!stream.isValid() || stream.readByte() != 0)
        return;
    conversation.dialogVM = new UWDialogVM(stream, critter, GameConversationHost::instance());
    mode = MODE_CONVERSATION;
    conversation.conversationState = CONVERSATION_RUNNING;
    conversation.conversationScroll->clear();
    conversation.conversationLinesShown = 0;
}

namespace {

// Adds to the conversation scroll, whose lines from the first not yet read
// on stay; the count of lines read moves down with the lines the box drops.
void addToConversationScroll(ConversationScreenState& c, const std::string& text, Color colour) {
    TextBox* box = c.conversationScroll;
    box->keepFrom = c.conversationLinesShown;
    const i64 dropped = box->linesDropped;
    box->addText(text, colour);
    c.conversationLinesShown -= static_cast<i32>(box->linesDropped - dropped);
}

} // namespace

void FrontEnd::addConversationText(const std::string& text, Color colour) {
    if (!conversation.conversationScroll)
        return;
    addToConversationScroll(conversation, text, colour);
    holdUnreadConversation();
    conversation.textUnacknowledged = true;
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
    TextBox* box = conversation.conversationScroll;
    if (box->visibleLines > 0 && box->firstLine > conversation.conversationLinesShown) {
        box->firstLine = conversation.conversationLinesShown;
        box->pageLimit = conversation.conversationLinesShown;
    }
}

bool FrontEnd::answerShown(int digit) const {
    // A box that can show no line never shows an answer; its menu is still
    // answered, so the talk can go on.
    if (messageScroll->visibleLines <= 0 || digit > conversation.answerLineEnds.count)
        return true;
    return conversation.answerLineEnds[digit - 1] <= conversation.menuLinesShown;
}

void FrontEnd::showAnswers(Array<AnswerItem*>* menu) {
    if (!menu)
        return;
    freeAnswers();
    conversation.answers = menu;
    conversation.conversationState = CONVERSATION_WAIT_ANSWER;
    conversation.textUnacknowledged = false;
    messageScroll->clear();
    conversation.answerLineEnds.clear();
    for (int i = 0; i < menu->count; ++i) {
        messageScroll->addText(std::to_string(i + 1) + ".  " + (*menu)[i]->text, UI_PALETTE[UI_INK]);
        conversation.answerLineEnds.add(messageScroll->lines.count);
    }
    // Each answer moved the window down to itself, so a menu longer than the
    // scroll would hide its first answers; it shows from its first line and
    // is paged with clicks.
    messageScroll->firstLine = 0;
    messageScroll->pageLimit = 0;
    conversation.menuLinesShown = 0;
    conversation.pageDrawn = false;
}

void FrontEnd::freeAnswers() {
    freeAnswerMenu(conversation.answers);
    conversation.answers = nullptr;
}

void FrontEnd::selectAnswer(int digit) {
    if (conversation.conversationState != CONVERSATION_WAIT_ANSWER || !conversation.answers ||
        !conversation.dialogVM)
        return;
    logLine("waiting for a selection and we have %i options", conversation.answers->count);
    if (digit < 1 || digit > conversation.answers->count)
        return;
    // The question waits until the critter has finished speaking, and an
    // answer is taken only once the player has seen it.
    if (hasPageLeft(conversation.conversationScroll) || !answerShown(digit))
        return;
    const AnswerItem* chosen = (*conversation.answers)[digit - 1];
    addToConversationScroll(conversation, chosen->text, UI_PALETTE[UI_REPLY]);
    holdUnreadConversation();
    conversation.dialogVM->resultRegister = chosen->value;
    freeAnswers();
    messageScroll->clear();
    conversation.conversationState = CONVERSATION_RUNNING;
}

void FrontEnd::beginTextInput() {
    conversation.textEntryActive = true;
    conversation.allowLetters = true;
    conversation.allowDigits = true;
    conversation.conversationState = CONVERSATION_WAIT_TEXT;
    conversation.textEntryDone = false;
    conversation.typedText = "";
    conversation.pageDrawn = false;
}

void FrontEnd::onTextInput(InputEvent* event) {
    if (!event || !conversation.textEntryActive || mode != MODE_CONVERSATION ||
        conversation.conversationState != CONVERSATION_WAIT_TEXT)
        return;
    // The typed answer waits until the critter's text has been read.
    if (hasPageLeft(conversation.conversationScroll))
        return;
    const char c = event->ascii;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ';
    const bool digit = c >= '0' && c <= '9';
    if ((conversation.allowLetters && letter) || (conversation.allowDigits && digit))
        conversation.typedText += c;
    if (event->code == 14 && !conversation.typedText.empty())
        conversation.typedText.pop_back();
    if (event->code == 28) {
        if (globalInputDriver)
            globalInputDriver->releaseAll(0);
        conversation.textEntryDone = true;
        conversation.textEntryActive = false;
    }
}

void FrontEnd::updateConversation() {
    if (!conversation.dialogVM) {
        mode = MODE_GAME;
        return;
    }
    if (conversation.conversationState == CONVERSATION_WAIT_TEXT && conversation.textEntryDone) {
        conversation.dialogVM->resultRegister = conversation.dialogVM->addString(conversation.typedText);
        addConversationText(conversation.typedText, UI_PALETTE[UI_REPLY]);
        conversation.conversationState = CONVERSATION_RUNNING;
    }
    // The machine ends code that never waits for the player by itself after
    // its own count of steps and work; within a frame the budgets bound it.
    UWDialogVM* vm = conversation.dialogVM;
    const i64 workBefore = vm->work;
    for (int steps = 0;
         steps < CONVERSATION_STEPS_PER_FRAME && vm->work - workBefore < CONVERSATION_WORK_PER_FRAME &&
         conversation.conversationState == CONVERSATION_RUNNING;
         ++steps) {
        if (!vm->step())
            break;
    }
    if (!vm->halted)
        return;
    if (conversation.textUnacknowledged) {
        if (conversation.conversationState != CONVERSATION_WAIT_CLICK)
            conversation.pageDrawn = false;
        conversation.conversationState = CONVERSATION_WAIT_CLICK;
        return;
    }
    endConversation();
}

void FrontEnd::endConversation() {
    conversation.dialogVM->storeGlobals();
    delete conversation.dialogVM;
    conversation.dialogVM = nullptr;
    // A menu left open when the machine stopped can no longer be answered.
    if (conversation.answers) {
        freeAnswers();
        messageScroll->clear();
    }
    conversation.textEntryActive = false;
    mode = MODE_GAME;
}

void FrontEnd::onConversationClick(bool pressed) {
    // A click is a press and a release: only the press counts, so one click
    // turns one page. A page not drawn yet (two clicks within one frame) is
    // not skipped.
    if (!pressed || !conversation.pageDrawn)
        return;
    if (conversation.conversationState == CONVERSATION_WAIT_ANSWER ||
        conversation.conversationState == CONVERSATION_WAIT_TEXT) {
        if (hasPageLeft(conversation.conversationScroll)) {
            conversation.conversationScroll->nextPage();
            conversation.pageDrawn = false;
        } else if (conversation.conversationState == CONVERSATION_WAIT_ANSWER && conversation.answers) {
            if (hasPageLeft(messageScroll)) {
                messageScroll->nextPage();
                conversation.pageDrawn = false;
            } else if (messageScroll->firstLine > 0) {
                messageScroll->firstLine = 0;
                messageScroll->pageLimit = 0;
                conversation.pageDrawn = false;
            }
        }
        return;
    }
    if (conversation.conversationState != CONVERSATION_WAIT_CLICK)
        return;
    bool paged = false;
    if (hasPageLeft(conversation.conversationScroll)) {
        conversation.conversationScroll->nextPage();
        paged = true;
    }
    if (hasPageLeft(messageScroll)) {
        messageScroll->nextPage();
        paged = true;
    }
    // The last page has been on screen: this click ends the conversation at
    // the next update.
    if (paged)
        conversation.pageDrawn = false;
    else
        conversation.textUnacknowledged = false;
}

void FrontEnd::renderConversation() {
    set2DRenderState();
    mainScreen.render();
    PanelSet* panels = PanelSet::instance();
    if (panels->shownPanel != PANEL_INVENTORY)
        panels->cyclePanel();
    panels->render();
    renderConversationBox();
    if (conversation.conversationState == CONVERSATION_WAIT_TEXT) {
        messageScroll->clear();
        messageScroll->addText("(Type in a string. End with return.)", UI_PALETTE[UI_INK]);
        messageScroll->addText("", Color(255.0f, 255.0f, 255.0f, 255.0f));
        messageScroll->addText(conversation.typedText + "_", UI_PALETTE[UI_INK]);
    }
    const float at[2] = {28.0f * scaleX, 340.0f * scaleY};
    messageScroll->render(at);
    if (conversation.conversationState == CONVERSATION_WAIT_ANSWER && conversation.answers)
        conversation.menuLinesShown = std::max(conversation.menuLinesShown, windowEnd(messageScroll));
    cursors[0]->drawAtMouse(false);
    if (conversation.conversationState != CONVERSATION_RUNNING)
        conversation.pageDrawn = true;
}

void FrontEnd::renderConversationBox() {
    conversation.converseScreen.render();
    const float at[2] = {114.0f * scaleX, 102.0f * scaleY};
    conversation.conversationScroll->render(at);
    // A line counts as read once the talk waits for the player with it on
    // screen (the player then pages past it): while the machine runs on over
    // several frames, a frame's sight of a page is no reading of it.
    if (conversation.conversationState != CONVERSATION_RUNNING)
        conversation.conversationLinesShown =
            std::max(conversation.conversationLinesShown, windowEnd(conversation.conversationScroll));
}
