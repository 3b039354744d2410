// Helpers of the core tests: a log captured in a scratch folder, a working
// directory changed for one test, and the process's global Config.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Config.h"
#include "core/Log.h"

namespace coretest {

// Creates globalLog in its own scratch folder; lines() gives what was logged
// after the first line, split at CR LF.
class CapturedLog {
  public:
    CapturedLog() : path_(dir_.file("zolt_log.txt")) {
        log_ = new Log(path_.c_str());
        globalLog = log_;
    }
    ~CapturedLog() {
        if (globalLog == log_)
            globalLog = nullptr;
        delete log_;
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    const std::string& path() const { return path_; }
    std::string bytes() const { return testsupport::readFile(path_); }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::string all = bytes();
        size_t pos = all.find("\r\n");
        pos = pos == std::string::npos ? all.size() : pos + 2;
        while (pos < all.size()) {
            size_t end = all.find("\r\n", pos);
            if (end == std::string::npos) {
                out.push_back(all.substr(pos));
                break;
            }
            out.push_back(all.substr(pos, end - pos));
            pos = end + 2;
        }
        return out;
    }
    size_t count(const std::string& line) const {
        size_t n = 0;
        for (const std::string& l : lines())
            if (l == line)
                ++n;
        return n;
    }

  private:
    testsupport::TempDir dir_;
    std::string path_;
    Log* log_;
};

class ScopedCwd {
  public:
    explicit ScopedCwd(const std::string& dir) {
        char buf[4096];
        if (getcwd(buf, sizeof(buf)))
            saved_ = buf;
        if (chdir(dir.c_str()) != 0)
            saved_.clear();
    }
    ~ScopedCwd() {
        if (!saved_.empty() && chdir(saved_.c_str()) != 0) {
        }
    }

  private:
    std::string saved_;
};

// A Config with the defaults, its basePath moved to base (ending in '/');
// it replaces (and deletes) the previous one.
inline Config* makeConfig(const std::string& base) {
    delete globalConfig;
    globalConfig = new Config();
    globalConfig->setDefaults();
    globalConfig->basePath = base;
    globalConfig->dataPath = base + "uw1module";
    return globalConfig;
}

inline std::string currentDirectory() {
    char buf[4096];
    return getcwd(buf, sizeof(buf)) ? std::string(buf) : std::string();
}

} // namespace coretest
