#include "program/RunEngine.h"

#include <windows.h>
// windows.h defines a console mouse flag of this name; the window kit's
// event type of the same name is meant here.
#undef DOUBLE_CLICK

#include <cstdio>

#include <functional>
#include <memory>

#include "core/Config.h"
#include "core/FileDatabase.h"
#include "core/Log.h"
#include "core/Platform.h"
#include "frontend/Application.h"
#include "frontend/GameKeys.h"
#include "graphics/Dx9Driver.h"
#include "graphics/GfxDriver.h"
#include "overlay/FontManager.h"
#include "overlay/WindowManager.h"
#include "program/WinMain.h"
#include "shell/Camera.h"
#include "shell/Dx9InputDriver.h"
#include "shell/InputInterface.h"
#include "shell/MouseControl.h"

FontManager* globalFontManager = nullptr;

void createGraphicsDriver() {
    // Stored before init, so the window procedure already sees the driver
    // while the device is made and the window sized.
    globalGfxDriver = new Dx9Driver();
    if (!globalGfxDriver->init(globalInstanceHandle, globalWindowHandle)) {
        logLine("ERROR: Cannot initialize the graphics driver. Try chosing another screen resolution.");
        messageBox("ERROR",
                   "Failed to initialize the graphics driver. Try chosing another screen resolution.");
        ExitProcess(1);
    }
}

InputInterface* createInputDriver(bool& ok) {
    return new Dx9InputDriver(ok, globalWindowHandle, globalInstanceHandle);
}

void checkDataFolder() {
    FileDatabase* files = FileDatabase::instance();
    const bool materials = files->exists("materials.dat");
    const bool levels = files->exists("levels.dat");
    if (materials && levels)
        return;
    const std::string settings = globalConfig->basePath + "config.cfg";
    const std::string& unquoted = globalConfig->unquotedDataPath;
    const std::string& unterminated = globalConfig->unterminatedDataPath;
    std::string text;
    if (!unquoted.empty()) {
        text = "Cannot use the data folder: the value of \"*datapath\" in " + settings +
               " must stand in double quotes, as in: *datapath \"" + unquoted + "\"";
    } else if (!unterminated.empty()) {
        text = "Cannot use the data folder: the value of \"*datapath\" in " + settings +
               " has no closing double quote; write it as in: *datapath \"" + unterminated + "\"";
    } else {
        const char* missing = !materials && !levels ? "no materials.dat and no levels.dat"
                              : !materials          ? "no materials.dat"
                                                    : "no levels.dat";
        text = "Cannot use the data folder '" + globalConfig->dataPath + "' (\"*datapath\" in " + settings +
               "): " + missing + " found";
    }
    logLine("ERROR: %s", text.c_str());
    std::fprintf(stderr, "ERROR: %s\n", text.c_str());
    std::fflush(stderr);
    messageBox("ERROR", text.c_str());
    ExitProcess(DATA_FOLDER_EXIT_CODE);
}

void pumpMessage() {
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        return;
    if (message.message == WM_QUIT && globalConfig)
        globalConfig->quit = true;
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

void showStatusMessage(const std::string& text) {
    // These stay selected after the frame.
    if (globalFontManager) {
        globalFontManager->selectFont("bookmanoldstyle-16");
        globalFontManager->setColor("white");
        globalFontManager->alignment = ALIGN_LEFT;
    }
    if (!globalGfxDriver || !globalGfxDriver->beginScene())
        return;
    globalGfxDriver->clear(Color(0.0f, 0.0f, 0.0f, 255.0f), CLEAR_ALL);
    if (globalFontManager) {
        const float at[2] = {25.0f, 25.0f};
        globalFontManager->drawTextAt(at, text, 0, -1);
        globalFontManager->flushAll();
    }
    globalGfxDriver->endScene();
    globalGfxDriver->present();
}

namespace {

// Start-up's phases, in the order startEngine runs them.

void openLog() {
    globalLog = new Log("zolt_log.txt");
}

void loadSettings(const std::function<void(Config&)>& settings) {
    globalConfig = new Config();
    globalConfig->setDefaults();
    if (settings)
        settings(*globalConfig);
    else
        globalConfig->load(globalConfig->basePath + "config.cfg");
}

void installLastEffectManager() {
    Array<EffectManager*>& managers = globalGfxDriver->effectManagers;
    if (managers.count > 0)
        globalGfxDriver->installEffectManager(managers[managers.count - 1]);
}

// False when the driver could not be made; the driver object is kept all the
// same, for WinMain to delete.
bool startInputDriver() {
    bool ok = false;
    globalInputDriver = createInputDriver(ok);
    if (ok)
        return true;
    messageBox("Error", "Cannot create an inputdriver");
    logLine("ERROR: Failed to create input driver");
    return false;
}

void createFontManager() {
    // The manager only; no font is loaded until something draws text.
    globalFontManager = FontManager::instance();
}

void checkCompressedTextureCache() {
    if (!globalGfxDriver->compressedTexturesEnabled || !globalConfig->compressedTextures)
        return;
    gfxStatusMessageHook = showStatusMessage;
    globalGfxDriver->checkCompressedTextures();
}

// Taken before the application's init, so the first frame's time includes it.
void startGameClock() {
    globalConfig->startClock();
}

// Current until the player's camera is applied; nothing else points to it,
// so it goes with the run.
std::unique_ptr<Camera> startCamera;

void applyStartCamera() {
    startCamera =
        std::make_unique<Camera>(globalConfig->fieldOfView, static_cast<u32>(globalConfig->viewDistance));
    startCamera->setPosition(Vector3(0.0f, 0.0f, 0.0f));
    startCamera->apply();
}

// The main loop's two halves of a running pass.

// In cursor mode the window manager takes the pass when the pointer is over
// one of its windows or it captures the mouse; the application then stands
// still for that pass.
void updateFrame(VQ::WindowManager* windowManager) {
    bool windowsTakePass = false;
    if (MouseControl::getCurrentModeType() == MOUSE_MODE_CURSOR && globalInputDriver) {
        double mouse[3];
        globalInputDriver->getMousePosition(mouse);
        const float pointer[2] = {static_cast<float>(mouse[0]), static_cast<float>(mouse[1])};
        windowsTakePass = windowManager->isOverWindow(pointer) || windowManager->capturing;
    }
    if (windowsTakePass) {
        windowManager->update();
    } else {
        windowManager->deactivateInput();
        Application::instance()->update();
    }
}

// A device that is lost or being reset draws nothing in this pass.
void renderFrame(VQ::WindowManager* windowManager) {
    if (!globalGfxDriver->beginScene())
        return;
    Application::instance()->render();
    windowManager->render();
    globalGfxDriver->endScene();
    globalGfxDriver->present();
}

} // namespace

void startMouseModes(bool cursor) {
    MouseControl::init();
    MouseControl::pushMode(MOUSE_MODE_VIEW);
    if (cursor)
        MouseControl::pushMode(MOUSE_MODE_CURSOR);
}

void startApplication() {
    // The world is built from the data folder's material and level lists;
    // without them the game would be a black window that runs for ever.
    checkDataFolder();
    Application::instance()->init();
}

bool startEngine(const EngineStart& start) {
    openLog();
    loadSettings(start.settings);
    createGraphicsDriver();
    installLastEffectManager();
    createGameKeyBindings();
    if (!startInputDriver())
        return false;
    startMouseModes(globalConfig->cursorMode);
    globalInputDriver->setBindings(start.bindings ? start.bindings : gameKeyBindings, 0);
    createFontManager();
    checkCompressedTextureCache();
    startGameClock();
    applyStartCamera();
    if (start.application)
        startApplication();
    return true;
}

void runFrame() {
    if (globalConfig->running) {
        globalConfig->frameCount += 1;
        // The first call loads the window manager's two fonts.
        VQ::WindowManager* windowManager = VQ::WindowManager::instance();
        updateFrame(windowManager);
        renderFrame(windowManager);
    }
    pumpMessage();
}

void runMainLoop() {
    while (!globalConfig->quit)
        runFrame();
}

void stopEngine() {
    globalConfig->saveStickySettings();
    Application::instance()->cleanup();

    // Nothing may be left pointing at the start camera once it is gone.
    if (globalCurrentCamera == startCamera.get())
        globalCurrentCamera = nullptr;
    startCamera.reset();
}

void runEngine() {
    if (!startEngine())
        return;
    runMainLoop();
    stopEngine();
}
