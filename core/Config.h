// Settings of a run and the run state every subsystem shares, reached through
// globalConfig. Start-up creates it after the log, calls setDefaults, then
// load(basePath + "config.cfg"); at every normal end saveStickySettings.
#pragma once

#include <string>

#include "core/Types.h"

// The three paths (first part of Config).
struct PathSettings {
    std::string basePath;   // program directory with trailing separator
    std::string dataPath;   // first file-database root
    std::string enginePath; // second file-database root (empty: none)
};

// The control fields (last part of Config); set by construction only.
struct ControlSettings {
    ControlSettings();

    int mouseSpeed;
    bool hardwareCursor;
    bool cursorMode;
    bool invertMouse;
    bool spareControlFlag; // carried by "stickySettings"
    float controlTuning[5];
};

// The run, display, camera and clock fields, with their defaults; setDefaults
// puts every one of them back to these values.
struct RunSettings {
    bool running = true;
    bool quit = false;
    int screenWidth = 1024;
    int screenHeight = 768;
    bool fullscreen = true;
    bool vsync = true;
    bool compressedTextures = false;
    bool useTemporaryRenderTarget = false;
    bool frameFence = true;
    int frameFenceMode = 1;
    int viewDistance = 20000;
    float fieldOfViewDegrees = 85.0f;
    float fieldOfView = 1.4835298f;
    int frameCount = 0;
    float time = 0.0f;      // seconds of the game's clock (Config::clockOrigin)
    float frameTime = 0.0f; // seconds since the previous update
    u32 timeMs = 0;         // milliseconds, from timeGetTime
    float physicsRate = 60.0f;
    bool collision = false;
    bool gameMode = false;
    bool spareModeFlag = true;
    bool showGui = true;
    bool stickySettings = false;
    bool debugOutput = false;
};

class Config : public PathSettings, public RunSettings, public ControlSettings {
  public:
    // Builds the empty paths and every default; setDefaults, which start-up
    // calls right after, also computes the program and data paths.
    Config();

    // The defaults of every field except the control ones; basePath is
    // computed first (getApplicationDirectory) and dataPath from it.
    void setDefaults();

    // Reads a "config.cfg" text (opened through the FileInStream lookup); a
    // missing or empty file leaves every field as it was.
    void load(const std::string& path);

    // Writes the 14 little-endian bytes of "stickySettings" into basePath.
    void saveStickySettings();

    // The game's clock counts from the settings' creation, the program's
    // start, so that its float copy `time` keeps a fine step for a long game
    // however long the machine has been up. startClock sets it to now;
    // tickClock moves it on and sets frameTime from the double clock, which
    // keeps its precision however long the game runs.
    void startClock();
    void tickClock();
    double clockOrigin = 0.0;  // getTimeSeconds at the settings' creation
    double clockSeconds = 0.0; // the game's clock at the last start or tick

    // What stood where "*datapath" wanted a double-quoted value, to the end
    // of its line or the next key (the data path is then empty); empty when
    // the value was quoted. Kept so that start-up can tell the player what
    // to write instead.
    std::string unquotedDataPath;
    // What followed "*datapath"'s start quote, to the end of its line, when
    // no end quote came after it; empty otherwise.
    std::string unterminatedDataPath;
};

// Null until start-up creates the one Config.
extern Config* globalConfig;
