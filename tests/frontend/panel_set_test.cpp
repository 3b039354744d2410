// Panels: which item each inventory slot shows with and without an open bag,
// opening and closing bags, presses and releases, drops into slots and bags
// (a bag never into itself), removal only from the bag that holds the item,
// item icons drawn at their zones, and the shown panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FrontEndTestSupport.h"
#include "frontend/FrontEnd.h"
#include "frontend/PanelSet.h"
#include "frontend/TextBox.h"
#include "objects/ZOLTObject.h"
#include "overlay/Sprite.h"
#include "world/Player.h"

namespace {

// An Item stands in for a game object that counts its uses, and the tests move such items through
// the PanelSet by placing the mouse over a zone and calling a button, drop or drag method. The
// PanelSet turns the mouse position into a slot number, then the slot number into an item: the
// player's own slot, or a child of the open bag for slots 6 and up. A second-button press records
// pressedSlot and pressedItem, beginDrag moves that item to the front end's heldObject, and
// release clears the record. Items belong to the fixture, so the player, bags and cursor only
// borrow them.
class Item : public ZOLTObject {
  public:
    // The label becomes the object's name, which describe puts into its text. The flag decides
    // whether a first-button press opens the item and whether drops onto it are taken.
    explicit Item(const std::string& label, bool isContainer = false) {
        name = label;
        container = isContainer;
    }
    // Counting in place of acting lets a test see that an item was used, even where the press also
    // opens it.
    void use() override { ++uses; }
    std::string describe() override { return "You see " + name + "."; }
    int uses = 0;
};

// Zones of 20 x 20 layout units, seven to a row: slot s at
// (10 + 30 (s % 7), 10 + 30 (s / 7)); "closebag" at (300, 10). The back
// buffer is 640 x 400, so layout units are pixels.
std::string inventoryXml() {
    std::string xml = "<guicomps>";
    // Fourteen zones match the player's slots 0 to 13. Slot 9, for example, lands at (10 + 30 x 2,
    // 10 + 30 x 1) = (70, 40).
    for (int s = 0; s < 14; ++s)
        xml += "<invslot slotnr=\"" + std::to_string(s) + "\" x=\"" + std::to_string(10 + 30 * (s % 7)) +
               "\" y=\"" + std::to_string(10 + 30 * (s / 7)) + "\" size=\"20\"/>";
    // The player has no slot 20, so this zone exercises the path where the mouse hits a zone that
    // leads to no slot.
    xml += "<invslot slotnr=\"20\" x=\"10\" y=\"200\" size=\"20\"/>";
    xml += "<region name=\"closebag\" x=\"300\" y=\"10\" width=\"20\" height=\"20\"/>";
    // Drawn only with a bag open, which makes the draw count differ between the two views.
    xml += "<image texture=\"bagview.tga\" condition=\"lookingInContainer\" x=\"400\" y=\"0\" width=\"10\" "
           "height=\"10\"/>";
    return xml + "</guicomps>";
}

// Gives each test three small screens, a back buffer where layout units are pixels, empty player
// slots, and helpers that place the mouse.
class Panels : public frontendtest::FrontEndTest {
  protected:
    // The base set-up comes first because it supplies the driver. The size and the three files
    // must be in place before PanelSet::instance, as the panels it returns already hold these
    // screens scaled to the back buffer.
    void SetUp() override {
        FrontEndTest::SetUp();
        driver->width = 640;
        driver->height = 400;
        addFile("panelinv.xml", inventoryXml());
        addFile("panelstat.xml", "<guicomps><image texture=\"stats.tga\"/></guicomps>");
        addFile("panelrune.xml", "<guicomps><image texture=\"runes.tga\"/></guicomps>");
        panels = PanelSet::instance();
        frontEnd = FrontEnd::instance();
        player = Player::instance();
        for (InventorySlot& slot : player->slots)
            slot.object = nullptr;
    }

    // The vector owns the items through pointers, so growing it moves the pointers and not the
    // items. A returned address stays good until the fixture is destroyed.
    Item* make(const std::string& label, bool isContainer = false) {
        items.push_back(std::make_unique<Item>(label, isContainer));
        return items.back().get();
    }
    // Aims 5 units inside the zone's corner, away from edges shared with nothing else: slot 9
    // gives (75, 45) in the zone from (70, 40) to (90, 60). It works for slots 0 to 13 only.
    void overSlot(int s) { setMouse(15 + 30 * (s % 7), 15 + 30 * (s / 7)); }
    void overCloseBag() { setMouse(310, 20); }
    // A point outside every zone and region of the inventory screen.
    void overNothing() { setMouse(600, 350); }

    std::vector<std::string> messages() const {
        const TextBox* box = frontEnd->messageScroll;
        return std::vector<std::string>(box->lines.begin(), box->lines.end());
    }

    PanelSet* panels = nullptr;
    FrontEnd* frontEnd = nullptr;
    Player* player = nullptr;
    std::vector<std::unique_ptr<Item>> items;
};

// The inventory has fifteen zones: the player's fourteen and the extra one for slot 20. A pressed
// slot of -1 means that nothing is pressed.
TEST_F(Panels, StartsOnTheInventoryWithTheThreeScreens) {
    EXPECT_EQ(panels->shownPanel, PANEL_INVENTORY);
    EXPECT_EQ(panels->inventoryScreen.slots.count, 15);
    EXPECT_EQ(panels->statsScreen.images.count, 1);
    EXPECT_EQ(panels->runesScreen.images.count, 1);
    EXPECT_EQ(panels->pressedSlot, -1);
    EXPECT_EQ(panels->pressedItem, nullptr);
    EXPECT_EQ(panels->openBag, nullptr);
    EXPECT_EQ(PanelSet::instance(), panels);
}

// Cycling switches between the inventory and the statistics. From the runes it goes to the
// inventory, so the rune panel is left but not entered this way.
TEST_F(Panels, CyclingNeverReachesTheRunes) {
    panels->cyclePanel();
    EXPECT_EQ(panels->shownPanel, PANEL_STATS);
    panels->cyclePanel();
    EXPECT_EQ(panels->shownPanel, PANEL_INVENTORY);
    panels->shownPanel = PANEL_RUNES;
    panels->cyclePanel();
    EXPECT_EQ(panels->shownPanel, PANEL_INVENTORY);
}

TEST_F(Panels, RenderDrawsTheShownPanel) {
    const std::vector<std::pair<int, std::string>> cases = {{PANEL_STATS, "stats.tga"},
                                                            {PANEL_RUNES, "runes.tga"}};
    for (const auto& c : cases) {
        panels->shownPanel = c.first;
        driver->draws.clear();
        panels->render();
        ASSERT_EQ(driver->draws.size(), 1u) << c.second;
        EXPECT_EQ(driver->draws[0].texture, driver->textureFor(c.second));
    }
}

// Slots 0 to 5 show the player's own items in both views. With a bag open, slot s from 6 up shows
// child s - 6, so three contents fill slots 6 to 8 and the player's items in 9 to 13 are hidden.
TEST_F(Panels, SlotsShowTheBagsContentsWhileItIsOpen) {
    Item* bag = make("bag", true);
    Item* contents[3] = {make("c0"), make("c1"), make("c2")};
    for (Item* c : contents)
        ASSERT_TRUE(bag->addChild(c, false));
    Item* own[14];
    for (int s = 0; s < 14; ++s)
        player->slots[s].object = own[s] = make("own" + std::to_string(s));

    const size_t quiet = logLines().size();
    for (int s = 0; s < 14; ++s)
        EXPECT_EQ(panels->itemInSlot(s), own[s]) << "no bag, slot " << s;
    panels->openBag = bag;
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(panels->itemInSlot(s), own[s]) << "bag open, slot " << s;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(panels->itemInSlot(6 + k), contents[k]) << "content " << k;
    for (int s = 9; s < 14; ++s)
        EXPECT_EQ(panels->itemInSlot(s), nullptr) << "bag open, slot " << s;
    // With the bag open this is child 14, past the end of the contents, and gives null without a
    // warning.
    EXPECT_EQ(panels->itemInSlot(20), nullptr);
    EXPECT_EQ(logLines().size(), quiet) << "the bag view has no slot to miss";

    panels->openBag = nullptr;
    // Without a bag the number is looked up among the player's slots, and one that is out of range
    // is logged as well as giving null.
    const size_t before = logLines().size();
    EXPECT_EQ(panels->itemInSlot(14), nullptr);
    EXPECT_EQ(panels->itemInSlot(-1), nullptr);
    std::vector<std::string> lines = logLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()),
              (std::vector<std::string>{"WARNING: Could not get inv slot 14 from player",
                                        "WARNING: Could not get inv slot -1 from player"}));
}

// The lookup uses the inventory's zones even while another panel is shown; callers that care about
// the panel must check it themselves. An empty slot and a point outside the zones both give null.
TEST_F(Panels, ItemUnderMouseFollowsTheHotZonesOnAnyPanel) {
    Item* ring = make("ring");
    player->slots[9].object = ring;
    panels->shownPanel = PANEL_STATS;
    overSlot(9);
    EXPECT_EQ(panels->itemUnderMouse(), ring);
    overSlot(8);
    EXPECT_EQ(panels->itemUnderMouse(), nullptr);
    overNothing();
    EXPECT_EQ(panels->itemUnderMouse(), nullptr);
}

TEST_F(Panels, FirstButtonOpensNestedBagsAndCloseBagWalksOut) {
    Item* outer = make("outer", true);
    Item* inner = make("inner", true);
    Item* coin = make("coin");
    player->slots[2].object = outer;
    // Order matters here: the first child appears in slot 6 and the second in slot 7, which is
    // where the mouse goes below.
    ASSERT_TRUE(outer->addChild(coin, false));
    ASSERT_TRUE(outer->addChild(inner, false));

    overSlot(2);
    panels->onFirstButton(false);
    EXPECT_EQ(panels->openBag, nullptr) << "nothing on release";
    EXPECT_EQ(outer->uses, 0);
    // The press both uses the container and opens it, so the count rises along with the change of
    // view.
    panels->onFirstButton(true);
    EXPECT_EQ(panels->openBag, outer);
    EXPECT_EQ(outer->uses, 1);

    overSlot(6);
    panels->onFirstButton(true);
    EXPECT_EQ(panels->openBag, outer) << "a plain item is used, not opened";
    EXPECT_EQ(coin->uses, 1);

    overSlot(7);
    panels->onFirstButton(true);
    EXPECT_EQ(panels->openBag, inner);
    EXPECT_EQ(inner->uses, 1);

    // The mouse stays put for three presses. The first goes from the inner bag to its parent, the
    // second leaves the outer bag, which has no parent, and the third finds no open bag and
    // changes nothing.
    overCloseBag();
    panels->onFirstButton(true);
    EXPECT_EQ(panels->openBag, outer);
    panels->onFirstButton(true);
    EXPECT_EQ(panels->openBag, nullptr);
    panels->onFirstButton(true);
    EXPECT_EQ(panels->openBag, nullptr);
}

// The two IfInventory methods are the guarded way in: they pass the button on while the inventory
// is shown and drop it otherwise.
TEST_F(Panels, ButtonsReachTheInventoryOnlyWhileItIsShown) {
    Item* bag = make("bag", true);
    player->slots[1].object = bag;
    overSlot(1);
    panels->shownPanel = PANEL_STATS;
    panels->onFirstButtonIfInventory(true);
    panels->onSecondButtonIfInventory(true);
    EXPECT_EQ(bag->uses, 0);
    EXPECT_EQ(panels->pressedSlot, -1);
    panels->shownPanel = PANEL_INVENTORY;
    panels->onSecondButtonIfInventory(true);
    EXPECT_EQ(panels->pressedSlot, 1);
    panels->onFirstButtonIfInventory(true);
    EXPECT_EQ(bag->uses, 1);
    EXPECT_EQ(panels->openBag, bag);
}

TEST_F(Panels, SecondButtonPressRemembersTheSlotAndReleaseForgets) {
    Item* gem = make("gem");
    player->slots[4].object = gem;
    overNothing();
    // A press outside the zones leaves the record empty, so a later drag has nothing to take.
    panels->onSecondButton(true);
    EXPECT_EQ(panels->pressedSlot, -1);
    overSlot(4);
    panels->onSecondButton(true);
    EXPECT_EQ(panels->pressedSlot, 4);
    EXPECT_EQ(panels->pressedItem, gem);
    panels->onSecondButton(false);
    // Slot and item are cleared together; one left behind would let the next drag act on an old
    // press.
    EXPECT_EQ(panels->pressedSlot, -1);
    EXPECT_EQ(panels->pressedItem, nullptr);
    EXPECT_EQ(player->slots[4].object, gem) << "a press and release moves nothing";
    overSlot(5);
    panels->onSecondButton(true);
    EXPECT_EQ(panels->pressedSlot, 5) << "an empty slot is remembered too";
    EXPECT_EQ(panels->pressedItem, nullptr);
}

// Each row places a key once and then checks every place it could have ended up, so an item that
// is lost or stored twice fails the row.
TEST_F(Panels, DropsGoWhereTheMouseIs) {
    struct Setup {
        Item* bag;     // top-level bag in slot 2, holding one item
        Item* pebble;  // non-container in slot 3
        Item* pouch;   // container in slot 4
        Item* content; // the bag's item
    };
    struct DropCase {
        const char* name;
        bool bagOpen;
        int slot;          // -1: over nothing, -2: over "closebag"
        bool fillFirstSix; // slots 0, 1 and 5 filled too
        bool placed;
        // Where the item should be: a slot number, or one of the bags.
        int inSlot;        // -1: not in a player slot
        const char* inBag; // "pouch", "bag" or ""
    };
    // With a bag open, slots 0 to 5 still belong to the player, while an empty slot from 6 up puts
    // the item into the bag. Dropping on "closebag" moves the item one level out; for a bag
    // without a parent that is the first empty player slot. Slots 2, 3 and 4 are taken in each
    // row, so that is slot 0, or slot 6 when 0, 1 and 5 are filled too.
    const std::vector<DropCase> cases = {
        {"on a non-container", false, 3, false, false, -1, ""},
        {"on a container", false, 4, false, true, -1, "pouch"},
        {"empty slot 0 with a bag open", true, 0, false, true, 0, ""},
        {"empty backpack slot with a bag open", true, 9, false, true, -1, "bag"},
        {"empty backpack slot, no bag", false, 9, false, true, 9, ""},
        {"over nothing", false, -1, false, false, -1, ""},
        {"zone without a player slot", false, 20, false, false, -1, ""},
        {"closebag with a top-level bag", true, -2, false, true, 0, ""},
        {"closebag fills the first empty zone, hidden by the view", true, -2, true, true, 6, ""},
        {"closebag without a bag", false, -2, false, false, -1, ""},
    };
    for (const DropCase& c : cases) {
        // Slots and objects are new for each row, because a key placed by an earlier row would
        // otherwise still fill its slot or bag.
        for (InventorySlot& slot : player->slots)
            slot.object = nullptr;
        Setup s{make("bag", true), make("pebble"), make("pouch", true), make("content")};
        ASSERT_TRUE(s.bag->addChild(s.content, false));
        player->slots[2].object = s.bag;
        player->slots[3].object = s.pebble;
        player->slots[4].object = s.pouch;
        if (c.fillFirstSix)
            for (int k : {0, 1, 5})
                player->slots[k].object = make("filler");
        panels->openBag = c.bagOpen ? s.bag : nullptr;
        // Slot 20 needs its own coordinates: the grid formula would give (195, 75), where there is
        // no zone.
        if (c.slot == -1)
            overNothing();
        else if (c.slot == -2)
            overCloseBag();
        else if (c.slot == 20)
            setMouse(15, 205);
        else
            overSlot(c.slot);

        Item* key = make("key");
        EXPECT_EQ(panels->dropOn(key), c.placed) << c.name;
        // A row with -1 matches no slot, so the same loop also proves that a refused key is in
        // none of them.
        for (int k = 0; k < 14; ++k)
            EXPECT_EQ(player->slots[k].object == key, k == c.inSlot) << c.name << " slot " << k;
        // Comparing counts instead of presence also catches a key added twice to the same bag.
        EXPECT_EQ(s.pouch->otherChildren.countOf(key), std::string(c.inBag) == "pouch" ? 1 : 0) << c.name;
        EXPECT_EQ(s.bag->otherChildren.countOf(key), std::string(c.inBag) == "bag" ? 1 : 0) << c.name;
        EXPECT_EQ(s.pebble->allChildren.count, 0) << c.name;
    }
    panels->openBag = nullptr;
}

// With a nested bag open the item goes to the bag around it and the player's slots are not used,
// although slots 1 to 13 are empty here.
TEST_F(Panels, CloseBagDropOfANestedBagGoesToItsParent) {
    Item* outer = make("outer", true);
    Item* inner = make("inner", true);
    player->slots[0].object = outer;
    ASSERT_TRUE(outer->addChild(inner, false));
    panels->openBag = inner;
    overCloseBag();
    Item* key = make("key");
    EXPECT_TRUE(panels->dropOn(key));
    EXPECT_EQ(key->parent, outer);
    // The inner bag and the key.
    EXPECT_EQ(outer->otherChildren.count, 2);
    panels->openBag = nullptr;
}

// Putting a bag into itself or into something it holds would make a loop of parents, which a walk
// outwards through the bags would never leave. The check therefore has to cover the whole chain,
// not just the direct target.
TEST_F(Panels, ABagIsNeverDroppedIntoItselfOrABagItHolds) {
    Item* bag = make("bag", true);
    Item* inner = make("inner", true);
    ASSERT_TRUE(bag->addChild(inner, false));
    // The open bag was dragged out of its slot onto the cursor.
    panels->openBag = bag;

    overSlot(9); // empty view slot: into the open bag
    EXPECT_FALSE(panels->dropOn(bag));
    overSlot(6); // shows the inner bag
    EXPECT_FALSE(panels->dropOn(bag));
    // A refusal must leave the tree exactly as it was, with no half-made link in either direction.
    EXPECT_EQ(bag->allChildren.count, 1);
    EXPECT_EQ(inner->allChildren.count, 0);
    EXPECT_EQ(bag->parent, nullptr);

    panels->openBag = inner; // closebag drops into the inner bag's parent
    overCloseBag();
    EXPECT_FALSE(panels->dropOn(bag));
    EXPECT_EQ(bag->allChildren.count, 1);

    // Slot 0 is the player's even while a bag is open, so there is no loop to fear and the drop
    // succeeds.
    overSlot(0); // an empty slot of the player's own takes it
    EXPECT_TRUE(panels->dropOn(bag));
    EXPECT_EQ(player->slots[0].object, bag);
    panels->openBag = nullptr;
}

// removeFromSlot takes both a slot and the item expected there, and acts only when the two agree.
// Otherwise a stale slot number could remove the wrong object.
TEST_F(Panels, RemovalFromASlotTakesOnlyWhatItHolds) {
    Item* bag = make("bag", true);
    Item* inBag = make("inBag");
    Item* elsewhere = make("elsewhere", true);
    Item* stray = make("stray");
    ASSERT_TRUE(bag->addChild(inBag, false));
    ASSERT_TRUE(elsewhere->addChild(stray, false));
    Item* sword = make("sword");
    player->slots[1].object = sword;

    panels->removeFromSlot(1, make("other"));
    EXPECT_EQ(player->slots[1].object, sword) << "the slot holds another object";
    panels->removeFromSlot(1, sword);
    EXPECT_EQ(player->slots[1].object, nullptr);
    panels->removeFromSlot(30, sword); // no such slot: nothing

    panels->openBag = bag;
    // The view changed since the press: the item lies in another bag.
    panels->removeFromSlot(7, stray);
    EXPECT_EQ(stray->parent, elsewhere) << "still owned by the bag that holds it";
    EXPECT_EQ(elsewhere->otherChildren.countOf(stray), 1);
    // A successful removal clears the item's parent and takes it out of both child lists; the
    // checks below cover all three.
    panels->removeFromSlot(6, inBag);
    EXPECT_EQ(inBag->parent, nullptr);
    EXPECT_EQ(bag->allChildren.count, 0);
    EXPECT_EQ(bag->otherChildren.count, 0);
    panels->openBag = nullptr;
}

TEST_F(Panels, InventoryIconsAtTheirZonesAtTheirOwnSize) {
    // The driver reports these sizes for the textures, and an icon is drawn at that size.
    driver->sizes["ring.tga"] = {12.0f, 9.0f};
    driver->sizes["coin.tga"] = {30.0f, 30.0f};
    const float origin[2] = {0.0f, 0.0f};
    Item* ring = make("ring");
    ring->icon = new Sprite(origin, "ring.tga", "", "");
    Item* bag = make("bag", true);
    Item* coin = make("coin");
    coin->icon = new Sprite(origin, "coin.tga", "", "");
    ASSERT_TRUE(bag->addChild(coin, false));
    player->slots[8].object = ring;
    player->slots[3].object = make("no icon");

    driver->draws.clear();
    panels->render();
    ASSERT_EQ(driver->draws.size(), 1u) << "the bag view image is hidden, an item without icon draws nothing";
    EXPECT_EQ(driver->draws[0].texture, driver->textureFor("ring.tga"));
    // Slot 8: zone (40, 40); the icon keeps its 12 x 9 pixels.
    EXPECT_FLOAT_EQ(driver->draws[0].vertices[0].x, 40.0f);
    EXPECT_FLOAT_EQ(driver->draws[0].vertices[0].y, 40.0f);
    EXPECT_FLOAT_EQ(driver->draws[0].vertices[3].x, 52.0f);
    EXPECT_FLOAT_EQ(driver->draws[0].vertices[3].y, 49.0f);

    panels->openBag = bag;
    driver->draws.clear();
    panels->render();
    // The screen's own images are drawn first and the icons over them. The ring is gone because
    // slot 8 now asks for the bag's third child, which does not exist.
    ASSERT_EQ(driver->draws.size(), 2u);
    EXPECT_EQ(driver->draws[0].texture, driver->textureFor("bagview.tga"));
    EXPECT_EQ(driver->draws[1].texture, driver->textureFor("coin.tga")) << "slot 6 shows the bag's item";
    // Slot 6: zone (190, 10); 30 pixels wide, not fitted to the 20-pixel zone.
    EXPECT_FLOAT_EQ(driver->draws[1].vertices[0].x, 190.0f);
    EXPECT_FLOAT_EQ(driver->draws[1].vertices[3].x, 220.0f);
    panels->openBag = nullptr;
}

TEST_F(Panels, AZoneWithoutAPlayerSlotIsReportedOncePerLoad) {
    const std::string warning = "WARNING: Could not get inv slot 20 from player";
    // Counts the exact warning among the lines logged from the given index on, so earlier reports
    // do not matter.
    auto warningsSince = [&](size_t from) {
        const std::vector<std::string> lines = logLines();
        return std::count(lines.begin() + static_cast<long>(from), lines.end(), warning);
    };
    // A fresh load, whatever an earlier use of the panels reported.
    panels->inventoryScreen = Gui();
    panels->inventoryScreen.loadScreen("panelinv.xml");
    size_t before = logLines().size();
    for (int frame = 0; frame < 5; ++frame)
        panels->render();
    EXPECT_EQ(warningsSince(before), 1) << "five frames, one report";

    panels->inventoryScreen = Gui();
    panels->inventoryScreen.loadScreen("panelinv.xml");
    before = logLines().size();
    for (int frame = 0; frame < 3; ++frame)
        panels->render();
    // What has been reported is remembered with the loaded screen, so replacing the screen starts
    // afresh.
    EXPECT_EQ(warningsSince(before), 1) << "the screen loaded again reports again";

    // A lookup asked for by the player still says why it found nothing.
    before = logLines().size();
    setMouse(15, 205);
    EXPECT_EQ(panels->itemUnderMouse(), nullptr);
    EXPECT_EQ(panels->itemUnderMouse(), nullptr);
    // Unlike render, which runs each frame and must not flood the log, a direct lookup reports on
    // each call.
    EXPECT_EQ(warningsSince(before), 2);
}

TEST_F(Panels, PressDescribesOnlyDescribableItemsInInk) {
    Item* plain = make("pebble");
    Item* noted = make("ring");
    // The flag, not the presence of a description, decides whether a press writes to the message
    // scroll.
    noted->describable = true;
    player->slots[0].object = plain;
    player->slots[1].object = noted;
    frontEnd->messageScroll->clear();
    panels->onSecondButton(true);
    EXPECT_TRUE(messages().empty());
    panels->onSecondButton(false);
    overSlot(1);
    panels->onSecondButton(true);
    // The scroll stores the text with a space in front of it.
    EXPECT_EQ(messages(), std::vector<std::string>{" You see ring."});
    ASSERT_EQ(frontEnd->messageScroll->colors.count, 1);
    EXPECT_EQ(frontEnd->messageScroll->colors[0], UI_PALETTE[1]);
}

// A drag has two steps: the press records what lies under the mouse, and beginDrag takes it out of
// its slot or bag and puts it on the cursor.
TEST_F(Panels, DragTakesThePressedItemOntoTheCursor) {
    Item* bag = make("bag", true);
    Item* coin = make("coin");
    ASSERT_TRUE(bag->addChild(coin, false));
    Item* sword = make("sword");
    player->slots[1].object = sword;
    player->slots[2].object = bag;
    frontEnd->heldObject = nullptr;

    overSlot(1);
    panels->onSecondButton(true);
    panels->shownPanel = PANEL_STATS;
    // The recorded press survives a refused drag, so the same press can still be dragged once the
    // inventory is shown again.
    panels->beginDrag();
    EXPECT_EQ(frontEnd->heldObject, nullptr) << "only while the inventory is shown";
    panels->shownPanel = PANEL_INVENTORY;
    panels->beginDrag();
    EXPECT_EQ(frontEnd->heldObject, sword);
    EXPECT_EQ(player->slots[1].object, nullptr);
    EXPECT_EQ(panels->pressedItem, sword) << "kept until the release";
    panels->onSecondButton(false);

    // A bag's item leaves the bag.
    frontEnd->heldObject = nullptr;
    panels->openBag = bag;
    overSlot(6);
    panels->onSecondButton(true);
    panels->beginDrag();
    EXPECT_EQ(frontEnd->heldObject, coin);
    // The item is detached from its bag when it reaches the cursor, so it is never in two places.
    EXPECT_EQ(coin->parent, nullptr);
    EXPECT_EQ(bag->allChildren.count, 0);
    panels->onSecondButton(false);

    // With the cursor full nothing is taken.
    player->slots[1].object = sword;
    overSlot(1);
    // Slot 1 holds a sword, which is not a container, so the drop is refused and the coin stays on
    // the cursor.
    panels->onSecondButton(true);
    EXPECT_EQ(frontEnd->heldObject, coin) << "a press with a full cursor drops instead";
    frontEnd->heldObject = make("other");
    // A press with a full cursor records nothing, so the fields are set by hand to reach
    // beginDrag's own check for a held object.
    panels->pressedItem = sword;
    panels->pressedSlot = 1;
    panels->beginDrag();
    EXPECT_EQ(player->slots[1].object, sword);
    panels->openBag = nullptr;
    frontEnd->heldObject = nullptr;
}

// Slot 6 means the bag's first child while the bag is open and the player's slot 6 once it is
// closed. The drag compares the recorded item with what the slot holds now, and on a mismatch
// takes neither the coin nor the backpack item.
TEST_F(Panels, DragAfterTheViewChangedTakesNothing) {
    Item* bag = make("bag", true);
    Item* coin = make("coin");
    ASSERT_TRUE(bag->addChild(coin, false));
    Item* backpackItem = make("backpack item");
    player->slots[2].object = bag;
    player->slots[6].object = backpackItem;
    frontEnd->heldObject = nullptr;

    panels->openBag = bag;
    overSlot(6);
    panels->onSecondButton(true);
    ASSERT_EQ(panels->pressedItem, coin);
    panels->openBag = nullptr; // closed between press and drag
    panels->beginDrag();
    EXPECT_EQ(frontEnd->heldObject, nullptr);
    EXPECT_EQ(coin->parent, bag);
    EXPECT_EQ(bag->otherChildren.countOf(coin), 1);
    EXPECT_EQ(player->slots[6].object, backpackItem);
}

// While something is held, the second button means drop and not pick up. The cursor is emptied
// only when the drop was accepted, so a refusal cannot lose the object.
TEST_F(Panels, PressWithAHeldObjectDropsIt) {
    Item* pebble = make("pebble");
    player->slots[3].object = pebble;
    Item* key = make("key");
    frontEnd->heldObject = key;
    overSlot(3);
    panels->onSecondButton(true);
    EXPECT_EQ(frontEnd->heldObject, key) << "a non-container refuses: the key stays on the cursor";
    EXPECT_EQ(panels->pressedSlot, -1) << "and nothing else happens";
    // An empty slot of the player's own accepts the key, and ownership of the cursor's pointer
    // passes to the slot.
    overSlot(5);
    panels->onSecondButton(true);
    EXPECT_EQ(frontEnd->heldObject, nullptr);
    EXPECT_EQ(player->slots[5].object, key);
}

} // namespace
