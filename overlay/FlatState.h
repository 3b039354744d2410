// The render state of the overlay's 2-D draws. Depth testing is always off
// for them; the rest each caller chooses.
#pragma once

class GfxDriver;

namespace FlatState {
constexpr unsigned RESET = 1;         // start from the driver's default state
constexpr unsigned BLEND = 2;         // alpha blending on
constexpr unsigned NO_FOG = 4;        // fog off
constexpr unsigned NO_LIGHTING = 8;   // lighting off (sent at once)
constexpr unsigned POINT_FILTER = 16; // stage 0 sampled without filtering
} // namespace FlatState

// Sets the parts named by `parts` (FlatState bits) and depth testing off, and
// marks the wanted state changed.
void setFlatState(GfxDriver* driver, unsigned parts);
