/*
 * Builds, before main runs, the constant table of file paths for the window skin's textures, one
 * full path for each part name.
 */
#include "overlay/WindowSkin.h"

namespace VQ {

// Adjacent string literals are joined by the compiler, so the part must be a literal:
// "window_fill" becomes "textures/interface/window/window_fill.tga".
#define ZOLT_SKIN(part) "textures/interface/window/" part ".tga"

// Entries are found by position alone, so a new one in the middle shifts those after it. The
// header's count must grow with the list: too many entries do not compile, while too few leave
// empty strings at the end.
const std::string WINDOW_SKIN_TEXTURES[WINDOW_SKIN_TEXTURE_COUNT] = {
    ZOLT_SKIN("window_fill"),
    ZOLT_SKIN("window_left"),
    ZOLT_SKIN("window_right"),
    ZOLT_SKIN("window_top"),
    ZOLT_SKIN("window_top2"),
    ZOLT_SKIN("window_bottom"),
    ZOLT_SKIN("window_top_left"),
    ZOLT_SKIN("window_top_left2"),
    ZOLT_SKIN("window_top_right"),
    ZOLT_SKIN("window_top_right2"),
    ZOLT_SKIN("window_bottom_left"),
    ZOLT_SKIN("window_bottom_right"),
    ZOLT_SKIN("window_button01"),
    ZOLT_SKIN("window_button01_mo"),
    ZOLT_SKIN("checkbox01_on"),
    ZOLT_SKIN("checkbox01_off"),
    ZOLT_SKIN("checkbox01_on_mo"),
    ZOLT_SKIN("checkbox01_off_mo"),
    ZOLT_SKIN("window_tab_active"),
    ZOLT_SKIN("window_tab_inactive"),
    ZOLT_SKIN("window_tab_active_mo"),
    ZOLT_SKIN("window_tab_inactive_mo"),
    ZOLT_SKIN("window_group_left"),
    ZOLT_SKIN("window_group_right"),
    ZOLT_SKIN("window_group_top"),
    ZOLT_SKIN("window_group_bottom"),
    ZOLT_SKIN("window_group_top_left"),
    ZOLT_SKIN("window_group_top_right"),
    ZOLT_SKIN("window_group_bottom_left"),
    ZOLT_SKIN("window_group_bottom_right"),
    ZOLT_SKIN("window_verticalscrollbar_top"),
    ZOLT_SKIN("window_verticalscrollbar_top_mo"),
    ZOLT_SKIN("window_verticalscrollbar_middle"),
    ZOLT_SKIN("window_verticalscrollbar_slider"),
    ZOLT_SKIN("window_verticalscrollbar_slider_mo"),
    ZOLT_SKIN("window_verticalscrollbar_bottom"),
    ZOLT_SKIN("window_verticalscrollbar_bottom_mo"),
    ZOLT_SKIN("window_dropdown"),
    ZOLT_SKIN("window_dropdown_mo"),
};

#undef ZOLT_SKIN

} // namespace VQ
