// All device-independent input logic: button state, modifier bits, dispatch
// to the installed binding table, key repeat, mouse position and ranges. The
// devices themselves are the subclass's.
#pragma once

#include "shell/ButtonCode.h"
#include "shell/InputInterface.h"

class HashTableInputDriver : public InputInterface {
  public:
    HashTableInputDriver();
    ~HashTableInputDriver() override;

    void reset() override;
    void setMouseRange(MouseRange* range, u32 unused) override;
    MouseRange* getMouseRange() override;
    void setBindings(KeyBindingTable* table, u32 userData) override;
    KeyBindingTable* getBindings() override;
    void releaseAll(u32 userData) override;
    bool isDown(u16 code) override;
    bool wasPressed(u16 code) override;
    double* getMousePosition(double out[3]) override;
    void setMousePosition(const double position[3]) override;
    Vector3* getPickRay(Vector3* out, const Matrix* projection) override;
    // (0, 0, 0) without a range, else clamped to it.
    virtual void clampMousePosition();
    // Button and repeat state; the position stays.
    virtual void clearState();

    // Nothing without a range; else moved (or, absolute, set) by the scaled
    // delta and clamped.
    void moveMouse(const double delta[3]);
    static bool isModifierKey(u16 code);
    void dispatchButton(u32 userData, u16 code, bool down, u32 timeStamp, bool isRepeat);
    // After each successful keyboard poll: the repeats that are due.
    void processKeyRepeat();

    // The millisecond clock of key repeat (timeGetTime); tests replace it.
    static u32 (*repeatClock)();

  protected:
    // Releases, through the bindings, every code in [first, end) that is
    // down here but not in stillDown (indexed by code - first): other codes
    // first, modifier keys last. Wheel codes are never released.
    void releaseStale(u32 userData, u16 first, u16 end, const bool* stillDown, u32 timeStamp);

    KeyBindingTable* bindings;
    MouseRange* range;
    u8 state[BUTTON_COUNT];
    u8 pressedSince[BUTTON_COUNT];
    u16 modsAtPress[BUTTON_COUNT];
    u32 pressTime[KEY_CODE_COUNT];
    u32 lastRepeat[KEY_CODE_COUNT];
    double mouse[3];
    // Buttons that releaseAll let go of while the device still held them:
    // the device's own release of such a button follows later and is the
    // same release, so it is dropped without a word.
    u8 releasedEarly[BUTTON_COUNT];
};
