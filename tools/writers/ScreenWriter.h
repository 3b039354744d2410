// The front end's screen files ("guicomps" documents laid out on the 640 x 400
// virtual screen) and the stone and parchment pictures they name.
#pragma once

#include "writers/Image.h"
#include "writers/ModuleFolder.h"
#include "writers/XmlWriter.h"

#include <string>
#include <utility>
#include <vector>

namespace datagen {

// One screen file's elements in document order.
class ScreenLayout {
  public:
    ScreenLayout() : root_("guicomps") { root_.container(); }

    XmlElement& image(const std::string& texture, int x, int y, int width, int height);
    XmlElement& region(const std::string& name, int x, int y, int width, int height);
    XmlElement& invslot(int slot, int x, int y, int size, int accept);
    XmlElement& text(const std::string& msg, int x, int y, const std::string& font = "font5x6p");

    std::string xml() const { return root_.text(); }

  private:
    XmlElement root_;
};

// The eight screens by file name, in the order the front end loads them.
std::vector<std::pair<std::string, std::string>> screenFiles();
// Every picture the screens name, by file name.
std::vector<std::pair<std::string, Image>> screenImages();

void writeScreens(ModuleFolder& folder);

} // namespace datagen
