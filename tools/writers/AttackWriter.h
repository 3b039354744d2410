// Weapon attack files (".atk"): 28 rows of an image name and two positions,
// and the weapon pictures they name.
#pragma once

#include "writers/ByteWriter.h"
#include "writers/Image.h"
#include "writers/ModuleFolder.h"

#include <string>
#include <vector>

namespace datagen {

struct AttackRow {
    std::string image;                    // empty: no image in this row
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0; // right of and above the overlay's origin
};

constexpr int ATTACK_ROWS = 28;
// Rows 9t..9t+3 charge and 9t+4..9t+8 strike for attack type t; the last row is the ready pose.
constexpr int READY_ROW = 27;

// Exactly ATTACK_ROWS rows, or throws.
Bytes encodeAttack(const std::vector<AttackRow>& rows);

// The weapons the front end loads, in its order: "sword", "axe", "mace", "fist".
std::vector<std::string> attackWeapons();
std::vector<AttackRow> attackRows(const std::string& weapon);
// Pose k of a weapon (k = 0..ATTACK_POSES-1), the grip at the picture's centre.
constexpr int ATTACK_POSES = 8;
constexpr int ATTACK_IMAGE_SIZE = 96;
std::string attackImageName(const std::string& weapon, int pose);
Image paintAttackPose(const std::string& weapon, int pose);

void writeAttacks(ModuleFolder& folder);

} // namespace datagen
