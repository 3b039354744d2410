/*
 * Only sets the type tag; everything else comes from ZOLTObject.
 */
#include "objects/SceneryObject.h"

SceneryObject::SceneryObject() {
    type = OBJECT_SCENERY;
}
