// Where a drawn text stands relative to its x position.
#pragma once

enum TextAlignment { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };
