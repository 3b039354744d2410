// Shared by the input tests: a recorder for handler and listener calls and a
// log captured from a temporary file.
#pragma once

#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Log.h"
#include "shell/HashTableInputDriver.h"
#include "shell/InputEvent.h"

namespace inputtest {

struct Call {
    char who; // which recorder function heard it
    InputEvent event;
};

inline std::vector<Call>& calls() {
    static std::vector<Call> list;
    return list;
}

template <char Who> void record(InputEvent* e) {
    calls().push_back({Who, *e});
}

// Opens the process's log in a scratch folder; text() reads what was written.
class CapturedLog {
  public:
    // One may stand inside another's scope (a row of a table inside a
    // fixture's); the outer one's log comes back when the inner one goes.
    CapturedLog() : path_(dir_.file("zolt_log.txt")), outer_(globalLog) {
        globalLog = new Log(path_.c_str());
    }
    ~CapturedLog() {
        delete globalLog;
        globalLog = outer_;
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    std::string text() const { return testsupport::readFile(path_); }
    // The lines after the log's own first line, CR LF removed.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::string all = text(), line;
        for (char c : all) {
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                out.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        if (!out.empty())
            out.erase(out.begin());
        return out;
    }

  private:
    testsupport::TempDir dir_;
    std::string path_;
    Log* outer_;
};

// The device-independent driver alone, its device operations idle, so that
// tests can drive dispatch and repeat directly.
class BareDriver : public HashTableInputDriver {
  public:
    bool acquireKeyboard() override { return false; }
    bool acquireMouse() override { return false; }
    bool unacquireKeyboard() override { return false; }
    bool unacquireMouse() override { return false; }
    bool poll(u32) override { return false; }
    u8 stateOf(u16 code) const { return state[code]; }
};

} // namespace inputtest
