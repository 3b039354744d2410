// Helpers of the front-end tests: a fixed-width test font written into the
// scratch program folder (every printable character 6 pixels wide, lines 10
// pixels high), on top of the overlay tests' recording driver.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay/Font.h"
#include "overlay/FontManager.h"
#include "shell/InputInterface.h"
#include "tests/overlay/OverlayTestSupport.h"

namespace frontendtest {

constexpr int GLYPH_WIDTH = 6;
constexpr int LINE_HEIGHT = 10;

inline std::string fixedFontXml() {
    std::string xml =
        "<font name=\"Fixed\" size=\"" + std::to_string(LINE_HEIGHT) +
        "\">\n"
        "  <texture src=\"fixed_glyphs.tga\" cellWidth=\"8\" cellHeight=\"10\" cellsPerRow=\"16\"/>\n"
        "  <namedColors><color name=\"white\" value=\"rgb(255,255,255)\"/></namedColors>\n"
        "  <characters>\n";
    for (int c = 32; c < 127; ++c) {
        if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&')
            continue;
        xml += "    <char id=\"" + std::string(1, static_cast<char>(c)) + "\" textureIndex=\"" +
               std::to_string(c - 32) + "\" width=\"" + std::to_string(GLYPH_WIDTH) + "\"/>\n";
    }
    xml += "  </characters>\n</font>\n";
    return xml;
}

class FrontEndTest : public overlaytest::OverlayTest {
  protected:
    void SetUp() override {
        OverlayTest::SetUp();
        driver->sizes["fixed_glyphs.tga"] = {128.0f, 64.0f};
        addFile("fixed.xml", fixedFontXml());
        fm = FontManager::instance();
        input = new overlaytest::StillInputDriver();
        globalInputDriver = input;
    }
    void TearDown() override {
        globalInputDriver = nullptr;
        delete input;
        OverlayTest::TearDown();
    }
    void setMouse(double x, double y) {
        const double p[3] = {x, y, 0.0};
        input->setMousePosition(p);
    }
    // A back buffer of 800 x 600: layout x scales by 1.25, y by 1.5.
    void use800x600() {
        driver->width = 800;
        driver->height = 600;
    }

    // One drawn glyph run of the current batches: its top-left corner and
    // colour per glyph, grouped into runs by their y.
    struct Glyph {
        float x, y;
        u32 colour;
    };
    std::vector<Glyph> batchedGlyphs(const std::string& fontName) {
        std::vector<Glyph> out;
        Font* f = nullptr;
        if (!fm->fonts.find(fontName, f) || !f)
            return out;
        for (int i = 0; i + 3 < f->batchVertices.count; i += 4)
            out.push_back({f->batchVertices[i].x, f->batchVertices[i].y, f->batchVertices[i].diffuse});
        return out;
    }

    FontManager* fm = nullptr;
    overlaytest::StillInputDriver* input = nullptr;
};

} // namespace frontendtest
