/*
 * Keeps a pixel-sized quad in step with a sprite's position, trims and alpha. The constructor and
 * both setters end in rebuildQuad, which recomputes the four corners from the stored fields; draw
 * then uses them unchanged. Code that writes alpha or a trim directly has to call rebuildQuad
 * itself, or go through a path such as drawAt that does.
 */
#include "overlay/Sprite.h"

#include "core/Color.h"
#include "graphics/GfxDriver.h"
#include "overlay/FlatState.h"
#include "overlay/ScreenQuad.h"
#include "shell/InputInterface.h"

Sprite::Sprite(const float pos[2], const std::string& texture, const std::string& second,
               const std::string& third)
    : texture(texture), second(second), third(third) {
    position[0] = pos[0];
    position[1] = pos[1];
    TextureSize size = globalGfxDriver->getTextureSize(texture);
    width = size.width;
    height = size.height;
    rebuildQuad();
}

void Sprite::setPosition(const float pos[2]) {
    position[0] = pos[0];
    position[1] = pos[1];
    rebuildQuad();
}

void Sprite::setTextureRect(const float topLeft[2], const float bottomRight[2]) {
    // A sprite without its texture has no texels to cut: it stays empty
    // rather than carrying infinite trims.
    if (width > 0.0f) {
        // For a 64-texel width, a rectangle from 16 to 48 gives trimLeft = 16/64 = 0.25 and
        // trimRight = (64 - 48)/64 = 0.25.
        trimLeft = topLeft[0] / width;
        trimRight = (width - bottomRight[0]) / width;
    }
    if (height > 0.0f) {
        trimTop = topLeft[1] / height;
        trimBottom = (height - bottomRight[1]) / height;
    }
    rebuildQuad();
}

void Sprite::rebuildQuad() {
    // Fades overshoot now and then; a value past either end means fully
    // opaque or fully transparent, not a wrap to the other end.
    float a = alpha;
    // Written as a negated comparison so that a NaN alpha also ends up as 0.
    if (!(a >= 0.0f))
        a = 0.0f;
    else if (a > 1.0f)
        a = 1.0f;
    const u32 colour =
        Color(255.0f, 255.0f, 255.0f, static_cast<float>(static_cast<int>(a * 255.0f))).toPacked();

    // Both edges shift by a quarter of a texel in the same direction, so the sampled span keeps
    // its length. An empty texture gets no shift, which avoids a division by zero.
    const float du = width > 0.0f ? 0.25f / width : 0.0f;
    const float dv = height > 0.0f ? 0.25f / height : 0.0f;
    const float uLeft = trimLeft + du;
    const float uRight = 1.0f - trimRight + du;
    const float vTop = trimTop + dv;
    const float vBottom = 1.0f - trimBottom + dv;

    // Trimming moves the edge as well as the texture coordinates, so the remaining texels stay
    // where they were in the whole sprite. With 0.25 cut from each side of 64 texels, left moves
    // by 16 and the drawn width is 64 - 32 = 32.
    float left = position[0];
    if (trimLeft > 0.0f)
        left += static_cast<float>(static_cast<int>(trimLeft * width));
    float top = position[1];
    if (trimTop > 0.0f)
        top += static_cast<float>(static_cast<int>(trimTop * height));
    float drawnWidth = width;
    if (trimLeft + trimRight > 0.0f)
        drawnWidth -= static_cast<float>(static_cast<int>((trimLeft + trimRight) * width));
    float drawnHeight = height;
    if (trimTop + trimBottom > 0.0f)
        drawnHeight -= static_cast<float>(static_cast<int>((trimTop + trimBottom) * height));
    const float right = left + drawnWidth;
    const float bottom = top + drawnHeight;

    fillScreenQuad(vertices, {left, top, right, bottom}, {uLeft, vTop, uRight, vBottom}, 0.0f, colour);
}

void Sprite::draw() {
    setFlatState(globalGfxDriver, FlatState::POINT_FILTER);
    drawScreenQuad(globalGfxDriver, texture, vertices);
}

void Sprite::drawAt(const float pos[2]) {
    setPosition(pos);
    draw();
}

void Sprite::drawAtMouse(bool centred) {
    double mouse[3] = {0.0, 0.0, 0.0};
    globalInputDriver->getMousePosition(mouse);
    float pos[2] = {static_cast<float>(mouse[0]), static_cast<float>(mouse[1])};
    if (centred) {
        pos[0] -= width / 2.0f;
        pos[1] -= height / 2.0f;
    }
    setPosition(pos);
    draw();
}
