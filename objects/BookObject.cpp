#include "objects/BookObject.h"

#include "core/Stream.h"

BookObject::BookObject() {
    type = OBJECT_BOOK;
}

std::string BookObject::describe() {
    return bookText;
}

void BookObject::use() {
    if (itemId == MAP_BOOK_ITEM) {
        // FrontEnd::toggleMap() (built with the front end)
    }
    ZOLTObject::use();
}

void BookObject::loadFromStream(InStream& stream) {
    ZOLTObject::loadFromStream(stream);
    bookText = stream.readString();
}
