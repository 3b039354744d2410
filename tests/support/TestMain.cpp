// The one main of every test executable: headless video and message boxes
// that record instead of blocking, whatever the environment says.
//
// The engine's singletons (file database, world, front end, mouse modes,
// window classes) live to the end of the process by design, so a test sees
// what an earlier test in the same process left behind. ctest runs each test
// in a process of its own; a binary run by hand with a selection of several
// tests does the same here: it lists the selected tests, then runs each one
// in a fresh copy of itself (in gtest's shuffled order when asked), and
// reports each failure with the output of that copy. A selection of one test,
// --gtest_list_tests, or ZOLT_TEST_IN_PROCESS=1 runs in this process as gtest
// alone would (under a debugger, for example).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Defined in sanitizer builds only (the leak checker's settings); see there.
extern "C" void zoltCheckLeaksNow() __attribute__((weak));

namespace {

int runInThisProcess() {
    const int result = RUN_ALL_TESTS();
    if (zoltCheckLeaksNow)
        zoltCheckLeaksNow();
    return result;
}

const char* const IN_PROCESS = "ZOLT_TEST_IN_PROCESS";

struct Outcome {
    int status = 0;     // waitpid status
    std::string output; // everything the copy wrote on stdout and stderr
    bool started = false;
};

// Runs this executable again with `args` (argv[0] first) and ZOLT_TEST_IN_PROCESS
// set, its stdout and stderr going to one file, so nothing the copy leaves
// running can keep the parent waiting on a pipe.
Outcome runCopy(const std::vector<std::string>& args) {
    Outcome out;
    char path[] = "/tmp/zolt-test-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        out.output = "cannot create a file for the test's output\n";
        return out;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
        setenv(IN_PROCESS, "1", 1);
        // The parent has already applied these; in the copy they would
        // repeat, reorder or overwrite what the parent controls.
        for (const char* name : {"GTEST_FILTER", "GTEST_REPEAT", "GTEST_SHUFFLE", "GTEST_OUTPUT",
                                 "GTEST_FAIL_FAST", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"})
            unsetenv(name);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        std::perror("execv");
        _exit(127);
    }
    close(fd);
    if (pid < 0) {
        unlink(path);
        out.output = "cannot start a process for the test\n";
        return out;
    }
    out.started = true;
    while (waitpid(pid, &out.status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    out.output = text.str();
    unlink(path);
    return out;
}

bool passed(const Outcome& o) {
    return o.started && WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0;
}

std::string describeEnd(const Outcome& o) {
    if (!o.started)
        return "not started";
    if (WIFSIGNALED(o.status))
        return "killed by signal " + std::to_string(WTERMSIG(o.status));
    if (WIFEXITED(o.status))
        return "exit code " + std::to_string(WEXITSTATUS(o.status));
    return "ended abnormally";
}

// Full names from --gtest_list_tests output: a suite line "Suite." (perhaps
// followed by "  # TypeParam = ..."), then its tests indented by two spaces.
std::vector<std::string> parseList(const std::string& text) {
    std::vector<std::string> names;
    std::istringstream in(text);
    std::string line, suite;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        if (line.rfind("  ", 0) == 0) {
            if (suite.empty())
                continue;
            const size_t b = line.find_first_not_of(' ');
            const size_t e = line.find_first_of(" \t", b);
            names.push_back(suite + line.substr(b, e == std::string::npos ? std::string::npos : e - b));
        } else {
            const size_t e = line.find_first_of(" \t");
            const std::string token = line.substr(0, e);
            suite = (!token.empty() && token.back() == '.') ? token : std::string();
        }
    }
    return names;
}

// A filter naming one test exactly is what ctest passes for each test; it
// needs no listing and no copy.
bool namesOneTest(const std::string& filter) {
    return !filter.empty() && filter.find_first_of("*?:-") == std::string::npos &&
           filter.find('.') != std::string::npos;
}

bool isFlag(const std::string& arg, const char* name) {
    for (const char* prefix : {"--gtest_", "-gtest_", "/gtest_"}) {
        const std::string p = std::string(prefix) + name;
        if (arg == p || arg.rfind(p + "=", 0) == 0)
            return true;
    }
    return false;
}

int runIsolated(const std::vector<std::string>& original) {
    // gtest flags that the copies take as given (colour, exception catching,
    // break on failure, death-test style, disabled tests, ...); selection,
    // order, repetition and report files stay with this process.
    std::vector<std::string> passOn{original[0]};
    for (size_t i = 1; i < original.size(); ++i) {
        const std::string& a = original[i];
        if (isFlag(a, "filter") || isFlag(a, "shuffle") || isFlag(a, "random_seed") || isFlag(a, "repeat") ||
            isFlag(a, "output") || isFlag(a, "list_tests") || isFlag(a, "fail_fast") ||
            isFlag(a, "recreate_environments_when_repeating"))
            continue;
        passOn.push_back(a);
    }
    const std::string filter = GTEST_FLAG_GET(filter);

    std::vector<std::string> listArgs = passOn;
    listArgs.push_back("--gtest_filter=" + filter);
    listArgs.push_back("--gtest_list_tests");
    const Outcome listing = runCopy(listArgs);
    if (!passed(listing)) {
        std::printf("Listing the tests failed (%s):\n%s", describeEnd(listing).c_str(),
                    listing.output.c_str());
        return 1;
    }
    std::vector<std::string> tests = parseList(listing.output);
    if (tests.size() <= 1 && GTEST_FLAG_GET(repeat) == 1)
        return runInThisProcess();
    if (!GTEST_FLAG_GET(output).empty())
        std::printf("Note: each test runs in a process of its own; --gtest_output is not written.\n");

    int seed = GTEST_FLAG_GET(random_seed);
    if (seed == 0)
        seed = static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() % 99999 + 1);
    const int repeat = GTEST_FLAG_GET(repeat);
    const bool shuffle = GTEST_FLAG_GET(shuffle);
    const bool failFast = GTEST_FLAG_GET(fail_fast);

    int failedTotal = 0;
    for (int round = 0; repeat < 0 || round < std::max(repeat, 1); ++round) {
        if (repeat != 1)
            std::printf("\nRepeating all tests (iteration %d) . . .\n\n", round + 1);
        std::vector<std::string> order = tests;
        if (shuffle) {
            std::printf("Note: Randomizing tests' orders with a seed of %d .\n", seed + round);
            std::mt19937 rng(static_cast<unsigned>(seed + round));
            std::shuffle(order.begin(), order.end(), rng);
        }
        std::printf("[==========] Running %zu tests, each in a process of its own.\n", order.size());
        std::vector<std::string> failed;
        size_t skipped = 0, ran = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& name : order) {
            std::printf("[ RUN      ] %s\n", name.c_str());
            std::fflush(stdout);
            std::vector<std::string> args = passOn;
            args.push_back("--gtest_filter=" + name);
            const auto t0 = std::chrono::steady_clock::now();
            const Outcome o = runCopy(args);
            const long ms = static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
                    .count());
            ++ran;
            if (!passed(o)) {
                std::printf("%s", o.output.c_str());
                std::printf("[  FAILED  ] %s (%ld ms, %s)\n", name.c_str(), ms, describeEnd(o).c_str());
                failed.push_back(name);
                if (failFast)
                    break;
            } else if (o.output.find("[  SKIPPED ] " + name) != std::string::npos) {
                std::printf("[  SKIPPED ] %s (%ld ms)\n", name.c_str(), ms);
                ++skipped;
            } else {
                std::printf("[       OK ] %s (%ld ms)\n", name.c_str(), ms);
            }
            std::fflush(stdout);
        }
        const long total = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count());
        std::printf("[==========] %zu tests ran. (%ld ms total)\n", ran, total);
        std::printf("[  PASSED  ] %zu tests.\n", ran - failed.size() - skipped);
        if (skipped)
            std::printf("[  SKIPPED ] %zu tests.\n", skipped);
        if (!failed.empty()) {
            std::printf("[  FAILED  ] %zu tests, listed below:\n", failed.size());
            for (const std::string& name : failed)
                std::printf("[  FAILED  ] %s\n", name.c_str());
            std::printf("\n%2zu FAILED TESTS\n", failed.size());
        }
        failedTotal += static_cast<int>(failed.size());
        if (failFast && !failed.empty())
            break;
    }
    std::fflush(stdout);
    return failedTotal == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ZOLT_HEADLESS", "1", 1);
    // The software GL driver starts a rasterizer thread per core (and as many
    // helpers) in every process that opens a window; with one test process
    // per core that is hundreds of threads fighting for the machine, and in
    // sanitizer builds dozens of threads for the leak checker to stop, which
    // now and then crashed the checker. Drawing on the calling thread gives
    // the same pixels; the program copies the tests start inherit it.
    setenv("LP_NUM_THREADS", "0", 0);
    const std::vector<std::string> original(argv, argv + argc);
    ::testing::InitGoogleTest(&argc, argv);

    const char* inProcess = std::getenv(IN_PROCESS);
    const bool alone = (inProcess && std::strcmp(inProcess, "0") != 0) || GTEST_FLAG_GET(list_tests) ||
                       namesOneTest(GTEST_FLAG_GET(filter)) || std::getenv("GTEST_TOTAL_SHARDS") != nullptr;
    if (alone)
        return runInThisProcess();
    return runIsolated(original);
}
