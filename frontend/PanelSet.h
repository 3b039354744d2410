// The panel area of the main screen: the inventory, statistics and runes
// panels, one shown at a time. The inventory panel shows the player's 14
// slots through its screen's hot zones; while a bag is open, slots 6 to 13
// show the bag's contents instead. Presses, drags and drops over the hot
// zones move objects between the player's slots, bags and the cursor. Made on
// first use (after the graphics driver exists), never deleted; it points to
// objects without owning them.
#pragma once

#include "core/Types.h"
#include "frontend/Gui.h"

class ZOLTObject;

enum PanelKind : i32 { PANEL_INVENTORY = 0, PANEL_STATS = 1, PANEL_RUNES = 2 };

class PanelSet {
  public:
    static PanelSet* instance();

    // Inventory and statistics take turns; nothing brings up the runes.
    void cyclePanel();
    void render();
    void renderInventory();
    void renderStats();
    void renderRunes();

    // The item a slot shows: the open bag's k-th content for slot 6 + k,
    // else the player's slot; null when empty. A slot the player lacks is
    // logged.
    ZOLTObject* itemInSlot(int slot);
    // The item in the inventory hot zone under the mouse, whatever panel is
    // shown.
    ZOLTObject* itemUnderMouse();

    // Only while the inventory is shown.
    void onFirstButtonIfInventory(bool pressed);
    void onSecondButtonIfInventory(bool pressed);
    void beginDrag();

    // A press uses the item under the mouse (opening it when it is a bag);
    // "closebag" goes up to the enclosing bag.
    void onFirstButton(bool pressed);
    // A press drops the cursor's object, or remembers (and describes) the
    // item under the mouse; the release forgets it.
    void onSecondButton(bool pressed);
    // Puts an item released over the panel where the mouse is; false leaves
    // it with the caller. A bag never goes into itself or into a bag inside
    // it.
    bool dropOn(ZOLTObject* item);
    // Moves the pressed item onto the cursor, while the slot still shows it.
    void takeFromSlot();
    void removeFromSlot(int slot, ZOLTObject* item);
    // The drop on "closebag": into the enclosing bag, or the first empty
    // player slot in hot-zone order.
    bool putIntoFreeSlot(ZOLTObject* item);

    i32 shownPanel = PANEL_INVENTORY;
    Gui inventoryScreen;
    Gui statsScreen;
    Gui runesScreen;
    i32 pressedSlot = -1;
    ZOLTObject* pressedItem = nullptr;
    ZOLTObject* openBag = nullptr;

  private:
    ZOLTObject* slotItem(int slot, bool warn);

    // The load of the inventory screen whose missing slots have been
    // reported.
    u32 reportedLoad = 0;

    PanelSet();
    ~PanelSet() = default;
    PanelSet(const PanelSet&) = delete;
    PanelSet& operator=(const PanelSet&) = delete;
};
