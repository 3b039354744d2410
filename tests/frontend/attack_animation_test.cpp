// Weapon attack overlays: ".atk" rows into images at the origin with the
// file's y axis turned, the rows each draw call picks, rows without image,
// short, missing and damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Stream.h"
#include "frontend/AttackAnimation.h"
#include "overlay/ScreenImage.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/shell/FakeGfxDriver.h"

namespace {

// Remembers the texture and the top-left corner of every screen quad drawn.
class QuadDriver : public inputtest::FakeGfxDriver {
  public:
    // The same size as the virtual screen set in SetUp, so positions come out unscaled.
    QuadDriver() : FakeGfxDriver(640, 400) {}
    // Keeps the name for the quad that follows. A draw has to ask for its texture before it draws,
    // or the quad is recorded under the previous name.
    GfxTexture* getTexture(const std::string& name) override {
        bound = name;
        return nullptr;
    }
    TextureSize getTextureSize(const std::string&) override {
        TextureSize s;
        s.width = 32.0f;
        s.height = 16.0f;
        return s;
    }
    bool drawTriangleStrip(const ScreenVertex* v, int count) override {
        drawn.push_back(bound + " at " + std::to_string(static_cast<int>(std::lround(v[0].x))) + "," +
                        std::to_string(static_cast<int>(std::lround(v[0].y))));
        return true;
    }
    std::string bound;
    std::vector<std::string> drawn;
};

struct Row {
    std::string image;
    float x1, y1, x2, y2;
};

// Writes each row as the name, a zero byte and four raw 4-byte floats, with no count in front.
// "row5" takes 4 + 1 + 16 = 21 bytes; an empty name still writes its zero byte, which makes 17.
std::string atkBytes(const std::vector<Row>& rows) {
    std::string out;
    auto putFloat = [&](float f) {
        char b[4];
        std::memcpy(b, &f, 4);
        out.append(b, 4);
    };
    for (const Row& r : rows) {
        out += r.image;
        out.push_back('\0');
        putFloat(r.x1);
        putFloat(r.y1);
        putFloat(r.x2);
        putFloat(r.y2);
    }
    return out;
}

// Row r: image "row<r>", first position (r, 2r), second (-r, 100).
std::vector<Row> numberedRows() {
    std::vector<Row> rows;
    for (int r = 0; r < ATTACK_ROW_COUNT; ++r)
        rows.push_back({"row" + std::to_string(r), float(r), float(2 * r), float(-r), 100.0f});
    return rows;
}

// The expected record for a numbered row's first position, with the origin at (95, 260) and y
// turned: row 21 at (21, 42) gives "row21 at 116,218".
std::string at(int row) {
    return "row" + std::to_string(row) + " at " + std::to_string(95 + row) + "," +
           std::to_string(260 - 2 * row);
}

class Attack : public ::testing::Test {
  protected:
    void SetUp() override {
        globalGfxDriver = &driver;
        setVirtualScreenSize(640.0f, 400.0f);
    }
    // The driver is a member of the fixture, so the global pointer must be cleared before the
    // fixture is destroyed.
    void TearDown() override { globalGfxDriver = nullptr; }
    void read(AttackAnimation& set, const std::string& file) {
        InStream in(file.data(), static_cast<u32>(file.size()));
        set.read(in, 95.0f, 260.0f);
    }
    QuadDriver driver;
};

struct DrawCase {
    const char* name;
    void (*draw)(AttackAnimation&);
    const char* drawn; // "" for nothing
};

// Rows come in blocks of nine per type, four charge frames and then five strike frames: charge f
// of type t is row 9t + f and strike f is row 9t + 4 + f, so strike 4 of type 1 is row 17. The
// ready frame is row 27, after three blocks. Numbers out of range draw nothing: strike 0 of type 3
// would be row 31, and charge 0 of type -3 row -27.
TEST_F(Attack, EachDrawPicksItsRow) {
    const DrawCase cases[] = {
        {"charge 3 of type 2", [](AttackAnimation& a) { a.drawChargeFrame(3, 2); }, "row21"},
        {"charge 0 of type 0", [](AttackAnimation& a) { a.drawChargeFrame(0, 0); }, "row0"},
        {"charge 2 of type 1", [](AttackAnimation& a) { a.drawChargeFrame(2, 1); }, "row11"},
        {"strike 4 of type 1", [](AttackAnimation& a) { a.drawStrikeFrame(4, 1); }, "row17"},
        {"strike 0 of type 0", [](AttackAnimation& a) { a.drawStrikeFrame(0, 0); }, "row4"},
        {"strike 4 of type 2", [](AttackAnimation& a) { a.drawStrikeFrame(4, 2); }, "row26"},
        {"ready", [](AttackAnimation& a) { a.drawReadyFrame(); }, "row27"},
        {"strike past the rows", [](AttackAnimation& a) { a.drawStrikeFrame(0, 3); }, ""},
        {"charge before the rows", [](AttackAnimation& a) { a.drawChargeFrame(-1, 0); }, ""},
        {"row far before the rows", [](AttackAnimation& a) { a.drawChargeFrame(0, -3); }, ""},
    };
    AttackAnimation set;
    read(set, atkBytes(numberedRows()));
    ASSERT_EQ(set.images.count, ATTACK_ROW_COUNT);
    ASSERT_EQ(set.secondImages.count, ATTACK_ROW_COUNT);
    for (const DrawCase& c : cases) {
        driver.drawn.clear();
        c.draw(set);
        std::vector<std::string> expected;
        // An empty name leaves the expected list empty; otherwise the digits after "row" give the
        // number, 21 for "row21".
        if (*c.drawn) {
            int row = std::stoi(std::string(c.drawn).substr(3));
            expected.push_back(at(row));
        }
        EXPECT_EQ(driver.drawn, expected) << c.name;
    }
}

TEST_F(Attack, PositionsAreOffsetFromTheOriginWithYUp) {
    std::vector<Row> rows = numberedRows();
    rows[0] = {"origin", 0.0f, 0.0f, 0.0f, 100.0f};
    // Truncation follows the offset: 95 + 0.75 is 95.75 and becomes 95, and 260 - 0.5 is 259.5 and
    // becomes 259. The second position gives 94.25 and 260.5, so 94 and 260.
    rows[1] = {"fractions", 0.75f, 0.5f, -0.75f, -0.5f};
    // Turning y as 260 - y makes -1e30 hugely positive and 3e9 hugely negative, hence INT_MAX and
    // INT_MIN; NaN becomes 0.
    rows[2] = {"beyond any int", 1e30f, -1e30f, NAN, 3e9f};
    AttackAnimation set;
    read(set, atkBytes(rows));
    struct Expected {
        int row, x1, y1, x2, y2;
    };
    // Truncated toward zero; a position no int holds saturates.
    const Expected expected[] = {{0, 95, 260, 95, 160},
                                 {1, 95, 259, 94, 260},
                                 {2, INT_MAX, INT_MAX, 0, INT_MIN},
                                 {5, 100, 250, 90, 160}};
    for (const Expected& e : expected) {
        ASSERT_NE(set.images[e.row], nullptr) << e.row;
        ASSERT_NE(set.secondImages[e.row], nullptr) << e.row;
        EXPECT_EQ(set.images[e.row]->texture, rows[e.row].image);
        EXPECT_EQ(set.images[e.row]->x, e.x1) << e.row;
        EXPECT_EQ(set.images[e.row]->y, e.y1) << e.row;
        EXPECT_EQ(set.secondImages[e.row]->texture, rows[e.row].image);
        EXPECT_EQ(set.secondImages[e.row]->x, e.x2) << e.row;
        EXPECT_EQ(set.secondImages[e.row]->y, e.y2) << e.row;
        EXPECT_EQ(set.images[e.row]->second, "");
    }
    driver.drawn.clear();
    // Each call draws one quad, at the row's first position; the second image does not appear.
    set.drawChargeFrame(0, 0);
    set.drawChargeFrame(1, 0);
    EXPECT_EQ(driver.drawn, (std::vector<std::string>{"origin at 95,260", "fractions at 95,259"}));
}

TEST_F(Attack, RowWithoutImageDrawsNothing) {
    std::vector<Row> rows = numberedRows();
    rows[0].image = "";
    rows[27].image = "";
    AttackAnimation set;
    read(set, atkBytes(rows));
    // Rows without a name keep their slot as null in both lists, so row 1 is still found at index
    // 1.
    ASSERT_EQ(set.images.count, ATTACK_ROW_COUNT);
    EXPECT_EQ(set.images[0], nullptr);
    EXPECT_EQ(set.secondImages[0], nullptr);
    set.drawChargeFrame(0, 0);
    set.drawReadyFrame();
    set.drawChargeFrame(1, 0);
    EXPECT_EQ(driver.drawn, std::vector<std::string>{at(1)});
}

TEST_F(Attack, RowsPastTheEndOfAShortFileHaveNoImage) {
    std::vector<Row> rows = numberedRows();
    rows.resize(3);
    std::string file = atkBytes(rows);
    // The fourth record is cut inside its name.
    file += "row";
    AttackAnimation set;
    read(set, file);
    ASSERT_EQ(set.images.count, ATTACK_ROW_COUNT);
    // Rows 0 to 2 are whole, and row 3 has the cut name "row", which is enough for an image. From
    // row 4 on the name reads as empty, so the slot is null.
    for (int r = 0; r < ATTACK_ROW_COUNT; ++r)
        EXPECT_EQ(set.images[r] != nullptr, r < 4) << r;
    // The cut record's floats read as -1.
    EXPECT_EQ(set.images[3]->x, 94);
    EXPECT_EQ(set.images[3]->y, 261);
    set.drawReadyFrame();
    set.drawStrikeFrame(0, 0);
    EXPECT_TRUE(driver.drawn.empty());
}

TEST_F(Attack, FilesLoadByNameAndAMissingOneIsOnlyLogged) {
    coretest::CapturedLog log;
    testsupport::TempDir root;
    coretest::makeConfig(root.path() + "/");
    mkdir((root.path() + "/uw1module").c_str(), 0755);
    ASSERT_TRUE(testsupport::writeFile(root.path() + "/uw1module/sword.atk", atkBytes(numberedRows())));
    AttackAnimation sword, axe;
    sword.load("sword.atk", 95.0f, 260.0f);
    // A missing file leaves both lists empty, whereas a short one fills them up with null slots.
    // The draw calls below therefore have to cope with a row number past the end of an empty list.
    axe.load("axe.atk", 95.0f, 260.0f);
    EXPECT_EQ(sword.images.count, ATTACK_ROW_COUNT);
    EXPECT_EQ(axe.images.count, 0);
    EXPECT_EQ(axe.secondImages.count, 0);
    EXPECT_EQ(log.count("ERROR - could not open file 'axe.atk'"), 1u);
    EXPECT_EQ(log.count("ERROR - could not open file 'sword.atk'"), 0u);
    axe.drawReadyFrame();
    axe.drawChargeFrame(0, 0);
    EXPECT_TRUE(driver.drawn.empty());
    sword.drawReadyFrame();
    EXPECT_EQ(driver.drawn, std::vector<std::string>{at(27)});
}

} // namespace
