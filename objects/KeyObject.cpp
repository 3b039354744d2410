/*
 * Tags the object as a key and loads its one-byte id.
 */
#include "objects/KeyObject.h"

#include "core/Stream.h"

KeyObject::KeyObject() {
    type = OBJECT_KEY;
}

void KeyObject::loadClassPart(InStream& stream) {
    // Until this runs, keyId is 0.
    keyId = stream.readByte();
}
