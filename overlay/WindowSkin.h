// Texture names of the widget kit's window skin, in the kit's order. Nothing
// draws a skinned window in this program, so nothing reads them.
#pragma once

#include <string>

namespace VQ {

const int WINDOW_SKIN_TEXTURE_COUNT = 39;
// "textures/interface/window/<part>.tga"
extern const std::string WINDOW_SKIN_TEXTURES[WINDOW_SKIN_TEXTURE_COUNT];

} // namespace VQ
