// Where the game screen shows the 3-D view.
#pragma once

class Gui;

// The back-buffer pixels [left, right) x [top, bottom) of the screen's
// "3dview" region, widened by two pixels on every side so that the rounding
// of the interface's own edges never uncovers a pixel the level left out,
// and kept within the back buffer. Around it the main screen's opaque
// images cover whatever the level draws, so the level need draw only here.
// False when the screen has no such region (or it lies off the buffer).
bool gameViewHole(const Gui& screen, int backWidth, int backHeight, int hole[4]);
