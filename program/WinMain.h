// The program's entry and its main window: WinMain (declared with the
// platform's entry in windows.h) and the window procedure, which turns what
// happens to the window into the run flags of the settings and into
// acquiring and releasing the input devices.
#pragma once

#include <windows.h>

// Set by WinMain before anything else runs; both drivers are made with them.
extern HINSTANCE globalInstanceHandle;
extern HWND globalWindowHandle;

// The main window as WinMain makes it before the engine starts: the "D3D
// Window" class with WndProc, created visible and hidden at once, in
// globalWindowHandle. Tests and benchmarks that start the engine make it so.
void createMainWindow(HINSTANCE instance);

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
