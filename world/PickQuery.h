// A pick request and its result: the ray (with its nearest hit) and what was
// hit. The requester resets the result before each pick.
#pragma once

#include "core/Ray.h"
#include "core/Types.h"

class ZOLTObject;

enum PickHitKind { PICK_HIT_TILE = 0, PICK_HIT_OBJECT = 1 };

struct PickQuery : public Ray {
    i32 hitKind = PICK_HIT_TILE;
    ZOLTObject* hitObject = nullptr;
    i32 material = -1;                // world material of the tile piece hit, -1 none
    i32 surface = 0;                  // MeshPieceKind of the tile piece hit
    i16 tileX = -1, tileY = -1;       // tile of the tile piece hit
    i16 subX = -1, z = -1, subY = -1; // fine position of the hit inside that tile
};
