// The pictures, screens and attack files the front end loads, checked by
// what the engine relies on: names, sizes, alpha, layout and record bytes.
#include "DemoModule.h"
#include "TestSupport.h"
#include "writers/AttackWriter.h"
#include "writers/Image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace datagen;

namespace {

// A picture as the tests see it. The accessors take y from the top, as on the screen, and do not
// check their arguments, so a test has to establish the size and the 32 bits per pixel first.
struct Tga {
    int width = 0, height = 0, bits = 0, descriptor = 0;
    Bytes pixels; // as stored: bottom-up BGRA
    // Rows are stored from the bottom, so y is turned over. In a 32 x 32 picture (2, 3) lies in
    // stored row 28: (28 * 32 + 2) * 4 + 3 = 3595, the fourth byte of its pixel.
    int alpha(int x, int y) const { return pixels[((height - 1 - y) * width + x) * 4 + 3]; }
    // The plain sum of blue, green and red, 0 to 765, without the usual weights: enough to order
    // two shades of brightness.
    int luma(int x, int y) const {
        size_t i = ((height - 1 - y) * width + x) * 4;
        return pixels[i] + pixels[i + 1] + pixels[i + 2];
    }
};

Tga readTga(const std::string& path) {
    std::string s = testsupport::readFile(path);
    Tga t;
    // Too short for the 18-byte header, or not uncompressed true colour: the empty picture goes
    // back, and its width of 0 fails the caller's size check.
    if (s.size() < 18 || s[2] != 2)
        return t;
    // Low byte first. The cast comes before the shift because char may be signed: 0x80 0x02 must
    // give 640, while a negative low byte would set the high bits as well.
    auto u16at = [&](size_t o) { return static_cast<u8>(s[o]) | (static_cast<u8>(s[o + 1]) << 8); };
    t.width = u16at(12);
    t.height = u16at(14);
    t.bits = static_cast<u8>(s[16]);
    t.descriptor = static_cast<u8>(s[17]);
    // Takes everything after the header as pixels, so surplus or lacking bytes show in the size of
    // this vector.
    t.pixels.assign(s.begin() + 18, s.end());
    return t;
}

// The elements of a screen file: tag name and attributes, in document order.
struct Element {
    std::string tag;
    std::map<std::string, std::string> attr;
    // A missing attribute reads as 0 and cannot be told from a written 0; text that does not start
    // with a number makes stoi throw.
    int num(const std::string& name) const {
        auto it = attr.find(name);
        return it == attr.end() ? 0 : std::stoi(it->second);
    }
};

// Finds self-closing elements alone, so the enclosing guicomps pair is left out. Attributes must
// be separated by single spaces and have names of letters and digits; an element written otherwise
// is passed over without an error.
std::vector<Element> elementsOf(const std::string& xml) {
    std::vector<Element> out;
    static const std::regex tag("<([a-z]+)((?: [a-zA-Z0-9]+=\"[^\"]*\")*)/>");
    static const std::regex attribute("([a-zA-Z0-9]+)=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator(); ++it) {
        Element e{(*it)[1], {}};
        // Needs to be a named string: the iterator below keeps positions inside it, which would
        // dangle with a temporary.
        std::string attrs = (*it)[2];
        for (auto a = std::sregex_iterator(attrs.begin(), attrs.end(), attribute);
             a != std::sregex_iterator(); ++a)
            e.attr[(*a)[1]] = (*a)[2];
        out.push_back(e);
    }
    return out;
}

// Writes the demo module once for the whole suite and not once per test. The tests share that
// folder, so they must only read from it; a test that changed a file would make the others depend
// on their order.
class FrontEndAssets : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        writeDemoModule(dir_->path());
    }
    static void TearDownTestSuite() {
        delete dir_;
        // Leaves no dangling pointer behind should the suite be set up again in the same process.
        dir_ = nullptr;
    }
    static std::string file(const std::string& name) { return dir_->file("uw1module/" + name); }
    static testsupport::TempDir* dir_;
};
testsupport::TempDir* FrontEndAssets::dir_ = nullptr;

} // namespace

TEST_F(FrontEndAssets, FifteenCursorsWithAlphaAndAClearOuterRing) {
    std::string previous;
    for (int i = 0; i < 15; ++i) {
        std::string name = "uw1cursor" + std::to_string(i) + ".tga";
        Tga t = readTga(file(name));
        ASSERT_EQ(32, t.width) << name;
        ASSERT_EQ(32, t.height) << name;
        ASSERT_EQ(32, t.bits) << name;
        // The low four bits of the descriptor hold the number of alpha bits per pixel.
        ASSERT_EQ(8, t.descriptor & 15) << name;
        // Makes sure that the lookups of alpha below stay inside the pixel data.
        ASSERT_EQ(32u * 32u * 4u, t.pixels.size()) << name;
        int opaque = 0, clear = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                int a = t.alpha(x, y);
                opaque += a == 255;
                clear += a == 0;
                // A drawn texel in the outermost row or column would be lost when the edge is
                // cropped.
                if (x == 0 || y == 0 || x == 31 || y == 31) {
                    ASSERT_EQ(0, a) << name << " cropped texel " << x << "," << y;
                }
            }
        EXPECT_GT(opaque, 20) << name;
        EXPECT_GT(clear, 300) << name;
        std::string bytes = testsupport::readFile(file(name));
        // Just these cursors must differ from the one before; for the other numbers equal
        // neighbours are accepted. The comparison covers the whole file.
        if (i == 1 || i == 2 || i == 5 || i == 6 || i == 7 || i == 8 || i == 11) {
            EXPECT_NE(previous, bytes) << name << " looks like its predecessor";
        }
        // Updated on every round, including those without a comparison, so it holds cursor i - 1
        // when it is used.
        previous = bytes;
    }
    // Walk arrows point their way: the broad head of "ahead" lies in the upper
    // half, that of "below" in the lower half.
    auto upperMinusLower = [](const Tga& t) {
        int d = 0;
        // Drawn texels count +1 in rows 0 to 15 and -1 below: 60 above and 25 below give 35. A
        // shape that is symmetric top to bottom gives 0.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                d += (t.alpha(x, y) > 128) * (y < 16 ? 1 : -1);
        return d;
    };
    EXPECT_GT(upperMinusLower(readTga(file("uw1cursor1.tga"))), 20);
    EXPECT_LT(upperMinusLower(readTga(file("uw1cursor2.tga"))), -20);
    // The action pointer has its tip at the top left, the corner drawn at the mouse.
    Tga pointer = readTga(file("uw1cursor11.tga"));
    EXPECT_GT(pointer.alpha(2, 3), 128);
    EXPECT_EQ(0, pointer.alpha(28, 3));
}

TEST_F(FrontEndAssets, PowerGemHasFourteenFramesGrowingBrighter) {
    // Below any possible brightness, so even a black first frame passes.
    int last = -1;
    for (int f = 0; f < 14; ++f) {
        std::string name = "powerGem" + std::to_string(f) + ".tga";
        Tga t = readTga(file(name));
        ASSERT_EQ(32, t.width) << name;
        ASSERT_EQ(24, t.height) << name;
        ASSERT_EQ(32, t.bits) << name;
        EXPECT_EQ(0, t.alpha(0, 0)) << name;
        EXPECT_EQ(255, t.alpha(16, 12)) << name;
        // The same texel in each frame, a little off the centre; the comparison is strict, so two
        // equally bright neighbours fail.
        int luma = t.luma(20, 14);
        EXPECT_GT(luma, last) << name;
        last = luma;
    }
    // Frames are numbered from 0, so a file with number 14 would be a fifteenth.
    EXPECT_FALSE(std::filesystem::exists(file("powerGem14.tga")));
}

TEST_F(FrontEndAssets, HardwareCursorTipSitsOnItsHotSpot) {
    Tga t = readTga(file("hardwarecursor01.tga"));
    ASSERT_EQ(32, t.width);
    ASSERT_EQ(32, t.height);
    ASSERT_EQ(32, t.bits);
    // The tip is drawn at (3, 4), with nothing towards the corner and nothing far to the right on
    // the same row; a mirrored or shifted pointer fails one of the three.
    EXPECT_GT(t.alpha(3, 4), 128);
    EXPECT_EQ(0, t.alpha(1, 1));
    EXPECT_EQ(0, t.alpha(20, 4));
    // the device reads the header itself: uncompressed true colour with 8 alpha bits
    std::string head = testsupport::readFile(file("hardwarecursor01.tga")).substr(0, 18);
    // The length is given because the text contains NULs and would otherwise end at the first.
    // Width, height and bits per pixel are the three 0x20 values, 32 each.
    EXPECT_EQ(std::string("\0\0\2\0\0\0\0\0\0\0\0\0\x20\0\x20\0\x20\x08", 18), head);
}

TEST_F(FrontEndAssets, FullScreenCutsceneFileIsTheVideoTextureOverTheWholeLayout) {
    // Compared byte for byte, so tabs, the order of the attributes and the last newline count too.
    EXPECT_EQ("<guicomps>\n\t<image texture=\"videoTexture\" x=\"0\" y=\"0\" width=\"640\" height=\"400\"/>\n"
              "</guicomps>\n",
              testsupport::readFile(file("cutScreen.xml")));
}

TEST_F(FrontEndAssets, ScreensCarryTheNamesTheFrontEndLooksUpAndLieOnTheLayout) {
    const char* screens[] = {"mainscreen.xml",   "converse.xml", "mapscreen.xml", "cutScreen.xml",
                             "cutScreenWin.xml", "panelinv.xml", "panelstat.xml", "panelrune.xml"};
    std::map<std::string, std::vector<Element>> all;
    for (const char* screen : screens) {
        std::string xml = testsupport::readFile(file(screen));
        // rfind with position 0 looks at the start of the text alone, so this asks whether the
        // file begins with the element.
        ASSERT_EQ(0u, xml.rfind("<guicomps>\n", 0)) << screen;
        ASSERT_NE(std::string::npos, xml.find("</guicomps>")) << screen;
        all[screen] = elementsOf(xml);
        ASSERT_FALSE(all[screen].empty()) << screen;
        for (const Element& e : all[screen]) {
            int x = e.num("x"), y = e.num("y");
            // Inventory slots are square and carry one size in place of width and height; read as
            // width they would give 0 and pass at almost any position.
            int w = e.tag == "invslot" ? e.num("size") : e.num("width");
            int h = e.tag == "invslot" ? e.num("size") : e.num("height");
            // The far edge may touch the border: x 600 with width 40 ends at 640 and passes.
            EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= 640 && y + h <= 400) << screen << " " << e.tag;
            for (const char* key : {"texture", "texture2"}) {
                auto t = e.attr.find(key);
                // A value with a dot is a file name and must exist; one without, such as powerGem
                // or videoTexture, is not looked up as a file.
                if (t != e.attr.end() && t->second.find('.') != std::string::npos) {
                    EXPECT_TRUE(std::filesystem::exists(file(t->second))) << screen << " names " << t->second;
                }
            }
        }
    }
    // Gives the first region or image of that name, or null. The pointer leads into the vectors
    // held above, which must therefore stay unchanged while it is in use.
    auto named = [&](const std::string& screen, const std::string& name) -> const Element* {
        for (const Element& e : all[screen])
            if ((e.tag == "region" || e.tag == "image") && e.attr.count("name") && e.attr.at("name") == name)
                return &e;
        return nullptr;
    };
    for (const char* name : {"3dview", "panel", "talktoggle", "pickuptoggle", "looktoggle", "combattoggle",
                             "usetoggle", "paneltoggle"})
        EXPECT_NE(nullptr, named("mainscreen.xml", name)) << name;
    EXPECT_NE(nullptr, named("panelinv.xml", "closebag"));
    EXPECT_NE(nullptr, named("mapscreen.xml", "closeButton"));

    // The walk zones of the 3-D view (x 100..450, y 35..275) lie inside "3dview",
    // which is tested before anything else of the main screen.
    const Element* view = named("mainscreen.xml", "3dview");
    ASSERT_NE(nullptr, view);
    EXPECT_EQ("region", view->tag);
    EXPECT_LE(view->num("x"), 100);
    EXPECT_LE(view->num("y"), 35);
    EXPECT_GE(view->num("x") + view->num("width"), 450);
    EXPECT_GE(view->num("y") + view->num("height"), 275);
    bool gem = false;
    for (const Element& e : all["mainscreen.xml"])
        gem |= e.tag == "image" && e.attr.count("texture") && e.attr.at("texture") == "powerGem";
    EXPECT_TRUE(gem);

    // One hot zone for each of the 14 inventory slots, none overlapping another.
    std::vector<const Element*> slots;
    for (const Element& e : all["panelinv.xml"])
        if (e.tag == "invslot")
            slots.push_back(&e);
    // Fatal on purpose: the loop below indexes 14 entries.
    ASSERT_EQ(14u, slots.size());
    for (int k = 0; k < 14; ++k) {
        // The slots were gathered in document order, so this asks for the numbers 0 to 13 in
        // rising order, without gaps or repeats.
        EXPECT_EQ(k, slots[k]->num("slotnr"));
        for (int j = 0; j < k; ++j) {
            const Element &a = *slots[k], &b = *slots[j];
            // Strictly apart along one axis at least. Touching counts as overlap: a slot at x 10
            // of size 20 ends at 30, so a neighbour beside it may begin at 31 but not at 30.
            bool apart = a.num("x") + a.num("size") < b.num("x") || b.num("x") + b.num("size") < a.num("x") ||
                         a.num("y") + a.num("size") < b.num("y") || b.num("y") + b.num("size") < a.num("y");
            EXPECT_TRUE(apart) << "slots " << j << " and " << k;
        }
    }
    // The bag view's picture and button show only while a bag is open.
    for (const Element& e : all["panelinv.xml"])
        if (e.attr.count("texture") && e.attr.at("texture") == "lookingInIcon") {
            EXPECT_EQ("lookingInContainer", e.attr.at("condition"));
        }
    EXPECT_EQ("lookingInContainer", named("panelinv.xml", "closebag")->attr.at("condition"));
}

TEST(DatagenAttacks, RowsAreNameNulThenFourLittleEndianFloats) {
    std::vector<AttackRow> rows(ATTACK_ROWS);
    // The values have simple bit patterns: 1.0 is 0x3F800000, so its bytes in the file are 0, 0,
    // 0x80, 0x3F.
    rows[0] = {"ab", 1.0f, -2.0f, 0.5f, 100.0f};
    Bytes b = encodeAttack(rows);
    // The filled row takes "ab" with its NUL and 16 bytes of floats, 19 in total; the 27 empty
    // ones take 17 each, which makes 478.
    ASSERT_EQ(3u + 16u + 27u * 17u, b.size());
    const Bytes first = {'a', 'b', 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0, 0x3F, 0, 0, 0xC8, 0x42};
    EXPECT_EQ(first, Bytes(b.begin(), b.begin() + 19));
    // an empty row is its NUL and four zero floats
    EXPECT_EQ(Bytes(17, 0), Bytes(b.begin() + 19, b.begin() + 36));
    // One row short of the fixed number: the encoder must refuse it, because the file has no row
    // count that could tell a reader.
    EXPECT_THROW(encodeAttack(std::vector<AttackRow>(27)), std::invalid_argument);
}

TEST_F(FrontEndAssets, FourAttackFilesOfTwentyEightRowsWhoseImagesExistAndShowInTheView) {
    for (const char* weapon : {"sword", "axe", "mace", "fist"}) {
        std::string name = std::string(weapon) + ".atk";
        std::string s = testsupport::readFile(file(name));
        ASSERT_FALSE(s.empty()) << name;
        size_t at = 0;
        std::set<std::string> images;
        // Rows have no fixed length because of the name in front, so the file has to be walked
        // from the start, with the position carried from row to row.
        for (int r = 0; r < 28; ++r) {
            size_t nul = s.find('\0', at);
            ASSERT_NE(std::string::npos, nul) << name << " row " << r;
            std::string image = s.substr(at, nul - at);
            at = nul + 1;
            // The four floats must lie fully inside the file before they are copied.
            ASSERT_LE(at + 16, s.size()) << name << " row " << r;
            float v[4];
            // Copied because a float may start at any offset after the name, and reading it in
            // place would need alignment.
            std::memcpy(v, s.data() + at, 16);
            at += 16;
            ASSERT_FALSE(image.empty()) << name << " row " << r;
            images.insert(image);
            Tga t = readTga(file(image));
            // readTga gives width 0 for a file it does not accept, so this also rejects a picture
            // of the wrong kind.
            ASSERT_GT(t.width, 0) << image;
            // The overlay's origin is (95, 260) with y up; the grip, at the
            // picture's centre, lies in the 3-D view.
            float gx = 95 + v[0] + t.width / 2.0f, gy = 260 - v[1] + t.height / 2.0f;
            // With offsets 100 and 50 and a 64 x 64 picture, the grip is at x 95 + 100 + 32 = 227
            // and y 260 - 50 + 32 = 242, inside the view. The second offset is subtracted because
            // it counts upwards.
            EXPECT_TRUE(gx > 100 && gx < 450 && gy > 35 && gy < 282) << name << " row " << r;
        }
        EXPECT_EQ(s.size(), at) << name << " has bytes after its 28 rows";
        // Five different pictures at least: a file that repeated one pose in its 28 rows would
        // pass the other checks.
        EXPECT_GT(images.size(), 4u) << name << " should move through several poses";
    }
}
