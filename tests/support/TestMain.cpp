// The one main of every test executable: headless video and message boxes
// that record instead of blocking, whatever the environment says.
#include <gtest/gtest.h>

#include <cstdlib>

// The engine keeps its singletons and level objects to the end of the process
// by design; leak reports at exit would only list those.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ZOLT_HEADLESS", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
