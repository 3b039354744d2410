// The game's top object, driven by start-up and the main loop: the start of
// the game, one update and one render per frame, the switch between game mode
// (gravity, collision, the 2-D interface and the cursor) and fly mode, the
// debug text overlay, and the player's place kept in "zolt_settings.stk"
// between runs. One instance, made on first use and never destroyed.
#pragma once

#include "core/Types.h"

class InStream;

class Application {
  public:
    static Application* instance();

    // Once, from start-up, after the drivers, the mouse modes, the fonts and
    // a first camera exist. Builds the front end (the welcome lines).
    void init();
    // A game-mode request where the player cannot stand on a floor gives fly
    // mode. Every entry into game mode pushes the cursor mouse mode, every
    // entry into fly mode pops one; a game-mode request in game mode only
    // puts the player on the floor again.
    void setGameMode(bool game);
    // Once per frame: the clocks in Config, the frame rate, the front end.
    virtual void update();
    // Once per frame between the driver's begin and end of frame.
    virtual void render();
    // Once, after the main loop: the settings file when sticky settings are on.
    void cleanup();

    // Applies a settings record to the player, the mouse and level; false
    // (nothing changed) for anything but a whole, sane version-5 record.
    static bool readSettings(InStream& stream, int& level);

    i32 framesCounted = 0;
    float secondsCounted = 0.0f;
    float framesPerSecond = 0.0f;
    bool gameMode = false;

    static constexpr i32 SETTINGS_VERSION = 5;
    static constexpr u32 SETTINGS_SIZE = 48;

  private:
    Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
};
