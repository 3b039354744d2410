// Key repeat against an injected millisecond clock: the first repeat after
// the delay, then one per interval, each a release and a press stamped now.
#include <gtest/gtest.h>

#include "InputTestSupport.h"
#include "shell/KeyBindingTable.h"

using inputtest::BareDriver;
using inputtest::calls;
using inputtest::record;

namespace {

constexpr u16 A = 30;
u32 now = 0;
u32 fakeClock() {
    return now;
}

struct RepeatFixture : ::testing::Test {
    RepeatFixture() {
        HashTableInputDriver::repeatClock = fakeClock;
        table.keyRepeat = true;
        table.bind(A, &record<'a'>);
        table.addListener(&record<'l'>);
        driver.setBindings(&table, 0);
    }
    // The pairs the next repeat pass sends at time t; checks their form.
    int repeatsAt(u32 t) {
        now = t;
        calls().clear();
        driver.processKeyRepeat();
        const auto& c = calls();
        EXPECT_EQ(0u, c.size() % 4) << t;
        for (size_t i = 0; i < c.size(); ++i) {
            // Handler then listener, for the release and then the press.
            EXPECT_EQ(i % 2 == 0 ? 'a' : 'l', c[i].who) << t;
            EXPECT_EQ(i % 4 >= 2, c[i].event.down) << t << " " << i;
            EXPECT_EQ(t, c[i].event.timeStamp) << t;
            EXPECT_EQ(0u, c[i].event.userData) << t;
        }
        return (int)c.size() / 4;
    }
    KeyBindingTable table;
    BareDriver driver;
};

} // namespace

TEST_F(RepeatFixture, FirstAfterTheDelayThenAtTheRate) {
    driver.dispatchButton(5, A, true, 1000, false);
    struct Step {
        u32 time;
        int pairs;
    } steps[] = {
        {1000, 0},
        {1499, 0},
        {1500, 0},
        {1501, 1},
        {1600, 0},
        {1601, 1},
        // A 350 ms frame: three pairs at once.
        {1951, 3},
        {2000, 0},
        {2001, 1},
    };
    for (const Step& s : steps)
        EXPECT_EQ(s.pairs, repeatsAt(s.time)) << s.time;
    EXPECT_TRUE(driver.isDown(A));
}

TEST_F(RepeatFixture, ReleaseAndNewPressRestartTheDelay) {
    driver.dispatchButton(0, A, true, 1000, false);
    EXPECT_EQ(1, repeatsAt(1550));
    driver.dispatchButton(0, A, false, 1560, false);
    EXPECT_EQ(0, repeatsAt(3000));
    driver.dispatchButton(0, A, true, 3000, false);
    EXPECT_EQ(0, repeatsAt(3500));
    EXPECT_EQ(1, repeatsAt(3501));
}

TEST_F(RepeatFixture, RateAndDelayComeFromTheTable) {
    table.repeatRate = 4; // 250 ms
    table.repeatDelay = 100;
    driver.dispatchButton(0, A, true, 0 + 10, false);
    EXPECT_EQ(0, repeatsAt(110));
    EXPECT_EQ(1, repeatsAt(111));
    EXPECT_EQ(0, repeatsAt(360));
    EXPECT_EQ(1, repeatsAt(361));
}

TEST_F(RepeatFixture, NoRepeatForMouseCodesOrWithRepeatOff) {
    for (u16 c : {MOUSE_BUTTON_LEFT, MOUSE_BUTTON_4, MOUSE_WHEEL_UP, (u16)240})
        driver.dispatchButton(0, c, true, 1000, false);
    EXPECT_EQ(0, repeatsAt(5000));
    driver.dispatchButton(0, A, true, 5000, false);
    table.keyRepeat = false;
    EXPECT_EQ(0, repeatsAt(9000));
}

TEST_F(RepeatFixture, RatesWithoutAPositiveIntervalNeverLoopForever) {
    driver.dispatchButton(0, A, true, 1000, false);
    table.repeatRate = 0;
    EXPECT_EQ(0, repeatsAt(5000));
    table.repeatRate = -3;
    EXPECT_EQ(0, repeatsAt(6000));
    // Above 1000 per second the interval would truncate to 0: it is 1 ms.
    table.repeatRate = 5000;
    int first = repeatsAt(6001);
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 16);
    EXPECT_EQ(0, repeatsAt(6001));
    EXPECT_EQ(1, repeatsAt(6003));
}

TEST_F(RepeatFixture, CatchUpAfterALongStallIsBounded) {
    // Repeat switched on while a key is held: its press time is unknown (0),
    // so a day-old clock would owe millions of pairs.
    table.keyRepeat = false;
    driver.dispatchButton(0, A, true, 10, false);
    table.keyRepeat = true;
    int pairs = repeatsAt(86400000);
    EXPECT_GE(pairs, 1);
    EXPECT_LE(pairs, 16);
    // The schedule restarts from now.
    EXPECT_EQ(0, repeatsAt(86400050));
    EXPECT_EQ(1, repeatsAt(86400101));
}

KeyBindingTable* otherTable = nullptr;
HashTableInputDriver* swappingDriver = nullptr;
void swapTablesOnPress(InputEvent* e) {
    if (e->down)
        swappingDriver->setBindings(otherTable, 0);
}
void releaseAllOnPress(InputEvent* e) {
    if (e->down)
        swappingDriver->releaseAll(0);
}

TEST_F(RepeatFixture, CatchUpStopsWhenARepeatSwapsTheTableOrReleasesTheKey) {
    KeyBindingTable other;
    other.keyRepeat = true;
    other.addListener(&record<'o'>);
    otherTable = &other;
    swappingDriver = &driver;
    driver.dispatchButton(0, A, true, 1000, false);
    table.bind(A, &swapTablesOnPress);
    // A slow frame owes five pairs; the first press installs the other table
    // (releasing A through the old one), whose listener hears that press
    // (installed at that moment) and nothing of the old table's catch-up.
    now = 1951;
    calls().clear();
    driver.processKeyRepeat();
    std::string heard;
    for (const auto& c : calls())
        heard += std::string(1, c.who) + (c.event.down ? "+" : "-");
    EXPECT_EQ("l-l-o+", heard);
    EXPECT_EQ(&other, driver.getBindings());

    // A repeat whose handler releases everything ends the key's catch-up.
    driver.setBindings(&table, 0);
    table.bind(A, &record<'a'>);
    driver.dispatchButton(0, A, true, 3000, false);
    table.bind(A, &releaseAllOnPress);
    now = 3951;
    calls().clear();
    driver.processKeyRepeat();
    heard.clear();
    for (const auto& c : calls())
        heard += std::string(1, c.who) + (c.event.down ? "+" : "-");
    EXPECT_EQ("l-l-l+", heard);
    EXPECT_FALSE(driver.isDown(A));
}

TEST_F(RepeatFixture, RepeatsCarryTheHeldModifiers) {
    table.addModifier(MODIFIER_LCTRL);
    table.bind(A + MODIFIER_LCTRL, &record<'a'>);
    driver.dispatchButton(0, 29, true, 1000, false);
    driver.dispatchButton(0, A, true, 1000, false);
    now = 1600;
    calls().clear();
    driver.processKeyRepeat();
    // Ctrl (a modifier key, unbound: listener only) repeats too; then A
    // with its bit, through its handler.
    std::vector<u16> codes;
    for (const auto& c : calls())
        if (c.who == 'a')
            codes.push_back(c.event.code);
    std::vector<u16> expected = {A + MODIFIER_LCTRL, A + MODIFIER_LCTRL};
    EXPECT_EQ(expected, codes);
    EXPECT_EQ(6u, calls().size());
}
