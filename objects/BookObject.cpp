/*
 * Keeps a text from the object's record as its description, and toggles the map for one item
 * number when used.
 */
#include "objects/BookObject.h"

#include "core/Stream.h"
#include "objects/Messages.h"

BookObject::BookObject() {
    type = OBJECT_BOOK;
}

std::string BookObject::describe() {
    return bookText;
}

void BookObject::use() {
    if (itemId == MAP_BOOK_ITEM)
        ObjectMessages::toggleMap();
    ZOLTObject::use();
}

void BookObject::loadClassPart(InStream& stream) {
    stream.readString(bookText);
}
