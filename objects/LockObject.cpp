/*
 * Tags the object as a lock and reads its id, then its locked flag.
 */
#include "objects/LockObject.h"

#include "core/Stream.h"

LockObject::LockObject() {
    type = OBJECT_LOCK;
}

void LockObject::loadClassPart(InStream& stream) {
    stream.fields(lockId, locked);
}
