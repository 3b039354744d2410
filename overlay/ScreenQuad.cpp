/*
 * Expands two rectangles into the corner order of a triangle strip, and draws such a strip under
 * the overlay's flat state.
 */
#include "overlay/ScreenQuad.h"

#include "graphics/GfxDriver.h"
#include "overlay/FlatState.h"

void fillScreenQuad(ScreenVertex vertices[4], const QuadRect& screen, const QuadRect& texture, float z,
                    u32 colour) {
    // In this order the strip's two triangles are corners 0, 1, 2 and 1, 2, 3, sharing the
    // top-right to bottom-left diagonal.
    const float xs[4] = {screen.left, screen.right, screen.left, screen.right};
    const float ys[4] = {screen.top, screen.top, screen.bottom, screen.bottom};
    const float us[4] = {texture.left, texture.right, texture.left, texture.right};
    const float vs[4] = {texture.top, texture.top, texture.bottom, texture.bottom};
    for (int i = 0; i < 4; ++i)
        vertices[i] = makeScreenVertex(xs[i], ys[i], z, colour, us[i], vs[i]);
}

void drawScreenQuad(GfxDriver* driver, const std::string& texture, const ScreenVertex vertices[4]) {
    setFlatState(driver, FlatState::NO_FOG | FlatState::BLEND);
    driver->setTexture(texture, 0);
    driver->drawTriangleStrip(vertices, 4);
}
