#include "content/DemoFurniture.h"

namespace datagen {

void addUpperHallFurniture(LevelKit& k) {
    // Start hall (floor height 2), south-east of the start, in view of it.
    k.add(makeFurniture(placed(DEMO_TABLE_TILE_X, DEMO_TABLE_TILE_Y, 4, 4, heightOnFloor(2), 0), "table",
                        "chair.tga", "table.m5"));
    // The chair west of the table, its front (-z in the model) turned east to face it.
    k.add(makeFurniture(placed(DEMO_TABLE_TILE_X - 1, DEMO_TABLE_TILE_Y, 6, 4, heightOnFloor(2), 6), "chair",
                        "chair.tga", "chair.m5"));
    // Great room (floor height 2): a dark bench on the pale planks by the south wall, a cupboard
    // against the north wall with its back to it.
    k.add(makeFurniture(placed(35, 23, 4, 5, heightOnFloor(2), 0), "bench", "chair.tga", "bench.m5"));
    k.add(makeFurniture(placed(34, 15, 4, 1, heightOnFloor(2), 4), "cupboard", "chair.tga", "cupboard.m5"));
}

} // namespace datagen
