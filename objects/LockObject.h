// The lock of a door: the first lock among a door's children decides whether
// using the closed door opens it; keys of the same id lock and unlock it.
#pragma once

#include "core/Types.h"
#include "objects/ZOLTObject.h"

class LockObject : public ZOLTObject {
  public:
    LockObject();

    void loadClassPart(InStream& stream) override;

    u8 lockId = 0;
    bool locked = false;
};
