// Binding tables, modifier bits, the character tables and the driver's
// dispatch of presses and releases to handlers and listeners.
#include <gtest/gtest.h>

#include "InputTestSupport.h"
#include "shell/KeyBindingTable.h"
#include "shell/ScanCodeToAscii.h"

using inputtest::BareDriver;
using inputtest::calls;
using inputtest::CapturedLog;
using inputtest::record;

namespace {

// All key codes fit below 0x400, where the lowest modifier bit starts, so adding a bit never
// changes the key: A with left Shift is 30 + 4096 = 4126, and both parts can be read back from the
// sum.
constexpr u16 A = 30, LSHIFT = 42, RSHIFT = 54, LCTRL = 29, RCTRL = 157, LALT = 56, RALT = 184;

} // namespace

// The tests below lean on these defaults: characters stay off until translateAscii is set, repeats
// stay off until keyRepeat is set, and the 500 here is the delay a held key must outlast.
TEST(KeyBindingTable, StartsEmptyWithDefaultRepeat) {
    KeyBindingTable t;
    EXPECT_EQ(0, t.modifierMask);
    EXPECT_EQ(101u, t.bindings.bucketCount);
    EXPECT_EQ(0, t.bindings.count);
    EXPECT_EQ(0, t.listeners.count);
    EXPECT_FALSE(t.translateAscii);
    EXPECT_FALSE(t.keyRepeat);
    EXPECT_EQ(10, t.repeatRate);
    EXPECT_EQ(500u, t.repeatDelay);
}

// The argument is matched as one whole value, not bit by bit. 0x3000 is made of two valid bits and
// is still refused, as is 0, and a refusal leaves the mask as it was. Adding a bit twice counts as
// success and only warns.
TEST(KeyBindingTable, AddModifierAcceptsOnlyTheSixBits) {
    CapturedLog log;
    KeyBindingTable t;
    struct Row {
        u16 bit;
        bool result;
        u16 maskAfter;
    } rows[] = {
        {MODIFIER_LSHIFT, true, 0x1000}, {MODIFIER_LSHIFT, true, 0x1000}, {0x100, false, 0x1000},
        {0x3000, false, 0x1000},         {MODIFIER_RALT, true, 0x9000},   {0, false, 0x9000},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.result, t.addModifier(r.bit)) << r.bit;
        EXPECT_EQ(r.maskAfter, t.modifierMask) << r.bit;
    }
    // Six calls give four lines, because the two first-time additions say nothing. Values are
    // logged in decimal: 0x1000 reads 4096 and 0x3000 reads 12288.
    std::vector<std::string> expected = {
        "WARNING: Modifier 4096 was already enabled.",
        "ERROR: Cannot add unknown modifier 256",
        "ERROR: Cannot add unknown modifier 12288",
        "ERROR: Cannot add unknown modifier 0",
    };
    EXPECT_EQ(expected, log.lines());
}

// Modifier bits are part of the lookup key, so 30 and 30 + 4096 are separate entries. The second
// bind on 30 replaces the first, which is why three binds leave a count of 2. After clear the
// handlers can still be found, so a caller that reuses a cleared table keeps its old bindings.
TEST(KeyBindingTable, BindKeepsOnlyTheLastHandlerAndClearKeepsBindings) {
    KeyBindingTable t;
    EXPECT_TRUE(t.bind(A, &record<'x'>));
    EXPECT_TRUE(t.bind(A, &record<'y'>));
    EXPECT_TRUE(t.bind(A + MODIFIER_LSHIFT, &record<'y'>));
    KeyHandler h = nullptr;
    ASSERT_TRUE(t.findHandler(A, h));
    EXPECT_EQ(&record<'y'>, h);
    EXPECT_EQ(2, t.bindings.count);
    t.addModifier(MODIFIER_LCTRL);
    t.addListener(&record<'l'>);
    t.clear();
    EXPECT_EQ(0, t.modifierMask);
    EXPECT_EQ(0, t.listeners.count);
    EXPECT_TRUE(t.findHandler(A, h));
}

// Each row is looked up four ways: bare, with either Shift, and with Ctrl plus Alt, which must not
// change the character. Code 16 gives 'q', while 16 + 4096 = 4112 gives 'Q'. Zero means the key
// has no character.
TEST(ScanCodeToAscii, UsLayoutTables) {
    struct Row {
        u16 code;
        char plain, shifted;
    } rows[] = {
        {2, '1', '!'},   {7, '6', '^'},   {13, '=', '+'},  {14, 0, 0},       {15, '\t', '\t'},
        {16, 'q', 'Q'},  {26, '[', '{'},  {27, ']', '}'},  {28, '\n', '\n'}, {29, 0, 0},
        {30, 'a', 'A'},  {39, ';', ':'},  {40, '\'', '"'}, {41, '`', '~'},   {42, 0, 0},
        {43, '\\', '|'}, {44, 'z', 'Z'},  {53, '/', '?'},  {55, '*', '*'},   {56, 0, 0},
        {57, ' ', ' '},  {71, '7', '7'},  {74, '-', '-'},  {78, '+', '+'},   {82, '0', '0'},
        {83, '.', '.'},  {84, 0, 0},      {86, '<', '>'},  {115, '/', '?'},  {126, '.', '.'},
        {141, '=', '='}, {145, '@', '@'}, {146, ':', ':'}, {147, '_', '_'},  {156, '\n', '\n'},
        {179, ',', ','}, {181, '/', '/'}, {200, 0, 0},     {237, 0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.plain, scanCodeToAscii(r.code)) << r.code;
        EXPECT_EQ(r.shifted, scanCodeToAscii((u16)(r.code + MODIFIER_LSHIFT))) << r.code;
        EXPECT_EQ(r.shifted, scanCodeToAscii((u16)(r.code + MODIFIER_RSHIFT))) << r.code;
        EXPECT_EQ(r.plain, scanCodeToAscii((u16)(r.code + MODIFIER_LCTRL + MODIFIER_RALT))) << r.code;
    }
    // Codes past the tables read nothing, whatever bits sit above them.
    for (u16 code : {238, 241, 246, 300, 1023}) {
        // 1023 is the largest code that leaves all the modifier bits clear, so the list runs to
        // the very end of the plain range. The second check shows that the bits are split off
        // before the range test.
        EXPECT_EQ(0, scanCodeToAscii(code)) << code;
        EXPECT_EQ(0, scanCodeToAscii((u16)(code + MODIFIER_LSHIFT))) << code;
    }
}

namespace {

// Codes here are plain button codes. The driver adds the modifier bits itself, from the keys it
// has seen go down.
struct Press {
    u16 code;
    bool down;
};

// Runs presses through a fresh driver and table; returns what the recorder heard.
std::vector<inputtest::Call> run(KeyBindingTable& table, const std::vector<Press>& presses) {
    // The recorded calls outlive a single test, so they are emptied before anything is dispatched.
    calls().clear();
    BareDriver driver;
    driver.setBindings(&table, 0);
    // Stamps start at 100 and rise by one with each press.
    u32 t = 100;
    for (const Press& p : presses)
        driver.dispatchButton(7, p.code, p.down, t++, false);
    // Returned by value, so a later run can clear the recorder without touching a result the
    // caller still holds.
    return calls();
}

} // namespace

// A held modifier reaches the code only if the table's mask names it. With a left Shift mask and
// right Shift held, 0x2000 is filtered out and the code stays 30. The character follows the
// filtered code and not the keys really held, so with an empty mask even both Shifts give 'a'.
TEST(InputDispatch, CombinedCodeFollowsMaskAndHeldModifiers) {
    struct Row {
        const char* name;
        u16 mask;
        std::vector<u16> held;
        u16 expectedCode;
        char expectedAscii;
    } rows[] = {
        {"lshift mask, lshift+a", MODIFIER_LSHIFT, {LSHIFT}, 0x1000 + A, 'A'},
        {"lshift mask, rshift+a", MODIFIER_LSHIFT, {RSHIFT}, A, 'a'},
        {"both shifts, rshift+a", MODIFIER_LSHIFT | MODIFIER_RSHIFT, {RSHIFT}, 0x2000 + A, 'A'},
        {"no mask, all held", 0, {LCTRL, RCTRL, LSHIFT, RSHIFT, LALT, RALT}, A, 'a'},
        {"all, ctrl+alt", MODIFIER_ALL, {LCTRL, RALT}, 0x400 + 0x8000 + A, 'a'},
        {"all, every modifier", MODIFIER_ALL, {LCTRL, RCTRL, LSHIFT, RSHIFT, LALT, RALT}, 0xFC00 + A, 'A'},
    };
    for (const Row& r : rows) {
        KeyBindingTable table;
        // Written directly because addModifier refuses 0 and combined values, and the rows need
        // both.
        table.modifierMask = r.mask;
        table.translateAscii = true;
        table.addListener(&record<'l'>);
        std::vector<Press> presses;
        for (u16 m : r.held)
            presses.push_back({m, true});
        presses.push_back({A, true});
        auto heard = run(table, presses);
        // One call is expected for each held modifier and one for A. ASSERT is used because back()
        // and the loop below index into the result.
        ASSERT_EQ(r.held.size() + 1, heard.size()) << r.name;
        const InputEvent& e = heard.back().event;
        EXPECT_EQ(r.expectedCode, e.code) << r.name;
        EXPECT_EQ(r.expectedAscii, e.ascii) << r.name;
        EXPECT_TRUE(e.down) << r.name;
        EXPECT_EQ(7u, e.userData) << r.name;
        // The modifier keys' own events carry no bits and no character.
        for (size_t i = 0; i < r.held.size(); ++i) {
            EXPECT_EQ(r.held[i], heard[i].event.code) << r.name;
            EXPECT_EQ(0, heard[i].event.ascii) << r.name;
        }
    }
}

// Translation is off in the first run, so A has no character. In the second it is on, but mouse
// codes such as 241 lie past the character tables. The table is reused, yet run makes a new driver
// each time, so A does not count as held in the second run.
TEST(InputDispatch, NoCharacterWithoutTranslationOrForMouseCodes) {
    KeyBindingTable table;
    table.addListener(&record<'l'>);
    auto heard = run(table, {{A, true}});
    ASSERT_EQ(1u, heard.size());
    EXPECT_EQ(0, heard[0].event.ascii);
    table.translateAscii = true;
    heard = run(table, {{MOUSE_BUTTON_LEFT, true}, {MOUSE_WHEEL_UP, true}});
    ASSERT_EQ(2u, heard.size());
    EXPECT_EQ(0, heard[0].event.ascii);
    EXPECT_EQ(0, heard[1].event.ascii);
}

// A goes down under Shift, so the lookup uses 4126 and finds 'S'. Shift is up again by the time A
// is released, and a fresh lookup of 30 would find 'a'. The driver has to remember the handler
// from the press, or 'S' would never learn that its key was let go. Shift itself has no handler
// and there is no listener, hence two calls.
TEST(InputDispatch, ReleaseGoesToTheHandlerOfThePress) {
    KeyBindingTable table;
    table.addModifier(MODIFIER_LSHIFT);
    table.bind(A, &record<'a'>);
    table.bind(A + MODIFIER_LSHIFT, &record<'S'>);
    auto heard = run(table, {{LSHIFT, true}, {A, true}, {LSHIFT, false}, {A, false}});
    ASSERT_EQ(2u, heard.size());
    EXPECT_EQ('S', heard[0].who);
    EXPECT_EQ(0x1000 + A, heard[0].event.code);
    EXPECT_EQ('S', heard[1].who);
    EXPECT_FALSE(heard[1].event.down);
    // The release itself carries the modifiers held now: none.
    EXPECT_EQ(A, heard[1].event.code);
}

TEST(InputDispatch, ListenersHearEveryEventAfterTheHandler) {
    // A handler is a plain function pointer, so the lambda below cannot capture and reaches the
    // table through a static.
    static KeyBindingTable* table;
    KeyBindingTable t;
    table = &t;
    t.bind(A, &record<'h'>);
    t.addListener(&record<'1'>);
    // A listener that adds another: the newcomer hears the same event.
    t.addListener([](InputEvent* e) {
        record<'2'>(e);
        // The count is 3 only during the first event, so the newcomer is added once. The second
        // event finds 4 and leaves the list alone.
        if (table->listeners.count == 3)
            table->addListener(&record<'3'>);
    });
    t.addListener(&record<'1'>);
    auto heard = run(t, {{A, true}, {57, true}});
    std::string order;
    for (const auto& c : heard)
        order += c.who;
    // The listener registered twice is called twice, in its two places. Code 57 has no handler, so
    // its part starts straight with the listeners.
    EXPECT_EQ("h1213"
              "1213",
              order);
}

TEST(InputDispatch, HandlerSwappingTheTableLeavesListenersOfTheNewOne) {
    static KeyBindingTable first, second;
    static BareDriver* driver;
    BareDriver d;
    driver = &d;
    first.bind(A, [](InputEvent* e) {
        record<'h'>(e);
        // setBindings releases A through this same handler while the swap is still running.
        // Without the test on down, that release would start another swap inside the first.
        if (e->down)
            driver->setBindings(&second, 0);
    });
    first.addListener(&record<'f'>);
    second.addListener(&record<'s'>);
    calls().clear();
    d.setBindings(&first, 0);
    d.dispatchButton(0, A, true, 1, false);
    std::string order;
    for (const auto& c : calls())
        order += c.who;
    // The swap releases A through the first table (its handler and listener),
    // then the press reaches the listeners of the table installed by then.
    EXPECT_EQ("hhfs", order);
    EXPECT_EQ(&second, d.getBindings());
    EXPECT_FALSE(d.isDown(A));
}

// Of eight dispatches, four are heard: the first A, both wheel turns and code 240. A wheel notch
// has no release, so repeated presses of it are exempt from the double check.
TEST(InputDispatch, DoubleEventsAndInvalidCodesAreLoggedAndDropped) {
    CapturedLog log;
    KeyBindingTable table;
    table.addListener(&record<'l'>);
    calls().clear();
    BareDriver driver;
    driver.setBindings(&table, 0);
    driver.dispatchButton(0, A, true, 1, false);
    driver.dispatchButton(0, A, true, 2, false);
    driver.dispatchButton(0, 57, false, 3, false);
    // BUTTON_COUNT is the first code out of range, 247 in the log line. Such codes must be turned
    // away before they index any per-button state.
    driver.dispatchButton(0, BUTTON_COUNT, true, 4, false);
    driver.dispatchButton(0, 0xFFFF, true, 4, false);
    driver.dispatchButton(0, MOUSE_WHEEL_UP, true, 5, false);
    driver.dispatchButton(0, MOUSE_WHEEL_UP, true, 6, false);
    driver.dispatchButton(0, 240, true, 7, false);
    ASSERT_EQ(4u, calls().size());
    EXPECT_EQ(MOUSE_WHEEL_UP, calls()[1].event.code);
    EXPECT_EQ(MOUSE_WHEEL_UP, calls()[2].event.code);
    EXPECT_EQ(240, calls()[3].event.code);
    EXPECT_TRUE(driver.isDown(MOUSE_WHEEL_UP));
    std::vector<std::string> expected = {
        "WARNING: Double event on button 30.",
        "WARNING: Double event on button 57.",
        "ERROR: Button 247 is invalid.",
        "ERROR: Button 65535 is invalid.",
    };
    EXPECT_EQ(expected, log.lines());
}

// The position is copied into the event as set. With no range installed nothing clamps it, so the
// negative value survives.
TEST(InputDispatch, EventsCarryTheMousePosition) {
    KeyBindingTable table;
    table.addListener(&record<'l'>);
    calls().clear();
    BareDriver driver;
    driver.setBindings(&table, 0);
    const double p[3] = {1.5, -2.25, 3.0};
    driver.setMousePosition(p);
    driver.dispatchButton(0, MOUSE_BUTTON_RIGHT, true, 42, false);
    ASSERT_EQ(1u, calls().size());
    const InputEvent& e = calls()[0].event;
    EXPECT_EQ(1.5, e.mouseX);
    EXPECT_EQ(-2.25, e.mouseY);
    EXPECT_EQ(3.0, e.mouseZ);
    EXPECT_EQ(42u, e.timeStamp);
}

// Ordinary buttons are released first, in ascending code order whatever the order of the presses,
// and modifiers last. That way 200 still goes out as 4096 + 200 = 4296. Left Alt is not in the
// mask, so no code carries its bit.
TEST(InputDriverState, ReleaseAllSendsKeysThenModifiersAndSkipsTheWheel) {
    KeyBindingTable table;
    table.addModifier(MODIFIER_LSHIFT);
    table.addListener(&record<'l'>);
    BareDriver driver;
    driver.setBindings(&table, 0);
    // The cast keeps the braced list to a single type, which the loop needs to deduce it.
    for (u16 c : {LSHIFT, (u16)200, A, MOUSE_BUTTON_LEFT, MOUSE_WHEEL_DOWN, LALT})
        driver.dispatchButton(0, c, true, 10, false);
    calls().clear();
    driver.releaseAll(9);
    std::vector<u16> codes;
    for (const auto& c : calls()) {
        EXPECT_FALSE(c.event.down);
        // These releases come from the driver and not from a device, and they are stamped 0.
        EXPECT_EQ(0u, c.event.timeStamp);
        EXPECT_EQ(9u, c.event.userData);
        codes.push_back(c.event.code);
    }
    // Non-modifier releases still carry the shift held at that moment.
    std::vector<u16> expected = {0x1000 + A, 0x1000 + 200, 0x1000 + MOUSE_BUTTON_LEFT, LSHIFT, LALT};
    EXPECT_EQ(expected, codes);
    EXPECT_TRUE(driver.isDown(MOUSE_WHEEL_DOWN));
    // The release also drops the pending press of A, so a later wasPressed does not report a key
    // that was let go for it.
    EXPECT_FALSE(driver.wasPressed(A));
}

// The old table gets the release with the user data given to setBindings, and the new table's
// listener must not hear it. releaseAll leaves the wheel flag set, so the swap has to reset the
// button state as well.
TEST(InputDriverState, SetBindingsReleasesThroughTheOldTableThenForgets) {
    KeyBindingTable oldTable, newTable;
    oldTable.bind(A, &record<'o'>);
    newTable.bind(A, &record<'n'>);
    newTable.addListener(&record<'N'>);
    BareDriver driver;
    driver.setBindings(&oldTable, 0);
    driver.dispatchButton(0, A, true, 1, false);
    driver.dispatchButton(0, MOUSE_WHEEL_UP, true, 1, false);
    calls().clear();
    driver.setBindings(&newTable, 3);
    ASSERT_EQ(1u, calls().size());
    EXPECT_EQ('o', calls()[0].who);
    EXPECT_EQ(3u, calls()[0].event.userData);
    EXPECT_FALSE(driver.isDown(MOUSE_WHEEL_UP));
    // A release the new table never saw pressed is a double event, not a call.
    calls().clear();
    driver.dispatchButton(0, A, false, 2, false);
    EXPECT_TRUE(calls().empty());
}

// After releaseAll the device still reports the real key going up. That one release is swallowed
// without a call or a warning, since the table has already heard it.
TEST(InputDriverState, DeviceReleaseAfterReleaseAllIsTheSameReleaseNotASecond) {
    CapturedLog log;
    KeyBindingTable table;
    table.bind(A, &record<'a'>);
    table.addListener(&record<'l'>);
    BareDriver driver;
    driver.setBindings(&table, 0);
    driver.dispatchButton(0, A, true, 1, false);
    driver.dispatchButton(0, 42, true, 1, false); // left Shift
    calls().clear();
    driver.releaseAll(0);
    EXPECT_EQ(3u, calls().size()) << "A through its handler and the listener, Shift through the listener";
    calls().clear();
    // The device lets go of the keys afterwards: nothing more happens.
    driver.dispatchButton(0, A, false, 2, false);
    driver.dispatchButton(0, 42, false, 2, false);
    EXPECT_TRUE(calls().empty());
    // Pressed and released again, each key behaves as ever, doubles included.
    driver.dispatchButton(0, A, true, 3, false);
    driver.dispatchButton(0, A, false, 4, false);
    driver.dispatchButton(0, A, false, 5, false);
    // The press and the first release each reach the handler and the listener, which makes four.
    // The last release follows a real one, so it is a double and gives the only warning.
    EXPECT_EQ(4u, calls().size());
    EXPECT_EQ(std::vector<std::string>{"WARNING: Double event on button 30."}, log.lines());
}

// The flag outlasts the release, so a tap that begins and ends between two reads is still seen
// once. Codes out of range simply answer false.
TEST(InputDriverState, WasPressedIsClearedByTheRead) {
    BareDriver driver;
    EXPECT_FALSE(driver.wasPressed(A));
    driver.dispatchButton(0, A, true, 1, false);
    driver.dispatchButton(0, A, false, 2, false);
    EXPECT_FALSE(driver.isDown(A));
    EXPECT_TRUE(driver.wasPressed(A));
    EXPECT_FALSE(driver.wasPressed(A));
    EXPECT_FALSE(driver.wasPressed(BUTTON_COUNT));
    EXPECT_FALSE(driver.isDown(0xFFFF));
}
