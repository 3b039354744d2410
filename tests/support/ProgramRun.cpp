/*
 * Runs the copied executable in a child process, waits for it to end or for the deadline to pass,
 * and reads back what it left on disk. The constructor has to put the executable in place before a
 * run. Each run replaces the stored stderr text, while the log is read from its file at each call.
 * Two helpers build and search script text, and the frame methods compare decoded pictures by
 * colour, leaving alpha out.
 */
#include "ProgramRun.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "../shell/LogLines.h"

namespace testsupport {

namespace fs = std::filesystem;

ProgramRun::ProgramRun(bool withModule) {
    exe_ = dir_.file("zolt");
    fs::copy_file(ZOLT_EXECUTABLE, exe_);
    if (withModule)
        fs::create_directory_symlink(binaryDir() + "/bin/uw1module", dir_.file("uw1module"));
}

void ProgramRun::write(const std::string& name, const std::string& bytes) {
    EXPECT_TRUE(writeFile(dir_.file(name), bytes)) << name;
}

void ProgramRun::copyIn(const std::string& from, const std::string& name) {
    fs::copy_file(from, dir_.file(name), fs::copy_options::overwrite_existing);
}

int ProgramRun::run(const std::string& script, std::chrono::seconds deadline) {
    write("script.txt", script);
    return runScriptFile(dir_.file("script.txt"), deadline);
}

int ProgramRun::runScriptFile(const std::string& scriptPath, std::chrono::seconds deadline) {
    const std::string errPath = dir_.file("stderr.txt");
    pid_t pid = fork();
    if (pid == 0) {
        // From here to execl only the child is changed, so the test's own folder, stderr and
        // environment stay as they were. The codes 101 to 103 tell which step failed, and _exit
        // leaves without flushing stdio buffers copied from the parent.
        if (chdir(startFolder_.empty() ? dir_.path().c_str() : startFolder_.c_str()) != 0)
            _exit(101);
        if (!freopen(errPath.c_str(), "w", stderr))
            _exit(102);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("ZOLT_HEADLESS", "1", 1);
        setenv("ZOLT_AUTOMATION", scriptPath.c_str(), 1);
        execl(exe_.c_str(), exe_.c_str(), (char*)nullptr);
        _exit(103);
    }
    // Stays -1 when the loop ends by the deadline.
    int exitCode = -1, status = 0;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (true) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // A death by signal is reported as 128 plus its number, so signal 11 gives 139.
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            // This wait blocks until the killed child is reaped, so no zombie stays and its stderr
            // file is finished before it is read.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stderr_ = readFile(errPath);
    return exitCode;
}

std::vector<std::string> ProgramRun::log() const {
    return logLinesAfterFirst(readFile(dir_.file("zolt_log.txt")));
}

std::string afterTurns(int turns, int ms, const std::string& command) {
    std::string lines;
    // Two lines a turn, the command replacing the last motion: afterTurns(2, 50, "x") gives "+50ms
    // mouse move 0 0", "+1 mouse move 0 0", "+50ms mouse move 0 0", "+1 x". With no turns the
    // command is left out too.
    for (int turn = 1; turn <= turns; ++turn)
        lines += "+" + std::to_string(ms) + "ms mouse move 0 0\n+1 " +
                 (turn < turns ? std::string("mouse move 0 0") : command) + "\n";
    return lines;
}

int lineOf(const std::string& script, const std::string& command) {
    int number = 1;
    for (size_t at = 0; at < script.size(); ++number) {
        size_t end = script.find('\n', at);
        if (end == std::string::npos)
            end = script.size();
        const std::string line = script.substr(at, end - at);
        const size_t space = line.find(' ');
        // The text after the first space must match whole, so "+1 quit" is found as "quit". Lines
        // without a space still count towards the number.
        if (space != std::string::npos && line.compare(space + 1, std::string::npos, command) == 0)
            return number;
        at = end + 1;
    }
    ADD_FAILURE() << "no line '" << command << "' in the script";
    return 0;
}

bool CapturedFrame::load(const std::string& path) {
    int n = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!px)
        return false;
    // Four channels were asked for, so there are w * h * 4 bytes whatever the file holds.
    rgba.assign(px, px + static_cast<size_t>(w) * h * 4);
    stbi_image_free(px);
    return true;
}

int CapturedFrame::lit() const {
    int n = 0;
    // The three channels together must exceed 30: (10, 10, 10) is not lit, (11, 10, 10) is.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        n += rgba[i] + rgba[i + 1] + rgba[i + 2] > 30;
    return n;
}

int CapturedFrame::differingPixels(const CapturedFrame& o) const {
    int n = 0;
    for (size_t i = 0; i + 3 < rgba.size() && i + 3 < o.rgba.size(); i += 4)
        n += rgba[i] != o.rgba[i] || rgba[i + 1] != o.rgba[i + 1] || rgba[i + 2] != o.rgba[i + 2];
    return n;
}

} // namespace testsupport
