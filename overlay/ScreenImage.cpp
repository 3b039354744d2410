/*
 * Turns a position and texture size given in virtual-screen units into a fixed quad in back-buffer
 * pixels. The constructor does the scaling and stores the four corners in vertices; draw just
 * submits them, so the virtual screen size has to be set before an image is made.
 */
#include "overlay/ScreenImage.h"

#include "graphics/GfxDriver.h"
#include "overlay/ScreenQuad.h"

float virtualScreenWidth = 640.0f;
float virtualScreenHeight = 400.0f;

void setVirtualScreenSize(float w, float h) {
    virtualScreenWidth = w;
    virtualScreenHeight = h;
}

ScreenImage::ScreenImage(const std::string& texture, int x, int y, const std::string& second)
    : texture(texture), second(second), x(x), y(y) {
    TextureSize size = globalGfxDriver->getTextureSize(texture);
    width = static_cast<int>(size.width);
    height = static_cast<int>(size.height);

    const float sx = 1.0f / virtualScreenWidth;
    const float sy = 1.0f / virtualScreenHeight;
    const float X = static_cast<float>(x) * sx;
    const float Y = static_cast<float>(y) * sy;
    const float Wf = static_cast<float>(width) * sx;
    const float Hf = static_cast<float>(height) * sy;
    const float bw = static_cast<float>(globalGfxDriver->width);
    const float bh = static_cast<float>(globalGfxDriver->height);
    // With the 640-wide virtual screen and a back buffer 1280 wide, x = 320 gives 0.5 and so left
    // = 640; a 64-texel texture then spans 128 pixels.
    const float left = X * bw;
    const float right = (X + Wf) * bw;
    const float top = Y * bh;
    const float bottom = (Y + Hf) * bh;

    const u32 colour = globalGfxDriver->makeColor(255, 255, 255, static_cast<u8>(static_cast<int>(alpha)));
    fillScreenQuad(vertices, {left, top, right, bottom}, {0.0f, 0.0f, 1.0f, 1.0f}, 0.1f, colour);
}

void ScreenImage::draw() {
    drawScreenQuad(globalGfxDriver, texture, vertices);
}
