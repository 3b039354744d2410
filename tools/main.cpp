// zolt_datagen PROGRAM_DIR [FULL_MODULE_DIR]
// Writes PROGRAM_DIR/config.cfg and PROGRAM_DIR/uw1module/, and the
// full-size benchmark module when a second folder is given.
#include "DemoModule.h"

#include <chrono>
#include <cstdio>
#include <exception>

// Exit status is 0 on success, 1 when an exception ends the work and 2 for a wrong number of
// arguments.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s PROGRAM_DIR [FULL_MODULE_DIR]\n", argv[0]);
        return 2;
    }
    try {
        auto start = std::chrono::steady_clock::now();
        // The demo module comes first; if writing it throws, the full-size module is not started.
        auto demo = datagen::writeDemoModule(argv[1]);
        std::printf("demo module: %zu levels, %zu objects, %zu files, %zu bytes\n", demo.levelFiles.size(),
                    demo.objects, demo.files, demo.bytes);
        if (argc == 3) {
            auto full = datagen::writeFullModule(argv[2]);
            std::printf("full-size module: %zu levels, %zu objects, %zu files, %zu bytes\n",
                        full.levelFiles.size(), full.objects, full.files, full.bytes);
        }
        // Covers both modules when two folders are given, as the clock started before the first.
        // The steady clock is unaffected by changes to the system time.
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("generated in %.2f s\n", seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zolt_datagen: %s\n", e.what());
        return 1;
    }
    return 0;
}
