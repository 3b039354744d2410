// A key: it acts only when used with a door, on the door's lock of the same id.
#pragma once

#include "core/Types.h"
#include "objects/ZOLTObject.h"

class KeyObject : public ZOLTObject {
  public:
    KeyObject();

    void loadClassPart(InStream& stream) override;

    u8 keyId = 0;
};
