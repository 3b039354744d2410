// A whole texture placed on the 640x400 virtual screen of the 2-D interface,
// scaled to the back buffer once, when it is made.
#pragma once

#include <string>

#include "graphics/VertexFormats.h"

// The virtual screen that ScreenImage positions and sizes are given in; only
// the construction of an image reads them.
extern float virtualScreenWidth;
extern float virtualScreenHeight;

void setVirtualScreenSize(float w, float h);

class ScreenImage {
  public:
    // Loads the texture (through its size) and fixes the quad: a later change
    // of the virtual screen or the back buffer does not move the image.
    ScreenImage(const std::string& texture, int x, int y, const std::string& second);

    // Depth test and fog off, blending on; the rest of the wanted state is the
    // caller's.
    void draw();

    std::string texture;
    std::string second; // kept, never drawn
    float alpha = 255.0f;
    int x = 0;
    int y = 0;
    int width = 0; // texels
    int height = 0;
    // Top-left, top-right, bottom-left, bottom-right.
    ScreenVertex vertices[4];
};
