// The real program run as a player would start it: a copy of the executable
// in a scratch folder of its own, headless, driven by an automation script;
// and the frames it captured, read back from their PNG files.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

// The program takes its settings from its own directory and writes its log
// and captures into the current one, so the copy runs in the folder it lies in.
class ProgramRun {
  public:
    static constexpr std::chrono::seconds DEADLINE{120};

    // withModule: a link to the generated demo module beside the program.
    explicit ProgramRun(bool withModule = true);
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    std::string file(const std::string& name) const { return dir_.file(name); }
    // A file beside the program: its config.cfg, a saved place, ...
    void write(const std::string& name, const std::string& bytes);
    void copyIn(const std::string& from, const std::string& name);

    // The folder the program is started in; the program's own folder unless
    // set.
    void startIn(const std::string& folder) { startFolder_ = folder; }

    // Plays the script (written beside the program) or the script file; the
    // exit code, or -1 when the program had to be killed at the deadline.
    int run(const std::string& script, std::chrono::seconds deadline = DEADLINE);
    int runScriptFile(const std::string& scriptPath, std::chrono::seconds deadline = DEADLINE);

    // What the last run wrote to stderr.
    const std::string& err() const { return stderr_; }
    // The log's lines after its first.
    std::vector<std::string> log() const;

  private:
    TempDir dir_;
    std::string exe_, stderr_, startFolder_;
};

// Script lines that run the command after a number of turns of waiting, each
// turn ms milliseconds of the program's clock after the turn before and then
// one more pass of the main loop (a frame while it presents one), so that each
// turn holds a frame begun at least ms after the turn did, however fast or
// unevenly the frames come. A show moves on at most one of its frames per
// frame of the program, and one per 1 / fps seconds: with ms at least that,
// it moves at least one of its frames a turn. The player moves by the clock
// in steps of at most a tenth of a second: with ms up to 100, he moves for
// about ms or more a turn, and for at most ms and two steps. The waits by the
// clock end on mouse motions of nothing, which no reader of the mouse sees.
std::string afterTurns(int turns, int ms, const std::string& command);

// The number (from 1) of the first line of the script that is the command.
int lineOf(const std::string& script, const std::string& command);

struct Rgb {
    int r, g, b;
};

// A captured frame, RGBA row by row.
struct CapturedFrame {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;

    bool load(const std::string& path);
    Rgb at(int x, int y) const {
        const unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Pixels of the rectangle from (x0, y0) up to, not including, (x1, y1)
    // for which is(pixel) holds.
    template <typename Is> int count(const Is& is, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += is(at(x, y)) ? 1 : 0;
        return n;
    }
    // Pixels brighter than black (the clear colour, and a frame that drew nothing).
    int lit() const;
    // Pixels of another colour in o, over the pixels both frames have.
    int differingPixels(const CapturedFrame& o) const;
};

} // namespace testsupport
