// The few calls by which game objects, traps and triggers reach the front
// end: lines into the message scroll, still pictures of cutscenes and the
// map screen. The objects sit below the front end, so they speak to whatever
// the front end has installed here; until it has installed anything (objects
// exercised on their own) the requests are dropped.
#pragma once

#include <string>

namespace ObjectMessages {

// UI_PALETTE entries objects print in (the front end checks that they name
// the same entries as its palette).
constexpr int INK = 1;
constexpr int WHITE = 3;
constexpr int YELLOW = 6;

// What the front end does with the objects' requests.
class Receiver {
  public:
    virtual ~Receiver() = default;
    virtual void addMessage(const std::string& text, int paletteIndex) = 0;
    virtual void startCutscene(const std::string& name, int startFrame, int endFrame, bool returnAtEnd,
                               bool fullScreen) = 0;
    virtual void toggleMap() = 0;
};

// Not owned; it must outlive every object that may print. Null takes it out.
void install(Receiver* receiver);

// Into the message scroll in UI_PALETTE[paletteIndex].
void addMessage(const std::string& text, int paletteIndex);

void startCutscene(const std::string& name, int startFrame, int endFrame, bool returnAtEnd, bool fullScreen);

void toggleMap();

} // namespace ObjectMessages
