#include "frontend/Application.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "core/Config.h"
#include "core/Log.h"
#include "core/MathUtils.h"
#include "core/Platform.h"
#include "core/Stream.h"
#include "core/Vector3.h"
#include "frontend/FrontEnd.h"
#include "frontend/ObjectMessageReceiver.h"
#include "graphics/GfxDriver.h"
#include "objects/LinkFire.h"
#include "overlay/FontManager.h"
#include "shell/InputInterface.h"
#include "shell/MouseControl.h"
#include "world/Player.h"
#include "world/World.h"
#include "world/WorldUnits.h"

namespace {

const char* const SETTINGS_FILE = "zolt_settings.stk";

const char* const WELCOME_LINES[] = {
    "Welcome to ZOLT demo - https://zolt.example.org/",
    "",
    "Use 'F5' to toggle between 'game mode' and 'fly mode'",
    "Navigate using ASWD (use Q and E to move up/down when in 'fly mode')",
    "Use the stairs to move between levels (or use +/- when in fly mode)",
    "Try the original UW controls for everything else - it might just work!",
    "",
    "Refer to the readme file for further information - enjoy!!",
};

bool finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The view mode turns the camera from its stored angles, which still hold
// the look of the previous flight (or none): starting them from the current
// look keeps the view where the player was looking when fly mode begins.
void aimViewModeAtLook() {
    Vector3 look;
    Player::instance()->lookDirection(&look);
    if (!finite(look) || look.length() < 1e-5f)
        return;
    look.normalize();
    const double H = 1.5707963705062866;
    const double p = std::acos(clamp(-1.0, 1.0, static_cast<double>(look.y)));
    const double pitch = globalConfig->invertMouse ? H - p : p - H;
    const bool vertical = std::fabs(look.x) < 1e-6f && std::fabs(look.z) < 1e-6f;
    const double yaw = vertical ? 0.0 : std::atan2(static_cast<double>(look.x), -static_cast<double>(look.z));
    MouseControl::ViewMouseMode::instance()->aimAt(yaw, pitch);
}

} // namespace

Application* Application::instance() {
    static Application* application = new Application();
    return application;
}

bool Application::readSettings(InStream& stream, int& level) {
    // A short record would read as -1.0 positions and look directions, and a
    // damaged one may hold NaN or a zero look: either would go straight into
    // the camera, so anything but a whole, sane record is ignored.
    if (stream.getSize() < SETTINGS_SIZE || stream.readInt() != SETTINGS_VERSION)
        return false;
    const Vector3 feet = stream.readVector3();
    const Vector3 look = stream.readVector3();
    double mouse[3];
    for (double& m : mouse)
        m = stream.readFloat();
    const float speed = stream.readFloat();
    const i32 storedLevel = stream.readInt();
    if (!finite(feet) || !finite(look) || look.length() == 0.0f || !std::isfinite(speed) ||
        !std::isfinite(mouse[0]) || !std::isfinite(mouse[1]) || !std::isfinite(mouse[2]))
        return false;
    Player* player = Player::instance();
    player->setPosition(feet);
    player->setLookDirection(look);
    if (globalInputDriver)
        globalInputDriver->setMousePosition(mouse);
    player->speed = speed;
    level = storedLevel;
    return true;
}

void Application::init() {
    logLine("*** Initializing application: ***");
    framesCounted = 0;
    secondsCounted = 0.0f;
    framesPerSecond = 0.0f;
    // Before the world loads: an object that prints before the front end
    // exists builds it, as every print does.
    installObjectMessageReceiver();

    World* world = World::instance();
    world->load();

    Player* player = Player::instance();
    player->setPosition(Vector3(11992.0f, 755.0f, 845.0f));
    player->setLookDirection(Vector3(0.0f, 0.0f, 1.0f));

    int level = 0;
    if (globalConfig->stickySettings) {
        // Read where cleanup writes it: a file of that name in the current
        // folder or the data would otherwise win over the one the game keeps.
        const std::string path = globalConfig->basePath + SETTINGS_FILE;
        FileInStream* stream = new FileInStream(path);
        if (stream->isValid() && stream->path == path)
            readSettings(*stream, level);
        delete stream;
    }
    if (level < 0 || level >= world->maps.count)
        level = 0;

    player->activateCamera();
    world->setLevel(level);
    setGameMode(true);

    // The first use of the front end builds it.
    for (const char* line : WELCOME_LINES)
        FrontEnd::instance()->addMessage(line, UI_PALETTE[UI_WHITE]);

    FrontEnd::instance()->startCutscene("splash", -1, -1, true, true);
}

void Application::setGameMode(bool game) {
    const bool wasGameMode = gameMode;
    gameMode = game;
    if (game && !World::instance()->dropPlayerOnFloor())
        gameMode = false;

    Player* player = Player::instance();
    if (gameMode) {
        globalConfig->collision = true;
        globalConfig->gameMode = true;
        globalConfig->showGui = true;
        player->speed = 2800.0f;
        player->turnRate = 9.424778f;
        player->speedFactor = 1.0f;
        player->turnFactor = 1.0f;
        globalConfig->hardwareCursor = false;
        // Staying in game mode (a level change puts the player on the new
        // floor) keeps the one cursor mode on the view: a second one would
        // leave the cursor on top once F5 pops for fly mode.
        if (!wasGameMode)
            MouseControl::pushMode(MOUSE_MODE_CURSOR);
        globalConfig->cursorMode = true;
    } else {
        aimViewModeAtLook();
        MouseControl::popMode();
        globalConfig->cursorMode = false;
        globalConfig->collision = false;
        globalConfig->gameMode = false;
        globalConfig->showGui = false;
        player->speed = 8000.0f;
    }
}

namespace {

// The tile of a position for the debug lines, saturated as the map's own
// conversions are: a saved place far off the level must not overflow the
// integer.
int overlayTile(float v) {
    const float t = v / TILE_SIZE;
    if (!(t > -1000000.0f))
        return -1000000;
    if (t > 1000000.0f)
        return 1000000;
    return static_cast<int>(t);
}

} // namespace

void Application::update() {
    globalConfig->timeMs = timeGetTime();
    globalConfig->tickClock();
    // Every link fire of the frame, the player's, the level's and the
    // conversation's, draws on one budget.
    LinkFire::newFrame();

    framesCounted += 1;
    secondsCounted += globalConfig->frameTime;
    if (secondsCounted > 1.0f) {
        framesPerSecond = static_cast<float>(framesCounted) / secondsCounted;
        framesCounted = 0;
        secondsCounted = 0.0f;
    }

    FrontEnd::instance()->update();
}

void Application::render() {
    globalGfxDriver->clear(Color(0.0f, 0.0f, 0.0f, 255.0f), CLEAR_ALL);
    FrontEnd::instance()->render();

    FontManager* fonts = FontManager::instance();
    if (globalConfig->debugOutput) {
        globalGfxDriver->resetState();
        fonts->selectFont("bookmanoldstyle-16");
        fonts->setColor("white");
        fonts->alignment = ALIGN_LEFT;
        const int step = fonts->lineHeight() + 3;
        if (!globalConfig->showGui) {
            Player* player = Player::instance();
            World* world = World::instance();
            Vector3 look;
            player->lookDirection(&look);
            const int x = 5;
            int y = 5;
            drawTextf(fonts, x, y, "FPS: %i", static_cast<int>(framesPerSecond));
            y += step;
            drawTextf(fonts, x, y, "Pos=%s - lookDir=%s\n", player->feet.toString().c_str(),
                      look.toString().c_str());
            y += step;
            drawTextf(fonts, x, y, "LookRot: %f - uwdir: %i", player->lookRotation(), player->uwDirection());
            y += step;
            drawTextf(fonts, x, y, "Level %i - tile position (%i,%i)", world->currentLevel + 1,
                      overlayTile(player->feet.x), overlayTile(player->feet.z));
            y += step;
            drawTextf(fonts, x, y, "Speed: %f", player->speed);
            y += step;
            drawTextf(fonts, x, y, "Faces: %i - vertices: %i", globalGfxDriver->triangleCount,
                      globalGfxDriver->vertexCount);
        }
    }
    fonts->flushAll();
}

void Application::cleanup() {
    logLine("*** Cleaning application: ***");
    if (!globalConfig->stickySettings)
        return;
    FileOutStream* stream = new FileOutStream(globalConfig->basePath + SETTINGS_FILE);
    if (stream->isValid()) {
        Player* player = Player::instance();
        Vector3 look;
        player->lookDirection(&look);
        double mouse[3] = {0.0, 0.0, 0.0};
        if (globalInputDriver)
            globalInputDriver->getMousePosition(mouse);
        stream->writeInt(SETTINGS_VERSION);
        stream->writeVector3(player->feet);
        stream->writeVector3(look);
        for (double m : mouse)
            stream->writeFloat(static_cast<float>(m));
        stream->writeFloat(player->speed);
        stream->writeInt(World::instance()->currentLevel);
    }
    delete stream;
}
