#include "frontend/PanelSet.h"

#include "core/Log.h"
#include "frontend/FrontEnd.h"
#include "objects/ZOLTObject.h"
#include "overlay/Sprite.h"
#include "world/Player.h"

namespace {

bool isPlayerSlot(int slot) {
    return slot >= 0 && slot < Player::SLOT_COUNT;
}

// A bag put into itself, or into a bag it holds, would leave its own tree
// and make every walk over children endless.
bool isOrHolds(ZOLTObject* item, ZOLTObject* target) {
    for (ZOLTObject* o = target; o; o = o->parent)
        if (o == item)
            return true;
    return false;
}

bool addInto(ZOLTObject* target, ZOLTObject* item) {
    if (isOrHolds(item, target))
        return false;
    return target->addChild(item, false);
}

} // namespace

PanelSet* PanelSet::instance() {
    static PanelSet* panels = new PanelSet();
    return panels;
}

PanelSet::PanelSet() {
    inventoryScreen.loadScreen("panelinv.xml");
    statsScreen.loadScreen("panelstat.xml");
    runesScreen.loadScreen("panelrune.xml");
}

void PanelSet::cyclePanel() {
    shownPanel = shownPanel == PANEL_INVENTORY ? PANEL_STATS : PANEL_INVENTORY;
}

void PanelSet::render() {
    switch (shownPanel) {
    case PANEL_INVENTORY:
        renderInventory();
        break;
    case PANEL_STATS:
        renderStats();
        break;
    case PANEL_RUNES:
        renderRunes();
        break;
    default:
        break;
    }
}

void PanelSet::renderInventory() {
    inventoryScreen.render();
    // A zone whose slot the player lacks is reported on the first frame that
    // draws the loaded screen; every frame after would repeat the same lines.
    const bool report = reportedLoad != inventoryScreen.loadStamp;
    for (int i = 0; i < inventoryScreen.slots.count; ++i) {
        const HotZone& zone = inventoryScreen.slots[i];
        ZOLTObject* item = slotItem(zone.slot, report);
        // At the icon's own size, not fitted to the zone.
        if (item && item->icon) {
            const float at[2] = {zone.rect.x1, zone.rect.y1};
            item->icon->drawAt(at);
        }
    }
    reportedLoad = inventoryScreen.loadStamp;
}

void PanelSet::renderStats() {
    statsScreen.render();
}

void PanelSet::renderRunes() {
    runesScreen.render();
}

ZOLTObject* PanelSet::itemInSlot(int slot) {
    return slotItem(slot, true);
}

ZOLTObject* PanelSet::slotItem(int slot, bool warn) {
    if (slot > 5 && openBag) {
        const int k = slot - 6;
        return k < openBag->otherChildren.count ? openBag->otherChildren[k] : nullptr;
    }
    if (!isPlayerSlot(slot)) {
        if (warn)
            logLine("WARNING: Could not get inv slot %i from player", slot);
        return nullptr;
    }
    return Player::instance()->slots[slot].object;
}

ZOLTObject* PanelSet::itemUnderMouse() {
    HotZone* zone = inventoryScreen.hotZoneUnderMouse();
    return zone ? itemInSlot(zone->slot) : nullptr;
}

void PanelSet::onFirstButtonIfInventory(bool pressed) {
    if (shownPanel == PANEL_INVENTORY)
        onFirstButton(pressed);
}

void PanelSet::onSecondButtonIfInventory(bool pressed) {
    if (shownPanel == PANEL_INVENTORY)
        onSecondButton(pressed);
}

void PanelSet::beginDrag() {
    if (shownPanel == PANEL_INVENTORY)
        takeFromSlot();
}

void PanelSet::onFirstButton(bool pressed) {
    if (!pressed)
        return;
    if (HotZone* zone = inventoryScreen.hotZoneUnderMouse()) {
        if (ZOLTObject* item = itemInSlot(zone->slot)) {
            if (item->container)
                openBag = item;
            item->use();
        }
    }
    if (openBag && inventoryScreen.elementNameUnderMouse() == "closebag")
        openBag = openBag->parent;
}

void PanelSet::onSecondButton(bool pressed) {
    if (!pressed) {
        pressedItem = nullptr;
        pressedSlot = -1;
        return;
    }
    if (ZOLTObject* held = FrontEnd::instance()->heldObject) {
        if (dropOn(held))
            FrontEnd::instance()->setHeldObject(nullptr);
        return;
    }
    HotZone* zone = inventoryScreen.hotZoneUnderMouse();
    if (!zone)
        return;
    pressedItem = itemInSlot(zone->slot);
    pressedSlot = zone->slot;
    if (pressedItem && pressedItem->describable)
        FrontEnd::instance()->addMessage(pressedItem->describe(), UI_PALETTE[UI_INK]);
}

void PanelSet::takeFromSlot() {
    if (!pressedItem || pressedSlot == -1)
        return;
    // A bag opened or closed since the press changes what the slot shows;
    // taking the item from the slot's new owner would leave it in its old
    // one as well.
    if (itemInSlot(pressedSlot) != pressedItem)
        return;
    if (FrontEnd::instance()->setHeldObject(pressedItem))
        removeFromSlot(pressedSlot, pressedItem);
}

void PanelSet::removeFromSlot(int slot, ZOLTObject* item) {
    if (slot > 5 && openBag) {
        // Only from the bag that holds it: a parent cleared without the
        // removal would leave the item in the bag's lists, ownerless.
        if (openBag->allChildren.countOf(item) > 0) {
            openBag->removeChild(item);
            item->parent = nullptr;
        }
        return;
    }
    if (isPlayerSlot(slot) && Player::instance()->slots[slot].object == item)
        Player::instance()->slots[slot].object = nullptr;
}

bool PanelSet::dropOn(ZOLTObject* item) {
    if (!item)
        return false;
    if (openBag && inventoryScreen.elementNameUnderMouse() == "closebag")
        return putIntoFreeSlot(item);
    HotZone* zone = inventoryScreen.hotZoneUnderMouse();
    if (!zone)
        return false;
    if (ZOLTObject* target = itemInSlot(zone->slot))
        return addInto(target, item);
    if (openBag && zone->slot >= 6 && zone->slot < Player::SLOT_COUNT)
        return addInto(openBag, item);
    if (!isPlayerSlot(zone->slot))
        return false;
    Player::instance()->slots[zone->slot].object = item;
    return true;
}

bool PanelSet::putIntoFreeSlot(ZOLTObject* item) {
    if (!openBag || !item)
        return false;
    if (openBag->parent)
        return addInto(openBag->parent, item);
    for (int i = 0; i < inventoryScreen.slots.count; ++i) {
        const int slot = inventoryScreen.slots[i].slot;
        if (isPlayerSlot(slot) && !Player::instance()->slots[slot].object) {
            Player::instance()->slots[slot].object = item;
            return true;
        }
    }
    return false;
}
