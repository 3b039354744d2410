#include "objects/BookObject.h"

#include "core/Stream.h"
#include "frontend/FrontEnd.h"
#include "graphics/GfxDriver.h"

BookObject::BookObject() {
    type = OBJECT_BOOK;
}

std::string BookObject::describe() {
    return bookText;
}

void BookObject::use() {
    // The front end is made on the display's back buffer: without a display
    // (the objects on their own) there is no map screen to open.
    if (itemId == MAP_BOOK_ITEM && globalGfxDriver)
        FrontEnd::instance()->toggleMap();
    ZOLTObject::use();
}

void BookObject::loadFromStream(InStream& stream) {
    ZOLTObject::loadFromStream(stream);
    bookText = stream.readString();
}
