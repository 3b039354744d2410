// What screen images and sprites share: their four corners and the state
// they are drawn in. Local to the overlay.
#pragma once

#include <string>

#include "graphics/VertexFormats.h"

class GfxDriver;

struct QuadRect {
    float left, top, right, bottom;
};

// Top-left, top-right, bottom-left, bottom-right, rhw 1 and no specular.
void fillScreenQuad(ScreenVertex vertices[4], const QuadRect& screen, const QuadRect& texture, float z,
                    u32 colour);

// Depth test and fog off, blending on, then one strip of the four corners
// with the named texture.
void drawScreenQuad(GfxDriver* driver, const std::string& texture, const ScreenVertex vertices[4]);
