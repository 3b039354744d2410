// An item whose description is its text; the map book opens the map.
#pragma once

#include <string>

#include "objects/ZOLTObject.h"

class BookObject : public ZOLTObject {
  public:
    // The item number of the map book.
    static constexpr u32 MAP_BOOK_ITEM = 315;

    BookObject();

    std::string describe() override;
    // The map book opens the map; every book then runs its Use triggers.
    void use() override;
    void loadClassPart(InStream& stream) override;

    std::string bookText;
};
