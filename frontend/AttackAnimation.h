// The player's weapon over the 3-D view in combat: a ready pose, four charge
// frames and five strike frames for each of three attack types, read from a
// weapon attack file (".atk") as 28 rows of an image and two positions.
// Rows 9t to 9t + 3 charge and 9t + 4 to 9t + 8 strike for attack type t;
// row 27 is the ready pose.
//
// The front end loads "sword.atk", "axe.atk", "mace.atk" and "fist.atk" with
// the origin (95, 260) and draws the sword's set in FrontEnd::renderGame.
#pragma once

#include <string>

#include "core/Array.h"

class InStream;
class ScreenImage;

constexpr int ATTACK_ROW_COUNT = 28;
constexpr int ATTACK_READY_ROW = 27;

class AttackAnimation {
  public:
    AttackAnimation() = default;
    // The set owns its images.
    ~AttackAnimation();
    AttackAnimation(const AttackAnimation&) = delete;
    AttackAnimation& operator=(const AttackAnimation&) = delete;

    // The file's y axis points up, the screen's down: a row at (x, y) is
    // placed at (originX + x, originY - y) of the layout. A missing file is
    // logged and leaves the set empty.
    void load(const std::string& fileName, float originX, float originY);
    // The 28 rows of an open file; rows past its end have no image.
    void read(InStream& in, float originX, float originY);

    void drawChargeFrame(int frame, int type);
    void drawStrikeFrame(int frame, int type);
    void drawReadyFrame();
    // Nothing for a row the set does not hold or a row without image.
    void drawRow(int row);

    Array<ScreenImage*> images;       // first position; null: no image
    Array<ScreenImage*> secondImages; // second position; never drawn
};
