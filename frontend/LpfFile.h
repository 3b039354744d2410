// The layout of an LPF ("large page") animation file: a 128-byte header,
// colour cycling, a 256-entry palette, the page table, then the large pages of
// 65,536 bytes each. Frames are records inside the pages, each a RunSkipDump
// delta of palette indices over the previous picture.
#pragma once

#include "core/SpanReader.h"
#include "core/Types.h"

constexpr int LPF_HEADER_SIZE = 128;
constexpr u32 LPF_PALETTE_OFFSET = 256;
constexpr int LPF_PALETTE_ENTRIES = 256;
constexpr u32 LPF_PAGE_TABLE_OFFSET = 1280;
constexpr int LPF_MAX_PAGES = 256;
// Everything from here to the end of the file is the pages.
constexpr u32 LPF_PAGES_OFFSET = 2816;
constexpr u32 LPF_PAGE_SIZE = 65536;
// First record, record count, bytes used, one u16 unread, then the record sizes.
constexpr u32 LPF_PAGE_HEADER_SIZE = 8;
// Byte 0 unread, byte 1 the extra-bytes flag, bytes 2-3 the extra length.
constexpr u32 LPF_RECORD_HEADER_SIZE = 4;

// Header fields that are read, by byte offset.
constexpr int LPF_HEADER_PAGE_COUNT = 6;   // u16
constexpr int LPF_HEADER_RECORD_COUNT = 8; // u32, logged only
constexpr int LPF_HEADER_WIDTH = 20;       // u16, logged only
constexpr int LPF_HEADER_HEIGHT = 22;      // u16, logged only
constexpr int LPF_HEADER_FRAME_COUNT = 64; // u32
constexpr int LPF_HEADER_FRAME_RATE = 68;  // u16, frames per second

// The picture is always 320 x 200, whatever the header says.
constexpr int LPF_WIDTH = 320;
constexpr int LPF_HEIGHT = 200;
constexpr int LPF_PIXEL_COUNT = LPF_WIDTH * LPF_HEIGHT;
constexpr int LPF_PIXEL_BYTES = LPF_PIXEL_COUNT * 4;

static_assert(LPF_PAGE_TABLE_OFFSET == LPF_PALETTE_OFFSET + 4 * LPF_PALETTE_ENTRIES);
static_assert(LPF_PAGES_OFFSET == LPF_PAGE_TABLE_OFFSET + 6 * LPF_MAX_PAGES);

// One entry of the page table in the file's header area; a large page
// starts with the same three values.
struct LpfPageEntry {
    u16 firstRecord = 0;
    u16 recordCount = 0;
    u16 bytesUsed = 0;

    void read(SpanReader& in) { in.fields(firstRecord, recordCount, bytesUsed); }
};
