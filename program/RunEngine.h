// The whole run between window creation and window destruction: start-up in
// its fixed order, the main loop with one window message per pass, and the
// two shutdown steps that save state. The program, the tests and the
// benchmarks all start, run and stop the engine through these phases.
#pragma once

#include <functional>
#include <string>

class Config;
class InputInterface;
class FontManager;
class KeyBindingTable;

// The one font manager, as FontManager::instance returns it.
extern FontManager* globalFontManager;

// Called once by WinMain: startEngine, the main loop, stopEngine. Returns
// after the main loop, or at once when the input driver could not be made; a
// graphics driver that cannot start ends the process with exit code 1, a data
// folder that cannot be used with DATA_FOLDER_EXIT_CODE.
void runEngine();

// What a caller other than the program may vary in start-up; the program
// takes the defaults.
struct EngineStart {
    // Set, it takes the place of loading config.cfg from the program's
    // folder: the caller's settings on top of the defaults.
    std::function<void(Config&)> settings;
    // The table the input driver starts with; the game's own when null.
    KeyBindingTable* bindings = nullptr;
    // False leaves startApplication to the caller, for a test that looks at
    // the engine before the game is built.
    bool application = true;
};

// Start-up: the log, the settings, both drivers, the mouse modes, the font
// manager, the game clock, a start camera and the application. False when
// the input driver could not be made (already reported): then neither the
// loop nor stopEngine may run.
bool startEngine(const EngineStart& start = {});

// The mouse modes as start-up leaves them: the view mode, with the cursor
// mode on top of it when asked for. Once, after both drivers exist.
void startMouseModes(bool cursor);

// The check of the data folder (see checkDataFolder), then the application's
// instance and its init: the world, the player, the game's settings file, the
// game mode and the front end.
void startApplication();

// One pass of the main loop: while Config::running, update and draw; then
// one window message, whether or not the engine runs.
void runFrame();

// Passes until Config::quit is set.
void runMainLoop();

// The shutdown steps that save state: "stickySettings", then the
// application's cleanup.
void stopEngine();

// A new Dx9Driver in globalGfxDriver, then its initialisation; returns only
// on success.
void createGraphicsDriver();

// The exit code of a start-up whose data folder cannot be used.
constexpr unsigned DATA_FOLDER_EXIT_CODE = 3;

// Returns when the data roots hold the material and the level list; else
// says which setting to mend (the log, stderr and a message box) and ends
// the process with DATA_FOLDER_EXIT_CODE.
void checkDataFolder();

// A new Dx9InputDriver; returned whether or not ok came back true.
InputInterface* createInputDriver(bool& ok);

// Takes and handles at most one window message; WM_QUIT sets Config::quit.
void pumpMessage();

// One progress line on an otherwise black frame, presented at once; used
// before the main loop exists.
void showStatusMessage(const std::string& text);
