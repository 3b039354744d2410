/*
 * Turns the bits of parts into changes to the driver's state fields; a setting whose bit is absent
 * keeps the value it had.
 */
#include "overlay/FlatState.h"

#include "graphics/GfxDriver.h"

void setFlatState(GfxDriver* driver, unsigned parts) {
    // Has to come first, since a later reset would undo the settings below.
    if (parts & FlatState::RESET)
        driver->resetState();
    if (parts & FlatState::NO_LIGHTING)
        driver->setLighting(false);
    driver->zBufferType = ZBUFFER_OFF;
    if (parts & FlatState::BLEND)
        driver->blending = true;
    if (parts & FlatState::NO_FOG)
        driver->fogMode = FOG_OFF;
    if (parts & FlatState::POINT_FILTER)
        driver->samplerStages[0].filter = FILTER_POINT;
    driver->dirty = true;
}
