#include "objects/KeyObject.h"

#include "core/Stream.h"

KeyObject::KeyObject() {
    type = OBJECT_KEY;
}

void KeyObject::loadFromStream(InStream& stream) {
    ZOLTObject::loadFromStream(stream);
    keyId = stream.readByte();
}
