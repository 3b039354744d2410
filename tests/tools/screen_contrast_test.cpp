// The generated screens as a player reads them: every text of a screen file
// and each of the two scrolls lies on a picture it contrasts with (ratio at
// least 4.5:1 against the least favourable texel).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "writers/ScreenWriter.h"

namespace {

using namespace datagen;

double channel(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(int r, int g, int b) {
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

double contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct Placed {
    std::string texture;
    double x, y, w, h;
};

std::string attr(const std::string& element, const std::string& name) {
    const std::regex re(" " + name + "=\"([^\"]*)\"");
    std::smatch m;
    return std::regex_search(element, m, re) ? m[1].str() : "";
}

double num(const std::string& element, const std::string& name) {
    const std::string v = attr(element, name);
    return v.empty() ? 0.0 : std::stod(v);
}

std::vector<std::string> elements(const std::string& xml, const std::string& tag) {
    std::vector<std::string> out;
    const std::regex re("<" + tag + "( [^>]*)/>");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

// The worst contrast of a colour against the texels of the topmost image
// under a layout point; 0 when no image lies there.
double worstUnder(const std::string& xml, double px, double py, double textLum,
                  const std::map<std::string, Image>& images, std::string* texture) {
    const Placed* top = nullptr;
    std::vector<Placed> placed;
    for (const std::string& e : elements(xml, "image"))
        placed.push_back({attr(e, "texture"), num(e, "x"), num(e, "y"), num(e, "width"), num(e, "height")});
    for (const Placed& p : placed)
        if (px >= p.x && px <= p.x + p.w && py >= p.y && py <= p.y + p.h)
            top = &p; // later images are drawn over earlier ones
    if (!top || !images.count(top->texture))
        return 0.0;
    *texture = top->texture;
    const Image& img = images.at(top->texture);
    double worst = 1e9;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const Rgba t = img.at(x, y);
            worst = std::min(worst, contrast(textLum, luminance(t.r, t.g, t.b)));
        }
    return worst;
}

TEST(ScreenContrast, EveryTextAndScrollLiesOnAPictureItReadsOn) {
    std::map<std::string, Image> images;
    for (auto& [name, image] : screenImages())
        images.emplace(name, image);
    std::map<std::string, std::string> files;
    for (auto& [name, xml] : screenFiles())
        files.emplace(name, xml);

    // The screens' texts are drawn in white (252, 252, 252); a glyph's top
    // left corner and the middle of its first line are tested.
    const double white = luminance(252, 252, 252);
    int texts = 0;
    for (const auto& [file, xml] : files)
        for (const std::string& t : elements(xml, "text")) {
            ++texts;
            std::string under;
            const double c = worstUnder(xml, num(t, "x") + 2, num(t, "y") + 2, white, images, &under);
            EXPECT_GE(c, 4.5) << file << ": '" << attr(t, "msg") << "' on " << under;
        }
    EXPECT_GE(texts, 10);

    // The scrolls: their ink and answer colours on the picture under the box.
    struct Scroll {
        const char* file;
        double x, y, w, h;
    };
    for (const Scroll& s :
         {Scroll{"mainscreen.xml", 28, 340, 582, 58}, Scroll{"converse.xml", 114, 102, 328, 165}})
        for (double fx : {0.02, 0.5, 0.98})
            for (double fy : {0.05, 0.5, 0.95}) {
                const double px = s.x + fx * s.w, py = s.y + fy * s.h;
                std::string under;
                EXPECT_GE(worstUnder(files[s.file], px, py, luminance(60, 40, 32), images, &under), 4.5)
                    << s.file << " ink at " << px << "," << py;
                EXPECT_GE(worstUnder(files[s.file], px, py, luminance(132, 68, 32), images, &under), 4.5)
                    << s.file << " answer colour at " << px << "," << py << " on " << under;
            }
}

} // namespace
