#include "objects/SceneryObject.h"

SceneryObject::SceneryObject() {
    type = OBJECT_SCENERY;
}

void SceneryObject::loadFromStream(InStream& stream) {
    ZOLTObject::loadFromStream(stream);
}
