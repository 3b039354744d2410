/*
 * Packs 320 x 200 palette frames into an LPF file and writes the play lists that name such files.
 * encodeRunSkipDump splits a frame into unchanged and changed stretches; skip codes the first
 * kind, while changed divides the second between run and dump. encodeLpf turns each frame into a
 * record, assigns the records in order to pages of fixed size, and then writes header, palette,
 * page table and pages. The page plan has to be complete before writing starts, because the table
 * stands in front of the pages.
 */
#include "writers/LpfWriter.h"

#include <algorithm>
#include <stdexcept>

namespace datagen {

namespace {

// Shorter stretches of unchanged pixels cost more as a skip than dumped.
constexpr int MIN_SKIP = 4;
// Shorter repeats cost more as a run than dumped.
constexpr int MIN_RUN = 4;

// These limits follow from the bits left beside the tag: 7 in a short code, 15 in a long skip, 14
// in a long dump or run, and a whole byte for the count of a short run.
constexpr int SHORT_MAX = 0x7F;
constexpr int LONG_SKIP_MAX = 0x7FFF;
constexpr int LONG_DUMP_MAX = 0x3FFF;
constexpr int LONG_RUN_MAX = 0x3FFF;
constexpr int RUN_BYTE_MAX = 0xFF;

// Skipping 5 pixels gives the byte 0x85, and 200 gives 0x80 followed by 200. A short skip never
// has length 0, which leaves 0x80 free to announce a long code. Above 32767 it is split: 40000
// becomes 32767 and 7233.
void skip(ByteWriter& w, int n) {
    while (n > 0) {
        if (n <= SHORT_MAX) {
            w.u8v(static_cast<u8>(0x80 | n));
            return;
        }
        const int m = std::min(n, LONG_SKIP_MAX);
        w.u8v(0x80);
        w.u16v(static_cast<u16>(m));
        n -= m;
    }
}

// A leading 0 marks a short run, which is why dump must not write a count of 0. A run of 300
// becomes 0x80, then 0xC000 | 300 = 0xC12C, then the index.
void run(ByteWriter& w, int n, u8 index) {
    while (n > 0) {
        if (n <= RUN_BYTE_MAX) {
            w.u8v(0);
            w.u8v(static_cast<u8>(n));
            w.u8v(index);
            return;
        }
        const int m = std::min(n, LONG_RUN_MAX);
        w.u8v(0x80);
        w.u16v(static_cast<u16>(0xC000 | m));
        w.u8v(index);
        n -= m;
    }
}

// Writes nothing for n = 0, and changed depends on that when a run opens or closes its stretch.
// The top bits 10 mark a long dump, 11 a long run, and a clear top bit a long skip.
void dump(ByteWriter& w, const u8* p, int n) {
    while (n > 0) {
        if (n <= SHORT_MAX) {
            w.u8v(static_cast<u8>(n));
            w.raw(p, static_cast<size_t>(n));
            return;
        }
        const int m = std::min(n, LONG_DUMP_MAX);
        w.u8v(0x80);
        w.u16v(static_cast<u16>(0x8000 | m));
        w.raw(p, static_cast<size_t>(m));
        p += m;
        n -= m;
    }
}

// Pixels [begin, end) that all change: runs where an index repeats, dumps between.
void changed(ByteWriter& w, const u8* px, int begin, int end) {
    int dumpStart = begin;
    int i = begin;
    while (i < end) {
        int j = i + 1;
        while (j < end && px[j] == px[i])
            ++j;
        // A repeat that is too short stays in the pending dump. For 5 5 5 9 9 9 9 this writes a
        // dump of three and then a run of four nines.
        if (j - i >= MIN_RUN) {
            dump(w, px + dumpStart, i - dumpStart);
            run(w, j - i, px[i]);
            dumpStart = j;
        }
        i = j;
    }
    dump(w, px + dumpStart, end - dumpStart);
}

void checkFrame(const IndexedFrame& f) {
    if (f.size() != static_cast<size_t>(ANIM_PIXELS))
        throw std::invalid_argument("an animation frame must hold 320 x 200 pixels");
}

} // namespace

Bytes encodeRunSkipDump(const IndexedFrame* previous, const IndexedFrame& current) {
    checkFrame(current);
    if (previous)
        checkFrame(*previous);
    ByteWriter w;
    const u8* px = current.data();
    // Without a previous frame nothing counts as the same, so the whole picture becomes one
    // changed stretch.
    auto same = [&](int i) { return previous && (*previous)[i] == px[i]; };
    int i = 0;
    while (i < ANIM_PIXELS) {
        if (same(i)) {
            int j = i;
            while (j < ANIM_PIXELS && same(j))
                ++j;
            // A tail without changes needs no code; a frame equal to the one before consists of
            // the end code alone.
            if (j == ANIM_PIXELS)
                break; // the rest stays as it is
            skip(w, j - i);
            i = j;
            continue;
        }
        // The changed stretch ends where enough unchanged pixels follow.
        int j = i;
        while (j < ANIM_PIXELS) {
            if (!same(j)) {
                ++j;
                continue;
            }
            int k = j;
            // Looks ahead only as far as needed to decide. If pixels 10 and 13 change, the two
            // between are dumped along with them, as a skip would cost more.
            while (k < ANIM_PIXELS && k - j < MIN_SKIP && same(k))
                ++k;
            // A short gap that reaches the end of the picture also ends the stretch, so the outer
            // loop can leave it out.
            if (k - j >= MIN_SKIP || k == ANIM_PIXELS)
                break;
            j = k;
        }
        changed(w, px, i, j);
        i = j;
    }
    // A long skip of length 0, which skip never writes, ends the frame.
    w.u8v(0x80);
    w.u16v(0);
    return w.take();
}

Bytes encodeLpf(const Animation& animation) {
    const size_t frameCount = animation.frames.size();
    if (frameCount == 0 || frameCount > 0xFFFF)
        throw std::invalid_argument("an animation needs 1 to 65535 frames");

    // Each record: an id byte, no extra bytes, then the frame's delta.
    std::vector<Bytes> records;
    for (size_t f = 0; f < frameCount; ++f) {
        ByteWriter r;
        r.u8v(0x42);
        r.u8v(0);
        r.u16v(0);
        // Each delta is taken against the source frame before it, so records only decode correctly
        // in order from frame 0.
        r.raw(encodeRunSkipDump(f == 0 ? nullptr : &animation.frames[f - 1], animation.frames[f]));
        records.push_back(r.take());
    }

    struct Page {
        size_t first = 0, count = 0, used = 0;
    };
    std::vector<Page> pages;
    for (size_t i = 0; i < records.size(); ++i) {
        const size_t size = records[i].size();
        // Counts the 8-byte page header, a 2-byte size for each record including the new one, and
        // the data. A page on its own has room for a record of up to 65526 bytes. Packing keeps
        // the frame order, so first and count are enough to find a record.
        if (pages.empty() || 8 + 2 * (pages.back().count + 1) + pages.back().used + size > ANIM_PAGE_BYTES) {
            if (8 + 2 + size > ANIM_PAGE_BYTES)
                throw std::invalid_argument("an animation frame does not fit a page");
            pages.push_back({i, 0, 0});
        }
        pages.back().count += 1;
        pages.back().used += size;
    }
    if (pages.size() > static_cast<size_t>(ANIM_MAX_PAGES))
        throw std::invalid_argument("an animation needs more than 256 pages");

    ByteWriter w;
    w.raw("LPF ", 4);
    w.u16v(ANIM_MAX_PAGES);
    w.u16v(static_cast<u16>(pages.size()));
    w.u32v(static_cast<u32>(frameCount));
    w.u16v(ANIM_MAX_PAGES); // records per page at most
    // 128 bytes of header, 128 of colour cycling and 256 palette entries of 4 bytes make 1280.
    w.u16v(1280);           // where the page table starts
    w.raw("ANIM", 4);
    w.u16v(ANIM_WIDTH);
    w.u16v(ANIM_HEIGHT);
    // 24 bytes are written so far, so this adds 104 to reach the full 128.
    w.raw(Bytes(128 - w.size(), 0)); // the rest of the header is filled in below
    Bytes header = w.take();
    header[24 + 5] = 1; // compression: run/skip/dump
    header[24 + 7] = 1; // bitmap: 320 x 200, 256 colours
    // The frame count goes in low byte first: 300 becomes 0x2C, 0x01, 0, 0.
    for (int b = 0; b < 4; ++b)
        header[64 + b] = static_cast<u8>((frameCount >> (8 * b)) & 0xFF);
    header[68] = static_cast<u8>(animation.framesPerSecond & 0xFF);
    header[69] = static_cast<u8>(animation.framesPerSecond >> 8);

    ByteWriter out;
    out.raw(header);
    out.raw(Bytes(128, 0)); // no colour cycling
    for (const PaletteEntry& c : animation.palette) {
        out.u8v(c.b);
        out.u8v(c.g);
        out.u8v(c.r);
        out.u8v(0);
    }
    // The table has 256 entries of 6 bytes whatever the number of pages, so the first page starts
    // at 1280 + 1536 = 2816. Unused entries are zero.
    for (int i = 0; i < ANIM_MAX_PAGES; ++i) {
        const Page p = i < static_cast<int>(pages.size()) ? pages[i] : Page{};
        out.u16v(static_cast<u16>(p.first));
        out.u16v(static_cast<u16>(p.count));
        out.u16v(static_cast<u16>(p.used));
    }
    for (const Page& p : pages) {
        const size_t start = out.size();
        out.u16v(static_cast<u16>(p.first));
        out.u16v(static_cast<u16>(p.count));
        out.u16v(static_cast<u16>(p.used));
        out.u16v(0);
        // All sizes come before the data, so a reader can add them up to reach a record without
        // decoding those in front of it.
        for (size_t r = p.first; r < p.first + p.count; ++r)
            out.u16v(static_cast<u16>(records[r].size()));
        for (size_t r = p.first; r < p.first + p.count; ++r)
            out.raw(records[r]);
        out.raw(Bytes(ANIM_PAGE_BYTES - (out.size() - start), 0)); // pages are whole
    }
    return out.take();
}

Bytes encodeCutList(const std::vector<std::string>& files) {
    // The count is a signed 16-bit number, and an empty list is refused.
    if (files.empty() || files.size() > 0x7FFF)
        throw std::invalid_argument("a play list names 1 to 32767 files");
    ByteWriter w;
    w.i16v(static_cast<i16>(files.size()));
    for (const std::string& f : files)
        w.cstring(f);
    return w.take();
}

} // namespace datagen
