// The automation script: input, frame captures and a close request at given
// presented-frame numbers, or after waits counted in passes of the main loop
// or in milliseconds, so the real program can be driven as a person would
// drive it, without a display, also while it presents no frame (paused, or
// with its device lost).
//
// One command per line; blank lines and lines starting with '#' are skipped:
//   <frame> key down|up|press <SDL key name>     e.g. "40 key press Escape"
//   <frame> mouse move <dx> <dy>                 relative motion
//   <frame> mouse to <x> <y>                     client position, whatever came before
//   <frame> mouse down|up|click left|middle|right|x1|x2
//   <frame> wheel <clicks>                       positive away from the user
//   <frame> capture <file.png>                   the back buffer after that frame
//   <frame> window focus-lost|focus-gained|minimize|maximize|restore
//   <frame> close                                the close button
// Frames count presented frames from 1; the commands of a frame run in file
// order right after that frame is presented. Input is seen by the frames
// after it.
// In place of the frame number, "+<n>" waits n passes of the main loop (n
// requests for a window message) and "+<n>ms" n milliseconds, both counted
// from the moment the command on the line before finished (from the start of
// the script for the first line); such a command runs at the start of a pass.
// The milliseconds are timeGetTime's, the clock the program runs on: real
// time in the program, and for a test that froze the clocks only what it
// advanced them by.
#include "winsys.h"
#include "winuser.h"
#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class Op {
    KeyDown,
    KeyUp,
    KeyPress,
    MouseMove,
    MouseTo,
    MouseDown,
    MouseUp,
    MouseClick,
    Wheel,
    Capture,
    Window,
    Close
};

// What a command waits for.
enum class Wait {
    Frame,  // the presented frame `at`
    Passes, // `at` passes after the line before finished
    Millis  // `at` milliseconds after the line before finished
};

struct Command {
    Wait wait = Wait::Frame;
    uint64_t at = 0;
    Op op;
    int a = 0, b = 0;
    std::string text; // capture path, for the log
    int line = 0;
    bool done = false;
    uint64_t ranAtPass = 0;
    uint32_t ranAtMs = 0;
};

struct Script {
    std::vector<Command> commands; // file order
    std::vector<size_t> byFrame;   // the frame commands, by frame, then file order
    size_t nextFrame = 0;
    uint64_t startPass = 0;
    uint32_t startMs = 0;
    HWND window = nullptr; // the window the program last presented
    int mouseX = 0, mouseY = 0;
};

Script* active = nullptr;

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool parseInt(const std::string& word, long long& out) {
    if (word.empty())
        return false;
    char* end = nullptr;
    out = std::strtoll(word.c_str(), &end, 10);
    return end && *end == '\0';
}

int buttonNumber(const std::string& name) {
    if (name == "left")
        return SDL_BUTTON_LEFT;
    if (name == "middle")
        return SDL_BUTTON_MIDDLE;
    if (name == "right")
        return SDL_BUTTON_RIGHT;
    if (name == "x1")
        return SDL_BUTTON_X1;
    if (name == "x2")
        return SDL_BUTTON_X2;
    return 0;
}

int windowEvent(const std::string& name) {
    if (name == "focus-lost")
        return SDL_WINDOWEVENT_FOCUS_LOST;
    if (name == "focus-gained")
        return SDL_WINDOWEVENT_FOCUS_GAINED;
    if (name == "minimize")
        return SDL_WINDOWEVENT_MINIMIZED;
    if (name == "maximize")
        return SDL_WINDOWEVENT_MAXIMIZED;
    if (name == "restore")
        return SDL_WINDOWEVENT_RESTORED;
    return -1;
}

uint32_t nowMs() {
    return timeGetTime();
}

// Returns an empty string on success, else what is wrong.
std::string parseLine(const std::string& raw, int lineNumber, Command& out) {
    std::istringstream in(raw);
    std::string frameWord, verb;
    in >> frameWord >> verb;
    out.line = lineNumber;
    if (!frameWord.empty() && frameWord[0] == '+') {
        std::string number = frameWord.substr(1);
        out.wait = Wait::Passes;
        if (number.size() > 2 && number.compare(number.size() - 2, 2, "ms") == 0) {
            number.resize(number.size() - 2);
            out.wait = Wait::Millis;
        }
        long long n = 0;
        // A day of milliseconds is more than any run waits.
        if (!parseInt(number, n) || n < 0 || n > 86400000)
            return "a wait must be + and a whole number of passes, or of milliseconds with ms";
        out.at = (uint64_t)n;
    } else {
        long long frame = 0;
        if (!parseInt(frameWord, frame) || frame < 1)
            return "a frame number (1 or more) must come first";
        out.at = (uint64_t)frame;
    }
    std::string rest;
    std::getline(in, rest);
    rest = trim(rest);
    std::istringstream args(rest);
    std::string w1, w2, w3;
    args >> w1 >> w2 >> w3;

    if (verb == "key") {
        const std::string name = trim(rest.substr(std::min(rest.size(), w1.size())));
        if (w1 == "down")
            out.op = Op::KeyDown;
        else if (w1 == "up")
            out.op = Op::KeyUp;
        else if (w1 == "press")
            out.op = Op::KeyPress;
        else
            return "key needs down, up or press";
        SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
        if (name.empty() || code == SDL_SCANCODE_UNKNOWN)
            return "unknown key name '" + name + "'";
        out.a = (int)code;
        out.text = name;
        return "";
    }
    if (verb == "mouse") {
        long long x = 0, y = 0;
        if (w1 == "move" || w1 == "to") {
            if (!parseInt(w2, x) || !parseInt(w3, y) || x < -100000 || x > 100000 || y < -100000 ||
                y > 100000)
                return "mouse " + w1 + " needs two whole numbers";
            out.op = w1 == "move" ? Op::MouseMove : Op::MouseTo;
            out.a = (int)x;
            out.b = (int)y;
            return "";
        }
        if (w1 == "down")
            out.op = Op::MouseDown;
        else if (w1 == "up")
            out.op = Op::MouseUp;
        else if (w1 == "click")
            out.op = Op::MouseClick;
        else
            return "mouse needs move, to, down, up or click";
        out.a = buttonNumber(w2);
        if (!out.a)
            return "unknown mouse button '" + w2 + "'";
        return "";
    }
    if (verb == "wheel") {
        long long clicks = 0;
        if (!parseInt(w1, clicks) || clicks < -1000 || clicks > 1000)
            return "wheel needs a whole number";
        out.op = Op::Wheel;
        out.a = (int)clicks;
        return "";
    }
    if (verb == "capture") {
        if (rest.empty())
            return "capture needs a file name";
        out.op = Op::Capture;
        out.text = rest;
        return "";
    }
    if (verb == "window") {
        out.a = windowEvent(w1);
        if (out.a < 0)
            return "unknown window event '" + w1 + "'";
        out.op = Op::Window;
        out.text = w1;
        return "";
    }
    if (verb == "close") {
        out.op = Op::Close;
        return "";
    }
    return "unknown command '" + verb + "'";
}

void run(Script& s, const Command& c, HWND window) {
    const unsigned long long frame =
        (unsigned long long)(c.wait == Wait::Frame ? c.at : zoltPresentedFrameCount());
    if (c.wait == Wait::Frame)
        std::fprintf(stderr, "[automation] frame %llu: line %d\n", frame, c.line);
    else
        std::fprintf(stderr, "[automation] pass %llu (after frame %llu): line %d\n",
                     (unsigned long long)zoltMessageQueuePollCount(), frame, c.line);
    switch (c.op) {
    case Op::KeyDown:
        zoltInjectKey(c.a, true);
        break;
    case Op::KeyUp:
        zoltInjectKey(c.a, false);
        break;
    case Op::KeyPress:
        zoltInjectKey(c.a, true);
        zoltInjectKey(c.a, false);
        break;
    case Op::MouseMove:
        s.mouseX += c.a;
        s.mouseY += c.b;
        zoltInjectMouseMotion(window, s.mouseX, s.mouseY, c.a, c.b);
        break;
    case Op::MouseTo:
        s.mouseX = c.a;
        s.mouseY = c.b;
        zoltInjectMouseWarp(window, s.mouseX, s.mouseY);
        break;
    case Op::MouseDown:
        zoltInjectMouseButton(window, c.a, true);
        break;
    case Op::MouseUp:
        zoltInjectMouseButton(window, c.a, false);
        break;
    case Op::MouseClick:
        zoltInjectMouseButton(window, c.a, true);
        zoltInjectMouseButton(window, c.a, false);
        break;
    case Op::Wheel:
        zoltInjectMouseWheel(window, c.a);
        break;
    case Op::Capture:
        if (!zoltCaptureFrame(window, c.text.c_str()))
            std::fprintf(stderr, "[automation] frame %llu: could not capture '%s'\n", frame, c.text.c_str());
        break;
    case Op::Window:
        zoltInjectWindowEvent(window, (uint8_t)c.a);
        break;
    case Op::Close:
        zoltInjectWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
        break;
    }
    std::fflush(stderr);
}

bool waitIsOver(const Script& s, size_t i) {
    const Command& c = s.commands[i];
    const bool first = i == 0;
    if (!first && !s.commands[i - 1].done)
        return false;
    if (c.wait == Wait::Passes)
        return zoltMessageQueuePollCount() - (first ? s.startPass : s.commands[i - 1].ranAtPass) >= c.at;
    return uint32_t(nowMs() - (first ? s.startMs : s.commands[i - 1].ranAtMs)) >= c.at;
}

// Runs every command whose moment has come: frame commands in frame order,
// then each wait that is over, a command that ran starting the wait of the
// line after it.
void runDue(Script& s, uint64_t frames) {
    bool ran = true;
    while (ran) {
        ran = false;
        size_t index = s.commands.size();
        if (s.nextFrame < s.byFrame.size() && s.commands[s.byFrame[s.nextFrame]].at <= frames) {
            index = s.byFrame[s.nextFrame++];
        } else {
            for (size_t i = 0; i < s.commands.size(); ++i)
                if (!s.commands[i].done && s.commands[i].wait != Wait::Frame && waitIsOver(s, i)) {
                    index = i;
                    break;
                }
        }
        if (index == s.commands.size())
            return;
        s.commands[index].done = true;
        // Copy: a command may end up running code that replaces the script.
        const Command copy = s.commands[index];
        run(s, copy, s.window ? s.window : zoltForegroundHwnd());
        if (active != &s)
            return;
        // The line after waits from the end of this one: a capture takes a
        // while, and a wait counted from its start would be used up by it.
        s.commands[index].ranAtPass = zoltMessageQueuePollCount();
        s.commands[index].ranAtMs = nowMs();
        ran = true;
    }
}

void onFrame(uint64_t frameNumber, HWND window, void* user) {
    Script& s = *static_cast<Script*>(user);
    s.window = window;
    runDue(s, frameNumber);
}

void onPass(uint64_t, void* user) {
    Script& s = *static_cast<Script*>(user);
    runDue(s, zoltPresentedFrameCount());
}

} // namespace

bool zoltStartAutomation(const std::string& scriptText) {
    auto script = std::make_unique<Script>();
    std::istringstream in(scriptText);
    std::string raw;
    int lineNumber = 0;
    bool good = true;
    while (std::getline(in, raw)) {
        ++lineNumber;
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        Command c{};
        const std::string error = parseLine(line, lineNumber, c);
        if (!error.empty()) {
            std::fprintf(stderr, "[automation] line %d: %s: %s\n", lineNumber, error.c_str(), line.c_str());
            good = false;
            continue;
        }
        script->commands.push_back(c);
    }
    std::fflush(stderr);
    if (!good)
        return false;
    for (size_t i = 0; i < script->commands.size(); ++i)
        if (script->commands[i].wait == Wait::Frame)
            script->byFrame.push_back(i);
    const std::vector<Command>& all = script->commands;
    std::stable_sort(script->byFrame.begin(), script->byFrame.end(),
                     [&all](size_t a, size_t b) { return all[a].at < all[b].at; });
    script->startPass = zoltMessageQueuePollCount();
    script->startMs = nowMs();
    // The script lives as long as the process, like the hooks that run it.
    delete active;
    active = script.release();
    zoltSetFrameHook(onFrame, active);
    zoltSetPassHook(onPass, active);
    return true;
}

bool zoltStartAutomationFromEnvironment() {
    const char* path = std::getenv("ZOLT_AUTOMATION");
    if (!path || !*path)
        return true;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "[automation] cannot read the script '%s'\n", path);
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return zoltStartAutomation(text.str());
}
