// The twelve triangles of a box of eight corners (-z face top-left,
// top-right, bottom-left, bottom-right, then the same on the +z face), all
// clockwise seen from outside: the doors' leaves and the decorations' boxes.
#pragma once

#include "core/Types.h"

inline constexpr u16 BOX_INDICES[36] = {0, 1, 3, 0, 3, 2, 5, 4, 6, 5, 6, 7, 4, 0, 2, 4, 2, 6,
                                        0, 4, 5, 0, 5, 1, 1, 5, 7, 1, 7, 3, 6, 2, 3, 6, 3, 7};
