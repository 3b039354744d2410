// Painters of the module's pictures: tileable surfaces for walls, floors and
// ceilings, and sprites with alpha for objects. Each takes a seed so that
// variants differ while every run paints the same bytes.
#pragma once

#include "writers/Image.h"

namespace datagen {

// Surfaces (tile seamlessly).
Image paintStoneBlocks(int size, Rgba stone, Rgba mortar, int rows, int cols, int seed);
Image paintMossyStone(int size, int seed);
Image paintWoodPlanks(int size, Rgba wood, int planks, bool vertical, int seed);
Image paintCobbles(int size, Rgba stone, int cells, int seed);
Image paintDirt(int size, int seed);
Image paintRoughCeiling(int size, int seed);
Image paintMarble(int size, int seed);
Image paintWater(int size, int frame, int frames, int seed);
Image paintLava(int size, int frame, int frames, int seed);

// Object pictures, transparent around the shape.
Image paintKey(Rgba metal);
Image paintBook(Rgba cover);
Image paintCoins();
Image paintGem(Rgba colour);
Image paintBottle();
Image paintApple();
Image paintChest();
Image paintBag();
Image paintBarrel();
Image paintSkull();
Image paintChair();
Image paintTorch(int frame);
Image paintLever(bool up);
Image paintPlaque();
Image paintPainting();
Image paintWoodDoor();
Image paintIronBars();
Image paintGravestone();
Image paintInvisible();
Image paintGoblinHead(Rgba skin);
Image paintTrollHead(Rgba skin);

} // namespace datagen
