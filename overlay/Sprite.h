// A textured quad in back-buffer pixels at its texture's size, one texel per
// pixel: the mouse cursor, item images and object icons. It can be cut down
// to a texel rectangle, moved and faded.
#pragma once

#include <string>

#include "graphics/VertexFormats.h"

class Sprite {
  public:
    // Loads the texture (through its size); the two further names are kept
    // and never used.
    Sprite(const float pos[2], const std::string& texture, const std::string& second,
           const std::string& third);

    void setPosition(const float pos[2]);
    // The texel rectangle shown, from its top-left to its bottom-right corner.
    void setTextureRect(const float topLeft[2], const float bottomRight[2]);
    // Depth test and fog off, blending on, point filtering on sampler 0.
    void draw();
    void drawAt(const float pos[2]);
    // At the input driver's mouse position; centred puts the sprite's middle
    // there.
    void drawAtMouse(bool centred);
    // Makes the quad from the position, trims and alpha; drawing never does.
    void rebuildQuad();

    // Top-left, top-right, bottom-left, bottom-right.
    ScreenVertex vertices[4];
    float position[2];
    float width = 0.0f; // texels
    float height = 0.0f;
    // Fractions of the texture cut away on each side.
    float trimLeft = 0.0f;
    float trimRight = 0.0f;
    float trimTop = 0.0f;
    float trimBottom = 0.0f;
    // 0..1; written by the owner, seen after the next rebuildQuad.
    float alpha = 1.0f;
    std::string texture;
    std::string second;
    std::string third;
};
