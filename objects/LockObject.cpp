#include "objects/LockObject.h"

#include "core/Stream.h"

LockObject::LockObject() {
    type = OBJECT_LOCK;
}

void LockObject::loadFromStream(InStream& stream) {
    ZOLTObject::loadFromStream(stream);
    lockId = stream.readByte();
    locked = stream.readBool();
}
