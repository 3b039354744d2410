// Every math value type of the engine.
#pragma once

#include "core/BoundingBox.h"
#include "core/Color.h"
#include "core/MathUtils.h"
#include "core/Matrix.h"
#include "core/Plane.h"
#include "core/Quaternion.h"
#include "core/Ray.h"
#include "core/Vector3.h"
