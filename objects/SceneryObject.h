// A plain billboard with the base record only: barrels, skulls and the like.
#pragma once

#include "objects/ZOLTObject.h"

class SceneryObject : public ZOLTObject {
  public:
    SceneryObject();
};
