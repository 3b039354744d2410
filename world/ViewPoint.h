// Where the current camera stands, for the distance tests and billboards of
// the world and its objects. False while no camera has been applied.
#pragma once

#include "core/Vector3.h"

bool currentViewPosition(Vector3* out);
