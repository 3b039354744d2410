// The object regions: objects packed one after another with a gap, and in a
// build that checks memory a touch past an object, or of a deleted one
// waiting for its room to be taken again, reported, and a deleted object's
// pointers no longer holding a heap block for the leak checker.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Compiler.h"
#include "objects/SceneryObject.h"
#include "objects/ZOLTObject.h"

namespace {

void writeThrough(u8* from, u8* to) {
    for (volatile u8* p = from; p <= to; ++p)
        *p = 0x5A;
}

u8 readAt(const u8* p) {
    return *static_cast<const volatile u8*>(p);
}

TEST(ObjectRegions, PackedObjectsKeepTheirGapAndTouchesOutsideThemAreReported) {
    ZOLTObject* first = ZOLTObject::createByType(OBJECT_SCENERY);
    ZOLTObject* second = ZOLTObject::createByType(OBJECT_SCENERY);
    u8* a = reinterpret_cast<u8*>(first);
    u8* b = reinterpret_cast<u8*>(second);
    const size_t align = alignof(std::max_align_t);
    const size_t room = (sizeof(SceneryObject) + align - 1) / align * align;
    ASSERT_EQ(static_cast<size_t>(b - a), room + ALLOCATION_GAP) << "the second follows the first's room";
    if (!ZOLT_ADDRESS_CHECKS)
        GTEST_SKIP() << "only a build that checks memory reports them";

    EXPECT_DEATH(writeThrough(a + sizeof(SceneryObject), b), "AddressSanitizer");
    delete second;
    EXPECT_DEATH(readAt(b), "AddressSanitizer");
    EXPECT_DEATH(readAt(b + sizeof(SceneryObject) - 1), "AddressSanitizer");
    // Taken again, the room is whole: its last byte reads without a report.
    ZOLTObject* again = ZOLTObject::createByType(OBJECT_SCENERY);
    EXPECT_EQ(reinterpret_cast<u8*>(again), b);
    readAt(b + sizeof(SceneryObject) - 1);
    delete again;
    delete first;
}

#if ZOLT_ADDRESS_CHECKS
// A heap block whose only pointer lies in the object's billboard corners.
ZOLT_NOINLINE void holdOnlyThere(ZOLTObject* object) {
    int* held = new int(7);
    std::memcpy(&object->quad[0], &held, sizeof held);
}
#endif

TEST(ObjectRegions, ADeletedObjectKeepsNoHeapBlockReachable) {
    if (!ZOLT_ADDRESS_CHECKS)
        GTEST_SKIP() << "only a build that checks memory looks for leaks";
#if ZOLT_ADDRESS_CHECKS
    EXPECT_EXIT(
        {
            ZOLTObject* object = ZOLTObject::createByType(OBJECT_SCENERY);
            holdOnlyThere(object);
            delete object;
            std::_Exit(__lsan_do_recoverable_leak_check() ? 3 : 0);
        },
        ::testing::ExitedWithCode(3), "LeakSanitizer");
#endif
}

} // namespace
