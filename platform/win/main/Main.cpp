// The process entry on this platform: starts the automation script when one
// is named, then hands the program's WinMain an instance handle and the
// arguments after the program name, and returns its exit code.
#include "winuser.h"
#include "zolt_platform/win_testing.h"

#include <string>

// Defined in sanitizer builds only, beside the leak checker's settings: the
// leak check, run here while the graphics driver's threads are still idle.
extern "C" void zoltCheckLeaksNow() __attribute__((weak));

namespace {
// Its address is the instance handle: unique in the process and never null.
char instanceMarker;
} // namespace

int main(int argc, char** argv) {
    // A script that cannot run as written would leave a test waiting for a
    // close that never comes; its errors are on stderr.
    if (!zoltStartAutomationFromEnvironment())
        return 2;
    std::string arguments;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            arguments += ' ';
        const std::string a = argv[i];
        arguments += a.find(' ') == std::string::npos ? a : "\"" + a + "\"";
    }
    const int result =
        WinMain(reinterpret_cast<HINSTANCE>(&instanceMarker), nullptr, arguments.data(), SW_SHOWDEFAULT);
    if (zoltCheckLeaksNow)
        zoltCheckLeaksNow();
    return result;
}
