// The whole run between window creation and window destruction: start-up in
// its fixed order, the main loop with one window message per pass, and the
// two shutdown steps that save state.
#pragma once

#include <string>

class InputInterface;
class FontManager;

// The one font manager, as FontManager::instance returns it.
extern FontManager* globalFontManager;

// Called once by WinMain. Returns after the main loop, or at once when the
// input driver could not be made; a graphics driver that cannot start ends
// the process with exit code 1, a data folder that cannot be used with
// DATA_FOLDER_EXIT_CODE.
void runEngine();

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

// Passes until Config::quit is set: update and draw while Config::running,
// then one window message.
void runMainLoop();

// Takes and handles at most one window message; WM_QUIT sets Config::quit.
void pumpMessage();

// One progress line on an otherwise black frame, presented at once; used
// before the main loop exists.
void showStatusMessage(const std::string& text);
