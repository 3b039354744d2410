// The demo's cutscenes, drawn here: the start-up "splash", the "intro" that
// left Shift + C plays, the "graves" stills (one per gravestone) and the
// "window" stills (the view through a window, one per level).
#pragma once

#include "writers/Image.h"
#include "writers/LpfWriter.h"
#include "writers/ModuleFolder.h"

#include <string>
#include <vector>

namespace datagen {

struct CutsceneFile {
    std::string name;
    Animation animation;
};
struct Cutscene {
    std::string name; // the list is name + ".cut"
    std::vector<CutsceneFile> files;
};

// The gravestone pictures, in "graves" frame order (a gravestone's picture
// index n shows entry n - 1).
constexpr int GRAVE_PICTURES = 3;

std::vector<Cutscene> demoCutscenes(int levelCount);
void writeCutscenes(ModuleFolder& folder, const std::vector<Cutscene>& shows);

// The window material's flags: a wall quad of it shows the level's view when looked at.
constexpr i32 WINDOW_MATERIAL_FLAGS = 9;
// The window material's picture: leaded panes in a stone frame.
Image paintWindow(int size);

} // namespace datagen
