// Screen descriptions: the "guicomps" reader (scaling into back-buffer
// pixels, defaults, lenient numbers, skipped nodes, the accept byte, failure
// lines), what render binds and draws, and the two hit tests.
#include <gtest/gtest.h>

#include "tests/core/CoreTestSupport.h"

#include <climits>
#include <string>
#include <vector>

#include "FrontEndTestSupport.h"
#include "frontend/FrontEnd.h"
#include "frontend/Gui.h"
#include "frontend/PanelSet.h"
#include "objects/ZOLTObject.h"
#include "world/Player.h"

namespace {

// Tests build a screen from a short XML string, then inspect the lists that Gui::loadScreen
// filled, or call render and read back the draws the driver recorded and the glyphs the font
// manager batched. State also flows through the Player, PanelSet and FrontEnd instances: loading
// writes accept bytes into the player's slots, and rendering reads the open bag, action mode,
// power gem and critter. Draws and glyphs pile up between renders, so counting the output of one
// render needs a cleared list or a number noted first. A test that opens a bag clears the pointer
// before its local bag is destroyed.
class Bag : public ZOLTObject {
  public:
    // Tests here put the bag straight into openBag, so it needs no children and no player slot,
    // just the container flag and, for icons, a texture name.
    Bag() { container = true; }
};

// Adds loading and rectangle helpers to the front-end fixture, which supplies the driver, font
// manager and log that the tests use.
class Screens : public frontendtest::FrontEndTest {
  protected:
    // Registers the XML under the given name and loads it into a new Gui. The default name is
    // enough unless the test checks a log line that quotes the file name.
    Gui load(const std::string& xml, const std::string& name = "screen.xml") {
        addFile(name, xml);
        Gui gui;
        gui.loadScreen(name);
        return gui;
    }
    // The reader refuses a root other than "guicomps", so elements have to sit inside one to be
    // read at all.
    static std::string wrap(const std::string& children) { return "<guicomps>" + children + "</guicomps>"; }
    static std::string rectText(const Rect& r) {
        return "(" + std::to_string(r.x1) + ", " + std::to_string(r.y1) + ", " + std::to_string(r.x2) + ", " +
               std::to_string(r.y2) + ")";
    }
    // Edges are compared with a tolerance of a few float steps because they are products of layout
    // units and a scale. A failure prints all four edges, since one wrong width or scale usually
    // shows in two of them.
    static void expectRect(const Rect& r, float x1, float y1, float x2, float y2, const std::string& what) {
        EXPECT_FLOAT_EQ(r.x1, x1) << what << " " << rectText(r);
        EXPECT_FLOAT_EQ(r.y1, y1) << what << " " << rectText(r);
        EXPECT_FLOAT_EQ(r.x2, x2) << what << " " << rectText(r);
        EXPECT_FLOAT_EQ(r.y2, y2) << what << " " << rectText(r);
    }
};

// Layout units span 640 x 400, so at 800 x 600 x scales by 1.25 and y by 1.5. Each kind of element
// goes to its own list and keeps file order there; the comment and the unknown button are skipped
// without a log line.
TEST_F(Screens, ReadsEveryElementKindScaledInFileOrder) {
    use800x600();
    Gui gui = load(wrap("<text msg=\"Hello\" x=\"10\" y=\"20\"/>"
                        "<!-- a comment -->"
                        "<region name=\"3dview\" x=\"52\" y=\"18\" width=\"346\" height=\"262\"/>"
                        "<invslot slotnr=\"3\" x=\"100\" y=\"200\" size=\"40\" accept=\"7\"/>"
                        "<button name=\"ignored\" x=\"1\" y=\"1\" width=\"5\" height=\"5\"/>"
                        "<text font=\"fixed\" msg=\"_playerName_\"/>"
                        "<region name=\"panel\" x=\"420\" y=\"70\" width=\"200\" height=\"230\"/>"
                        "<invslot slotnr=\"12\" x=\"0\" y=\"0\" size=\"10\"/>"));
    // The streamed message is evaluated only when the check fails, so indexing the first line
    // never touches an empty list.
    EXPECT_TRUE(logLines().empty()) << logLines()[0];
    ASSERT_EQ(gui.texts.count, 2);
    // The first text names no font and gets the default one.
    EXPECT_EQ(gui.texts[0].font, "font5x6p");
    EXPECT_EQ(gui.texts[0].msg, "Hello");
    EXPECT_FLOAT_EQ(gui.texts[0].x, 12.5f);
    EXPECT_FLOAT_EQ(gui.texts[0].y, 30.0f);
    EXPECT_EQ(gui.texts[1].font, "fixed");
    EXPECT_EQ(gui.texts[1].msg, "_playerName_");
    ASSERT_EQ(gui.regions.count, 2);
    EXPECT_EQ(gui.regions[0].name, "3dview");
    // Left is 52 x 1.25 = 65 and top 18 x 1.5 = 27. The far edges scale the sum of position and
    // size: (52 + 346) x 1.25 = 497.5 and (18 + 262) x 1.5 = 420.
    expectRect(gui.regions[0].rect, 65.0f, 27.0f, 497.5f, 420.0f, "3dview");
    EXPECT_EQ(gui.regions[1].name, "panel");
    ASSERT_EQ(gui.slots.count, 2);
    EXPECT_EQ(gui.slots[0].slot, 3);
    // A 40-unit square covers 50 x 60 pixels.
    expectRect(gui.slots[0].rect, 125.0f, 300.0f, 175.0f, 360.0f, "invslot 3");
    EXPECT_EQ(gui.slots[1].slot, 12);
    EXPECT_EQ(gui.images.count, 0);
    // Accept bytes are not kept in the zone alone: loading a screen changes the player's slots.
    // Slot 12 has no accept attribute and ends up with 0.
    EXPECT_EQ(Player::instance()->slots[3].accept, 7);
    EXPECT_EQ(Player::instance()->slots[12].accept, 0);
}

// Only direct children of the root are elements. A region inside an unknown group or inside an
// image is dropped, while the image around it is still read.
TEST_F(Screens, GrandchildrenAreNeverRead) {
    Gui gui = load(wrap("<group><region name=\"inner\" x=\"1\"/></group>"
                        "<image name=\"outer\"><region name=\"nested\"/></image>"));
    EXPECT_EQ(gui.regions.count, 0);
    ASSERT_EQ(gui.images.count, 1);
    EXPECT_EQ(gui.images[0].name, "outer");
}

TEST_F(Screens, ImageDefaultsColourAndVertices) {
    use800x600();
    Gui gui = load(wrap("<image name=\"plain\" x=\"8\" y=\"4\" width=\"16\" height=\"8\"/>"
                        "<image texture=\"a.tga\" texture2=\"b.tga\" textureselect=\"ACTION_USE\" "
                        "condition=\"lookingInContainer\" r=\"300\" g=\"-1\" b=\"7x\" a=\"\" x=\"\" y=\"10\" "
                        "width=\"4\" height=\"4\" leftU=\"0.25\" rightU=\"\" topV=\"-2\" botV=\"3.5\"/>"));
    ASSERT_EQ(gui.images.count, 2);
    const GuiImage& plain = gui.images[0];
    EXPECT_EQ(plain.texture, "");
    EXPECT_EQ(plain.name, "plain");
    // 8 x 1.25 = 10 and 4 x 1.5 = 6 for the near corner, (8 + 16) x 1.25 = 30 and (4 + 8) x 1.5 =
    // 18 for the far one.
    expectRect(plain.rect, 10.0f, 6.0f, 30.0f, 18.0f, "plain");
    // Top-left, top-right, bottom-left, bottom-right.
    const float xs[4] = {10.0f, 30.0f, 10.0f, 30.0f};
    // The second and third vertices share neither edge, so a swapped order, which would fold the
    // triangle strip, shows up in these tables.
    const float ys[4] = {6.0f, 6.0f, 18.0f, 18.0f};
    const float us[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int k = 0; k < 4; ++k) {
        const ScreenVertex& v = plain.vertices[k];
        EXPECT_FLOAT_EQ(v.x, xs[k]) << k;
        EXPECT_FLOAT_EQ(v.y, ys[k]) << k;
        EXPECT_EQ(v.z, 0.0f) << k;
        // With rhw 1 the vertices count as already transformed, so x and y are back-buffer pixels
        // and no matrix applies to them.
        EXPECT_EQ(v.rhw, 1.0f) << k;
        EXPECT_EQ(v.diffuse, 0xFFFFFFFFu) << k;
        EXPECT_EQ(v.specular, 0u) << k;
        EXPECT_EQ(v.u, us[k]) << k;
        EXPECT_EQ(v.v, vs[k]) << k;
    }
    const GuiImage& odd = gui.images[1];
    EXPECT_EQ(odd.texture, "a.tga");
    EXPECT_EQ(odd.texture2, "b.tga");
    EXPECT_EQ(odd.textureselect, "ACTION_USE");
    EXPECT_EQ(odd.condition, "lookingInContainer");
    // r 300 keeps its low byte 44; g -1 gives 255; b "7x" reads 7; an empty a
    // keeps 255.
    EXPECT_EQ(odd.vertices[0].diffuse, 0xFF2CFF07u);
    // The empty x gives 0. The rest scales as usual: y 10 x 1.5 = 15, right 4 x 1.25 = 5, bottom
    // (10 + 4) x 1.5 = 21.
    expectRect(odd.rect, 0.0f, 15.0f, 5.0f, 21.0f, "odd");
    EXPECT_EQ(odd.vertices[0].u, 0.25f);
    EXPECT_EQ(odd.vertices[1].u, 1.0f) << "an empty rightU keeps its default";
    // Texture coordinates outside 0..1 are stored as written; limiting them is left to the sampler
    // state that render sets.
    EXPECT_EQ(odd.vertices[0].v, -2.0f);
    EXPECT_EQ(odd.vertices[2].v, 3.5f);
}

// The player's slots run from 0 to 13, so 14 and -1 probe both ends. Such zones stay in the
// screen, and loading them logs nothing.
TEST_F(Screens, AcceptByteAndSlotsThePlayerLacks) {
    // A value that no case expects shows that loading really overwrites the slot.
    Player::instance()->slots[0].accept = 99;
    Gui gui = load(wrap("<invslot slotnr=\"0\" accept=\"300\"/>"
                        "<invslot slotnr=\"14\" accept=\"5\"/>"
                        "<invslot slotnr=\"-1\" accept=\"5\"/>"
                        "<invslot slotnr=\"13\" accept=\"abc\"/>"));
    ASSERT_EQ(gui.slots.count, 4) << "zones without a player slot still count";
    EXPECT_EQ(gui.slots[1].slot, 14);
    EXPECT_EQ(gui.slots[2].slot, -1);
    // The number is read as an int and then cut to a byte: 300 - 256 = 44.
    EXPECT_EQ(Player::instance()->slots[0].accept, 44);
    // Text without a leading number reads as 0, just as a missing attribute does.
    EXPECT_EQ(Player::instance()->slots[13].accept, 0);
    EXPECT_TRUE(logLines().empty()) << logLines()[0];
}

// One way for a load to fail, with the log lines it must produce in order. A line of "*" stands
// for a parser message whose wording is not fixed beyond its prefix.
struct FailureCase {
    const char* name;
    const char* file; // null: no file
    std::vector<std::string> lines;
};

TEST_F(Screens, FailuresAreLoggedAndLeaveTheScreenAsItWas) {
    const std::vector<FailureCase> cases = {
        {"missing file", nullptr, {"ERROR: Gui::loadScreen - could not parse the XML file"}},
        {"wrong root",
         "<screen><region name=\"x\"/></screen>",
         {"Root tag had name 'screen' instead of 'guicomps'"}},
        {"broken XML",
         "<guicomps><region name=\"x\"></guicomps>",
         {"*", "ERROR: Gui::loadScreen - could not parse the XML file"}},
    };
    int n = 0;
    for (const FailureCase& c : cases) {
        // A new name for each case keeps a file added earlier from being found. The first name,
        // fail0.xml, is never added, which is what makes it the missing file.
        const std::string name = "fail" + std::to_string(n++) + ".xml";
        if (c.file)
            addFile(name, c.file);
        Gui gui;
        // A region put in beforehand shows that a failed load neither clears the lists nor adds to
        // them.
        GuiRect kept;
        kept.name = "kept";
        gui.regions.add(kept);
        // The log keeps growing over the cases, so just the lines after this point belong to the
        // current load.
        const size_t before = log.lines().size();
        gui.loadScreen(name);
        std::vector<std::string> all = log.lines();
        std::vector<std::string> lines(all.begin() + static_cast<long>(before), all.end());
        // Lines from the file database depend on when it is first used, so they are filtered out
        // by their text before the comparison.
        std::vector<std::string> own;
        for (const std::string& l : lines)
            if (l.rfind("getting files", 0) != 0 && l != "Initializing file database" &&
                l.rfind("WARNING: Failed to find directory", 0) != 0)
                own.push_back(l);
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // lines with the same counter.
        ASSERT_EQ(own.size(), c.lines.size()) << c.name;
        for (size_t i = 0; i < own.size(); ++i) {
            if (c.lines[i] == "*")
                EXPECT_EQ(own[i].rfind("ERROR: Gui::loadScreen - ", 0), 0u) << c.name << ": " << own[i];
            else
                EXPECT_EQ(own[i], c.lines[i]) << c.name;
        }
        ASSERT_EQ(gui.regions.count, 1) << c.name;
        EXPECT_EQ(gui.regions[0].name, "kept") << c.name;
        EXPECT_EQ(gui.images.count + gui.slots.count + gui.texts.count, 0) << c.name;
    }
}

// loadScreen adds to whatever the Gui already holds. Code that wants to reload a screen has to
// start from a new Gui or it gets each element twice.
TEST_F(Screens, SecondLoadAppends) {
    addFile("twice.xml", wrap("<region name=\"a\"/><text msg=\"t\"/>"));
    Gui gui;
    gui.loadScreen("twice.xml");
    gui.loadScreen("twice.xml");
    EXPECT_EQ(gui.regions.count, 2);
    EXPECT_EQ(gui.texts.count, 2);
}

// Every element is drawn or tested every frame: a screen holds a bounded
// number of them, in file order, and says once that it left the rest out.
TEST_F(Screens, ElementsPastTheBoundAreLeftOutWithOneWarning) {
    // Even positions are regions and odd ones images, so a bound shared by both kinds leaves an
    // equal number of each.
    std::string children;
    for (int i = 0; i < 5000; ++i)
        children +=
            i % 2 ? "<image texture=\"big.tga\" width=\"640\" height=\"400\"/>" : "<region name=\"r\"/>";
    // Hides the fixture's log of the same name, so the lines counted below come from this capture.
    coretest::CapturedLog log;
    Gui gui = load(wrap(children), "flood.xml");
    EXPECT_EQ(gui.images.count + gui.regions.count, Gui::MAX_ELEMENTS);
    // The first 256 of the 5000 elements hold 128 images and 128 regions. Separate bounds for each
    // kind, or keeping the last elements instead of the first, would be a different rule for
    // screens to rely on.
    EXPECT_EQ(gui.images.count, Gui::MAX_ELEMENTS / 2);
    int warnings = 0;
    for (const std::string& l : log.lines())
        warnings +=
            l == "WARNING: Gui::loadScreen - 'flood.xml' holds more than 256 elements; the rest are left out";
    EXPECT_EQ(warnings, 1);
}

// A text element keeps at most its bound in bytes, cut with one warning for
// the screen however many are cut; a text of the bound's length is kept
// whole. A four-megabyte one draws one row of glyphs.
TEST_F(Screens, TextsPastTheirBoundInBytesAreCutWithOneWarning) {
    // Three lengths around the bound of 8192 bytes: exactly at it, 4,194,304 bytes, and one byte
    // over. The last two are the "2 texts" of the warning.
    const std::string whole(Gui::MAX_TEXT_BYTES, 'A');
    const std::string huge(4 << 20, 'B');
    coretest::CapturedLog log;
    Gui gui = load(wrap("<text font=\"fixed\" msg=\"" + whole + "\"/>" + "<text font=\"fixed\" msg=\"" +
                        huge + "\"/>" + "<text font=\"fixed\" msg=\"" + whole + "C\"/>"),
                   "long.xml");
    ASSERT_EQ(gui.texts.count, 3);
    EXPECT_EQ(gui.texts[0].msg, whole);
    EXPECT_EQ(gui.texts[1].msg, huge.substr(0, Gui::MAX_TEXT_BYTES));
    // Losing only the final C leaves the text equal to the one that fitted.
    EXPECT_EQ(gui.texts[2].msg, whole);
    std::vector<std::string> warnings;
    for (const std::string& l : log.lines())
        if (l.rfind("WARNING", 0) == 0)
            warnings.push_back(l);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"WARNING: Gui::loadScreen - 'long.xml': 2 texts longer than "
                                        "8192 bytes are cut to that length"}));
    // Glyphs queued earlier go out first, and the running total is noted, so the difference covers
    // this render alone.
    fm->flushAll();
    const u64 built = fm->glyphsBuilt;
    gui.render();
    // At 6 pixels a glyph, 170 glyphs fill 1020 of the 1024 pixels and one more crosses the edge:
    // 171 for each text, 513 in all, instead of 8192 each.
    EXPECT_EQ(fm->glyphsBuilt - built, 3u * (1024 / 6 + 1)) << "a row of the 1024-pixel back buffer each";
}

struct NumberCase {
    const char* text;
    float value;
};

// Both readers skip leading white space, take the longest number at the front and ignore the rest;
// with no number there the result is 0. An unfinished exponent is dropped, so "1e" is 1.
// Hexadecimal, "inf" and "nan" are not numbers here, unlike with the C library's strtof.
TEST_F(Screens, NumbersAreReadLeniently) {
    const std::vector<NumberCase> floats = {
        {"12", 12.0f},    {"  -1.5e2xyz", -150.0f},
        {"+3", 3.0f},     {".5", 0.5f},
        {"5.", 5.0f},     {"1e", 1.0f},
        {"1e+2", 100.0f}, {"2E-1", 0.2f},
        {"abc", 0.0f},    {"", 0.0f},
        {"0x10", 0.0f},   {"inf", 0.0f},
        {"nan", 0.0f},    {"-", 0.0f},
        {"- 4", 0.0f},    {"7 8", 7.0f},
        {"\t\n9", 9.0f},  {"1,5", 1.0f},
    };
    for (const NumberCase& c : floats)
        EXPECT_FLOAT_EQ(parseLenientFloat(c.text), c.value) << "'" << c.text << "'";
    struct IntCase {
        const char* text;
        int value;
    };
    // Integers stop at the decimal point without rounding, so "12.9" is 12. Values outside the
    // range of int saturate at its ends instead of wrapping, and the exact limits still read as
    // themselves.
    const std::vector<IntCase> ints = {
        {"42", 42},
        {" -7abc", -7},
        {"12.9", 12},
        {"x", 0},
        {"", 0},
        {"+5", 5},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(parseLenientInt(c.text), c.value) << "'" << c.text << "'";
}

// Inputs of one name lookup. The mode and gem are passed to it as arguments, while the open bag is
// read from the PanelSet.
struct TextureCase {
    const char* name;
    GuiImage image;
    int actionMode;
    int powerGem;
    bool bagOpen;
    std::string expected;
};

// Fills just the fields that decide the texture, so the lookup is tested without loading a screen.
GuiImage image(const std::string& texture, const std::string& texture2 = "", const std::string& select = "") {
    GuiImage i;
    i.texture = texture;
    i.texture2 = texture2;
    i.textureselect = select;
    return i;
}

TEST_F(Screens, TextureNamesResolve) {
    // The player's appearance number becomes part of the body and head file names.
    Player::instance()->appearance = 3;
    Bag bag;
    bag.textureName = "sack.tga";
    // The lookup first picks texture or texture2 by comparing the select word with the current
    // mode, then replaces special names. That order is why a texture2 of "powerGem" with gem 13
    // gives "powerGem13.tga". Special names match as a whole, so "powerGem.tga" is left as a plain
    // file name, and select words are case-sensitive.
    const std::vector<TextureCase> cases = {
        {"plain name", image("panel.tga"), 0, 0, false, "panel.tga"},
        {"empty name", image(""), 0, 0, false, ""},
        {"selected mode", image("look.tga", "look_on.tga", "ACTION_LOOK"), 3, 0, false, "look_on.tga"},
        {"other mode", image("look.tga", "look_on.tga", "ACTION_LOOK"), 2, 0, false, "look.tga"},
        {"no mode", image("look.tga", "look_on.tga", "ACTION_LOOK"), 0, 0, false, "look.tga"},
        {"talk", image("t.tga", "t2.tga", "ACTION_TALK"), 1, 0, false, "t2.tga"},
        {"pickup", image("t.tga", "t2.tga", "ACTION_PICKUP"), 2, 0, false, "t2.tga"},
        {"combat", image("t.tga", "t2.tga", "ACTION_COMBAT"), 4, 0, false, "t2.tga"},
        {"use", image("t.tga", "t2.tga", "ACTION_USE"), 5, 0, false, "t2.tga"},
        {"unknown select never selects", image("t.tga", "t2.tga", "ACTION_NONE"), 0, 0, false, "t.tga"},
        {"lower-case select never selects", image("t.tga", "t2.tga", "action_use"), 5, 0, false, "t.tga"},
        {"power gem", image("powerGem"), 0, 7, false, "powerGem7.tga"},
        {"power gem with extension", image("powerGem.tga"), 0, 7, false, "powerGem.tga"},
        {"selected special name", image("x.tga", "powerGem", "ACTION_COMBAT"), 4, 13, false,
         "powerGem13.tga"},
        {"player body", image("playerBody"), 0, 0, false, "uw1bodies3.tga"},
        {"player head", image("playerHead"), 0, 0, false, "uw1heads3.tga"},
        {"npc head", image("npcHead"), 0, 0, false, "head12.tga"},
        {"open bag icon", image("lookingInIcon"), 0, 0, true, "sack.tga"},
        {"bag icon without a bag", image("lookingInIcon"), 0, 0, false, "lookingInIcon"},
        {"render target name", image("videoTexture"), 0, 0, false, "videoTexture"},
    };
    for (const TextureCase& c : cases) {
        PanelSet::instance()->openBag = c.bagOpen ? &bag : nullptr;
        EXPECT_EQ(Gui::imageTexture(c.image, c.actionMode, c.powerGem, "head12.tga"), c.expected) << c.name;
    }
    // The panel set outlives this function, and the bag is a local that must not stay referenced.
    PanelSet::instance()->openBag = nullptr;
}

// One condition word is known. A condition that is not recognised leaves the image visible, so a
// misspelt word shows the image rather than losing it.
TEST_F(Screens, ConditionHidesImagesOnlyWithoutABag) {
    GuiImage i;
    i.condition = "lookingInContainer";
    EXPECT_FALSE(Gui::imageShown(i, false));
    EXPECT_TRUE(Gui::imageShown(i, true));
    i.condition = "somethingElse";
    EXPECT_TRUE(Gui::imageShown(i, false));
    i.condition = "";
    EXPECT_TRUE(Gui::imageShown(i, false));
}

TEST_F(Screens, RenderDrawsShownImagesWithTheirTexturesClamped) {
    use800x600();
    Gui gui =
        load(wrap("<image texture=\"back.tga\" x=\"0\" y=\"0\" width=\"640\" height=\"400\"/>"
                  "<image texture=\"bagview.tga\" condition=\"lookingInContainer\"/>"
                  "<image r=\"10\" g=\"20\" b=\"30\" a=\"40\" x=\"4\" y=\"4\" width=\"4\" height=\"4\"/>"
                  "<image texture=\"lookingInIcon\"/>"));
    // The sampler starts with the opposite of what render should set, and dirty starts cleared, so
    // each change below has to come from render.
    driver->samplerStages[0].filter = FILTER_LINEAR;
    driver->samplerStages[0].tileU = true;
    driver->samplerStages[0].tileV = true;
    driver->dirty = false;
    gui.render();
    ASSERT_EQ(driver->draws.size(), 3u) << "the bag view is hidden without a bag";
    EXPECT_EQ(driver->draws[0].texture, driver->textureFor("back.tga"));
    EXPECT_EQ(driver->draws[1].texture, nullptr) << "no texture: vertex colour only";
    EXPECT_EQ(driver->draws[2].texture, driver->textureFor("lookingInIcon"));
    // Each image is a single strip of four vertices, drawn with point filtering whether or not it
    // has a texture.
    for (const overlaytest::RecordedDraw& d : driver->draws) {
        EXPECT_EQ(d.kind, "strip");
        ASSERT_EQ(d.vertices.size(), 4u);
        EXPECT_EQ(d.filter, FILTER_POINT);
    }
    EXPECT_FLOAT_EQ(driver->draws[0].vertices[3].x, 800.0f);
    EXPECT_FLOAT_EQ(driver->draws[0].vertices[3].y, 600.0f);
    // The colour packs alpha first: a 40 is 28, r 10 is 0A, g 20 is 14 and b 30 is 1E in
    // hexadecimal.
    EXPECT_EQ(driver->draws[1].vertices[0].diffuse, 0x280A141Eu);
    // Clamping stays on after render returns. Code that draws wrapped textures next has to set its
    // own sampler state.
    EXPECT_FALSE(driver->samplerStages[0].tileU);
    EXPECT_FALSE(driver->samplerStages[0].tileV);
    EXPECT_TRUE(driver->dirty);

    Bag bag;
    bag.textureName = "pouch.tga";
    PanelSet::instance()->openBag = &bag;
    driver->draws.clear();
    gui.render();
    // The bag view now takes its place in file order, which moves the later images up by one, and
    // the icon image takes the bag's own texture.
    ASSERT_EQ(driver->draws.size(), 4u);
    EXPECT_EQ(driver->draws[1].texture, driver->textureFor("bagview.tga"));
    EXPECT_EQ(driver->draws[3].texture, driver->textureFor("pouch.tga"));
    PanelSet::instance()->openBag = nullptr;
}

// A placeholder is replaced only when it is the whole message; inside a longer text it stays as
// written. A text whose font does not exist is dropped without stopping the ones around it.
TEST_F(Screens, TextsQueueInWhiteWithPlaceholders) {
    use800x600();
    Gui gui = load(wrap("<text font=\"fixed\" msg=\"_playerName_\" x=\"10.9\" y=\"20.5\"/>"
                        "<text font=\"fixed\" msg=\"I am _playerName_\" x=\"0\" y=\"100\"/>"
                        "<text font=\"fixed\" msg=\"_npcName_\" x=\"0\" y=\"200\"/>"
                        "<text font=\"nosuchfont\" msg=\"lost\" x=\"0\" y=\"300\"/>"));
    fm->flushAll();
    // A leftover alignment from other drawing would shift the texts, so render must set its own.
    fm->alignment = ALIGN_RIGHT;
    gui.render();
    std::vector<Glyph> glyphs = batchedGlyphs("fixed");
    // "Ostravelin" at (13, 30) (13.625 and 30.75 truncated), then the longer
    // message unchanged at y 150; the critter's name is empty.
    ASSERT_EQ(glyphs.size(), std::string("Ostravelin").size() + std::string("I am _playerName_").size());
    EXPECT_EQ(glyphs[0].x, 13.0f);
    EXPECT_EQ(glyphs[0].y, 30.0f);
    EXPECT_EQ(glyphs[1].x, 13.0f + frontendtest::GLYPH_WIDTH) << "left-aligned";
    // "Ostravelin" fills indices 0 to 9, so index 10 is the first glyph of the second message.
    // Spaces take a glyph too, which is why the sizes add up to the full string lengths.
    EXPECT_EQ(glyphs[10].y, 150.0f);
    for (const Glyph& g : glyphs)
        EXPECT_EQ(g.colour, 0xFFFCFCFCu);
    EXPECT_EQ(fm->alignment, ALIGN_LEFT);
}

// Regions are searched before images, whatever their order in the file: (20, 20) lies in both
// "under" and "left" and gives "left". Where two neighbours share an edge, as at x 30 or 520, the
// earlier one wins. An image without a name and an inventory zone both give an empty name.
TEST_F(Screens, HitTestsUseInclusiveEdgesAndFileOrder) {
    // A back buffer of 640 x 400 keeps layout units.
    driver->width = 640;
    driver->height = 400;
    Gui gui = load(wrap("<image name=\"under\" x=\"0\" y=\"0\" width=\"100\" height=\"100\"/>"
                        "<image x=\"200\" y=\"0\" width=\"50\" height=\"50\"/>"
                        "<image name=\"lone\" x=\"300\" y=\"0\" width=\"50\" height=\"50\"/>"
                        "<region name=\"left\" x=\"10\" y=\"10\" width=\"20\" height=\"20\"/>"
                        "<region name=\"right\" x=\"30\" y=\"10\" width=\"20\" height=\"20\"/>"
                        "<invslot slotnr=\"4\" x=\"500\" y=\"300\" size=\"20\"/>"
                        "<invslot slotnr=\"5\" x=\"520\" y=\"300\" size=\"20\"/>"));
    struct HitCase {
        double x, y;
        std::string name;
        int slot; // -1: none
    };
    const std::vector<HitCase> cases = {
        {20, 20, "left", -1},     {30, 30, "left", -1},  {30.01, 20, "right", -1}, {50, 30, "right", -1},
        {50.01, 20, "under", -1}, {5, 5, "under", -1},   {100, 100, "under", -1},  {100.5, 100, "", -1},
        {225, 25, "", -1},        {325, 50, "lone", -1}, {500, 300, "", 4},        {520, 320, "", 4},
        {520.5, 320, "", 5},      {540, 320, "", 5},     {540.5, 320, "", -1},     {-1, -1, "", -1},
    };
    for (const HitCase& c : cases) {
        setMouse(c.x, c.y);
        EXPECT_EQ(gui.elementNameUnderMouse(), c.name) << c.x << ", " << c.y;
        HotZone* zone = gui.hotZoneUnderMouse();
        if (c.slot < 0) {
            EXPECT_EQ(zone, nullptr) << c.x << ", " << c.y;
        } else {
            ASSERT_NE(zone, nullptr) << c.x << ", " << c.y;
            EXPECT_EQ(zone->slot, c.slot) << c.x << ", " << c.y;
            // The result points into the screen's own list instead of at a copy, so it is usable
            // only while that Gui and its slots stay in place.
            EXPECT_EQ(zone, &gui.slots[c.slot - 4]);
        }
    }
}

// 1e39 is beyond the largest float, about 3.4e38, and 3e9 beyond INT_MAX. C++ leaves converting
// such values to int undefined, so they must be limited before the conversion.
TEST_F(Screens, HugeNumbersNeverReachIntegerPixelsUnbounded) {
    Gui gui = load(wrap("<text font=\"fixed\" msg=\"A\" x=\"1e39\" y=\"-1e39\"/>"
                        "<text font=\"fixed\" msg=\"B\" x=\"3e9\" y=\"-3e9\"/>"));
    ASSERT_EQ(gui.texts.count, 2);
    fm->flushAll();
    const u64 built = fm->glyphsBuilt;
    gui.render();
    // Saturated far outside the back buffer, where no glyph is built.
    EXPECT_TRUE(batchedGlyphs("fixed").empty());
    EXPECT_EQ(fm->glyphsBuilt, built);
}

// Render asks the FrontEnd for this state on each call. The same loaded screen therefore changes
// its look when the mode changes, with no reload.
TEST_F(Screens, RenderFollowsTheFrontEndsModeGemAndCritter) {
    Gui gui = load(wrap("<image texture=\"look.tga\" texture2=\"look_on.tga\" textureselect=\"ACTION_LOOK\"/>"
                        "<image texture=\"powerGem\"/>"
                        "<image texture=\"npcHead\"/>"
                        "<text font=\"fixed\" msg=\"_npcName_\"/>"));
    FrontEnd* frontEnd = FrontEnd::instance();
    frontEnd->conversation.npcHeadTexture = "head7.tga";
    frontEnd->conversation.npcNameText = "Bragit";
    const std::vector<std::pair<ActionMode, std::string>> modes = {
        {ACTION_NONE, "look.tga"}, {ACTION_LOOK, "look_on.tga"}, {ACTION_USE, "look.tga"}};
    for (const auto& m : modes) {
        frontEnd->actionMode = m.first;
        frontEnd->game.powerGem = 7;
        // Both records are emptied each round; otherwise the counts would include the round
        // before.
        fm->flushAll();
        driver->draws.clear();
        gui.render();
        ASSERT_EQ(driver->draws.size(), 3u);
        EXPECT_EQ(driver->draws[0].texture, driver->textureFor(m.second)) << m.first;
        EXPECT_EQ(driver->draws[1].texture, driver->textureFor("powerGem7.tga"));
        EXPECT_EQ(driver->draws[2].texture, driver->textureFor("head7.tga"));
        EXPECT_EQ(batchedGlyphs("fixed").size(), std::string("Bragit").size());
    }
}

} // namespace
