// The input driver on DirectInput 8: the system keyboard and mouse in
// buffered mode, non-exclusive and foreground, read once a frame.
#pragma once

#include <dinput.h>

#include "shell/HashTableInputDriver.h"

class Dx9InputDriver : public HashTableInputDriver {
  public:
    // ok tells whether every step worked; the object exists either way, and
    // a half-made driver answers its device operations with false.
    Dx9InputDriver(bool& ok, HWND window, HINSTANCE instance);
    ~Dx9InputDriver() override;

    bool acquireKeyboard() override;
    bool acquireMouse() override;
    bool unacquireKeyboard() override;
    bool unacquireMouse() override;
    // Keyboard then mouse, both always; true when both were read.
    bool poll(u32 userData) override;

    bool pollKeyboard(u32 userData);
    bool pollMouse(u32 userData);

    static constexpr DWORD KEYBOARD_BUFFER_SIZE = 15;
    static constexpr DWORD MOUSE_BUFFER_SIZE = 30;

  private:
    LPDIRECTINPUTDEVICE8A keyboard = nullptr;
    DIDEVICEOBJECTDATA* keyboardBuffer = nullptr;
    DWORD keyboardBufferSize = 0;
    LPDIRECTINPUTDEVICE8A mouse = nullptr;
    DIDEVICEOBJECTDATA* mouseBuffer = nullptr;
    DWORD mouseBufferSize = 0;
    LPDIRECTINPUT8A directInput = nullptr;
    // Records may be missing (lost while not acquired, or dropped by an
    // overflow): held codes that are up by now get released at the next read.
    bool keyboardNeedsSync = false;
    bool mouseNeedsSync = false;
};

// "OK", the platform's description of a DirectInput result, or "N/A - "
// and the value in eight hexadecimal digits; new[]: the caller delete[]s it.
char* dinputErrorText(HRESULT code);
