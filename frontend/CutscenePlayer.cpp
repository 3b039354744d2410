#include "frontend/CutscenePlayer.h"

#include <algorithm>
#include <cstring>

#include "core/Compiler.h"
#include "core/Config.h"
#include "core/FileDatabase.h"
#include "core/Log.h"
#include "core/ModuleAllowance.h"
#include "core/Stream.h"
#include "graphics/GfxDriver.h"
#include "graphics/TextureUpload.h"

CutscenePlayer::CutscenePlayer() = default;

CutscenePlayer::~CutscenePlayer() {
    if (fileOwned)
        delete file;
    for (auto it = keptFiles.iterate(); it; ++it)
        delete it.value();
    ModuleAllowance::instance().release(keptBytes);
}

std::string CutscenePlayer::identityOf(const std::string& fileName) {
    std::string identity;
    if (!identities.find(fileName, identity)) {
        identity = resolveInputPath(fileName);
        identities.insert(fileName, identity);
    }
    return identity;
}

InStream* CutscenePlayer::readFile(const std::string& fileName, bool& owned) {
    owned = false;
    const std::string identity = identityOf(fileName);
    InStream* kept = nullptr;
    if (!identity.empty() && keptFiles.find(identity, kept))
        return kept;
    // Read by the name the list gives, as every data file is found; the
    // identity only says which file that is.
    FileInStream* read = new FileInStream(fileName);
    ++filesRead;
    // Kept only under an identity: a file whose name no longer leads to one
    // has nothing that a later spelling could find it by.
    if (read->isValid() && !identity.empty() && keptBytes + read->size <= MOST_KEPT_BYTES &&
        ModuleAllowance::instance().charge(read->size)) {
        keptBytes += read->size;
        keptFiles.insert(identity, read);
        return read;
    }
    owned = true;
    return read;
}

i64 CutscenePlayer::passOf(int entry) {
    bool owned = false;
    InStream* in = readFile(files[entry], owned);
    i64 frames = 0;
    if (in->isValid() && in->size >= LPF_PAGES_OFFSET) {
        frames = loadLittleEndian<u32>(in->buffer + LPF_HEADER_FRAME_COUNT);
        if (frames == 0)
            frames = 1;
    }
    if (owned)
        delete in;
    return frames;
}

bool CutscenePlayer::play(const std::string& cutsceneName) {
    name = cutsceneName;
    const std::string listName = name + ".cut";
    if (!FileDatabase::instance()->exists(listName))
        return false;
    FileInStream* in = new FileInStream(listName);
    if (!in->isValid()) {
        delete in;
        return false;
    }
    readList(*in);
    delete in;
    // Without a file there is no picture to show: the caller keeps its screen.
    if (files.count == 0)
        return false;
    logLine("playing cutscene with %i files", files.count);

    finished = false;
    finalPictureUploaded = false;
    fileIndex = 0;
    globalFrame = 0;
    frameInFile = 0;
    if (!openFile())
        return false;
    lastStepTime = globalConfig->time;
    return true;
}

void CutscenePlayer::readList(InStream& in) {
    files.clear();
    i16 n = static_cast<i16>(in.readShort());
    for (int i = 0; i < n; ++i)
        files.add(in.readString());
}

bool CutscenePlayer::openFile() {
    pages = nullptr;
    pagesSize = 0;
    currentPage = nullptr;
    recordSizes = nullptr;
    if (fileIndex < 0 || fileIndex >= files.count) {
        if (fileOwned)
            delete file;
        file = nullptr;
        fileOwned = false;
        return false;
    }
    // A list that names a file read before plays it from the bytes kept.
    if (fileOwned)
        delete file;
    file = readFile(files[fileIndex], fileOwned);
    file->cursor = 0;
    return file->isValid() && readAnimation(*file);
}

bool CutscenePlayer::readAnimation(InStream& in) {
    // Header, palette and page table must all be there before anything of
    // the file is believed. Once they are, they are taken straight from the
    // stream's bytes.
    if (in.getSize() < LPF_PAGES_OFFSET || in.size < LPF_PAGES_OFFSET)
        return false;
    const u8* bytes = in.buffer;
    std::memcpy(header, bytes, LPF_HEADER_SIZE);
    logLine("Anim file: %i pages, %i frames, %i records, fps=%i - size=(%i,%i)", pageCount(),
            static_cast<int>(frameCount()),
            static_cast<int>(loadLittleEndian<u32>(header + LPF_HEADER_RECORD_COUNT)), framesPerSecond(),
            loadLittleEndian<u16>(header + LPF_HEADER_WIDTH),
            loadLittleEndian<u16>(header + LPF_HEADER_HEIGHT));

    // Blue, green, red and an unused byte per entry.
    const u8* entry = bytes + LPF_PALETTE_OFFSET;
    for (int i = 0; i < LPF_PALETTE_ENTRIES; ++i, entry += 4)
        palette[i] = Color(entry[2], entry[1], entry[0], 255.0f);
    SpanReader table(bytes, LPF_PAGES_OFFSET, LPF_PAGE_TABLE_OFFSET);
    for (LpfPageEntry& entry : pageTable)
        entry.read(table);
    // The pages are read where they lie: the stream stays as it is while they
    // are played.
    in.cursor = LPF_PAGES_OFFSET;
    pagesSize = in.remaining();
    pages = pagesSize ? bytes + LPF_PAGES_OFFSET : nullptr;
    currentPage = nullptr;
    recordSizes = nullptr;
    offsetPage = nullptr;
    offsetRecord = -1;
    return true;
}

void CutscenePlayer::findPage(int frame) {
    currentPage = nullptr;
    recordSizes = nullptr;
    const int count = std::min<int>(pageCount(), LPF_MAX_PAGES);
    for (int i = 0; i < count; ++i) {
        const LpfPageEntry& entry = pageTable[i];
        if (entry.firstRecord <= frame && frame < entry.firstRecord + entry.recordCount) {
            // A page the file does not hold (even its header) is no page.
            const u32 start = static_cast<u32>(i) * LPF_PAGE_SIZE;
            if (pages && start + LPF_PAGE_HEADER_SIZE <= pagesSize) {
                currentPage = pages + start;
                recordSizes = currentPage + LPF_PAGE_HEADER_SIZE;
            }
            return;
        }
    }
}

void CutscenePlayer::decodeFrame() {
    findPage(frameInFile);
    if (!currentPage) {
        logLine("ERROR - could not find frame number %i", frameInFile);
    } else {
        // Every read stays inside this page and inside the bytes of the file;
        // positions are counted from the page's start.
        const u32 pageStart = static_cast<u32>(currentPage - pages);
        const u32 limit = std::min(LPF_PAGE_SIZE, pagesSize - pageStart);
        SpanReader page(currentPage, limit);
        LpfPageEntry own;
        own.read(page);
        const int k = frameInFile - own.firstRecord;
        u16 offset = 0;
        bool inFile = true;
        if (currentPage == offsetPage && k == offsetRecord + 1 && k > 0 &&
            LPF_PAGE_HEADER_SIZE + 2 * static_cast<u32>(k) <= limit) {
            // The frame after the one decoded before: one more size.
            page.cursor = LPF_PAGE_HEADER_SIZE + 2 * static_cast<u32>(k - 1);
            offset = static_cast<u16>(offsetValue + page.read<u16>());
            ++recordSizesRead;
        } else {
            page.cursor = LPF_PAGE_HEADER_SIZE;
            for (int i = 0; i < k; ++i) {
                if (page.remaining() < 2) {
                    inFile = false;
                    break;
                }
                offset = static_cast<u16>(offset + page.read<u16>());
                ++recordSizesRead;
            }
        }
        offsetPage = inFile ? currentPage : nullptr;
        offsetRecord = k;
        offsetValue = offset;
        ++framesDecoded;
        logLine("offset for pageFrame=%i is %i, dataSize = %i", k, offset, own.bytesUsed);
        page.cursor = LPF_PAGE_HEADER_SIZE + 2 * static_cast<u32>(own.recordCount) + offset;
        if (inFile && offset < own.bytesUsed && page.remaining() >= LPF_RECORD_HEADER_SIZE) {
            u8 unread = 0, hasExtra = 0;
            u16 extra = 0;
            page.fields(unread, hasExtra, extra);
            u32 data = page.cursor;
            if (hasExtra != 0)
                data += extra + (extra & 1u);
            if (data < limit)
                decodeRunSkipDump(currentPage + data, currentPage + limit);
        }
    }
    ++frameInFile;
    ++globalFrame;
}

namespace {

// A palette entry as the picture holds it: blue, green, red, each the
// entry's value truncated to a byte, and alpha 255.
void entryBytes(const Color& c, u8* out) {
    out[0] = static_cast<u8>(static_cast<int>(c.b));
    out[1] = static_cast<u8>(static_cast<int>(c.g));
    out[2] = static_cast<u8>(static_cast<int>(c.r));
    out[3] = 255;
}

// Where decoding stands after one run, dump or skip: the data position, the
// end of the data once the picture is full or the data ended inside a dump,
// and the picture position (a byte offset; past the picture only after a
// skip).
struct Advance {
    const u8* p;
    int at;
};

// What an operation's first byte starts: a short run (0, then count and
// index), a short dump (1 to 0x7F: that many indices), a short skip (0x81 to
// 0xFF: the byte less 0x80 pixels) or a long operation (0x80, then a word),
// looked up by the byte in one table.
enum class Operation : u8 { RUN, DUMP, SKIP, LONG };

struct OperationTable {
    Operation of[256];
};

constexpr OperationTable OPERATIONS = [] {
    OperationTable table{};
    for (int code = 0; code < 256; ++code)
        table.of[code] = code == 0      ? Operation::RUN
                         : code < 0x80  ? Operation::DUMP
                         : code == 0x80 ? Operation::LONG
                                        : Operation::SKIP;
    return table;
}();

// The pixels of one run or dump from at (inside the picture) on, none written
// at or past the end of the picture. The picture and the data have been
// checked as a whole and these bounds keep every access inside them, so
// nothing in these loops is checked again per pixel (ZOLT_RANGE_CHECKED).
// bgra holds all 256 entries.
ZOLT_RANGE_CHECKED Advance runPixels(u8* picture, int at, const u8* p, const u8* end, const u32* bgra,
                                     u8 index, int n) {
    const u32 colour = bgra[index];
    const int room = (LPF_PIXEL_BYTES - at) / 4;
    const int count = n < room ? n : room;
    u8* out = picture + at;
    for (int i = 0; i < count; ++i)
        std::memcpy(out + 4 * i, &colour, 4);
    at += 4 * count;
    return {at < LPF_PIXEL_BYTES ? p : end, at};
}

// n palette indices from p on, none read at or past end; decoding stops when
// fewer remain.
ZOLT_RANGE_CHECKED Advance dumpPixels(u8* picture, int at, const u8* p, const u8* end, const u32* bgra,
                                      int n) {
    const int room = (LPF_PIXEL_BYTES - at) / 4;
    const int available = static_cast<int>(end - p);
    int count = n < room ? n : room;
    if (available < count)
        count = available;
    u8* out = picture + at;
    for (int i = 0; i < count; ++i)
        std::memcpy(out + 4 * i, &bgra[p[i]], 4);
    at += 4 * count;
    if (available < n || at >= LPF_PIXEL_BYTES)
        return {end, at};
    return {p + n, at};
}

// A skip may end past the picture; the position then says by how much.
ZOLT_RANGE_CHECKED Advance skipPixels(int at, const u8* p, const u8* end, int n) {
    at += 4 * n;
    return {at < LPF_PIXEL_BYTES ? p : end, at};
}

} // namespace

void CutscenePlayer::putPixel(u8 index) {
    if (cursor >= 0 && cursor <= LPF_PIXEL_BYTES - 4)
        entryBytes(palette[index], pixels + cursor);
    cursor += 4;
}

ZOLT_BOUNDED_POINTERS void CutscenePlayer::decodeRunSkipDump(const u8* data, const u8* end) {
    // Every entry as the four bytes of entryBytes (what putPixel writes), made again only when the
    // palette is not the one they were made from: a frame is up to 64,000
    // pixels, and a file's frames share one palette.
    if (!pixelTableMade || std::memcmp(pixelTablePalette, palette, sizeof(palette)) != 0) {
        for (int i = 0; i < LPF_PALETTE_ENTRIES; ++i) {
            u8 entry[4];
            entryBytes(palette[i], entry);
            std::memcpy(&pixelTable[i], entry, 4);
        }
        std::memcpy(pixelTablePalette, palette, sizeof(palette));
        pixelTableMade = true;
    }
    const u32* const bgra = pixelTable;
    // The positions are kept here, the picture's stored in the member once at
    // the end: every write to the picture could alias the member.
    u8* const picture = pixels;
    // The ranges every run and dump below stays inside, checked once.
    if (data < end)
        checkRange(data, static_cast<size_t>(end - data), false);
    checkRange(picture, LPF_PIXEL_BYTES, true);
    // Writing stops at the last pixel of the picture and reading at the end
    // of the data, whatever the counts in the stream say. Each operation is
    // bounded once, then written in one piece.
    Advance step{data, 0};
    while (step.p < end) {
        const u8* p = step.p;
        const u8 b = *p++;
        // An operation cut short ends decoding where it stands.
        switch (OPERATIONS.of[b]) {
        case Operation::RUN:
            // Count and index.
            step = p >= end || p + 1 >= end ? Advance{end, step.at}
                                            : runPixels(picture, step.at, p + 2, end, bgra, p[1], p[0]);
            break;
        case Operation::DUMP:
            step = dumpPixels(picture, step.at, p, end, bgra, b);
            break;
        case Operation::SKIP:
            step = skipPixels(step.at, p, end, b & 0x7F);
            break;
        case Operation::LONG: {
            if (p >= end || p + 1 >= end) {
                step.p = end;
                break;
            }
            const u16 w = loadLittleEndian<u16>(p);
            p += 2;
            const int m = w & 0x7FFF;
            if (w == 0)
                step.p = end;
            else if (w < 0x8000)
                step = skipPixels(step.at, p, end, w);
            else if (m < 0x4000)
                step = dumpPixels(picture, step.at, p, end, bgra, m);
            else if (p >= end)
                step.p = end;
            else
                step = runPixels(picture, step.at, p + 1, end, bgra, *p, m - 0x4000);
            break;
        }
        }
    }
    cursor = step.at;
}

bool CutscenePlayer::step() {
    if (globalFrame == endFrame) {
        logLine("ending cutscene: globalframe == endFrame == %i", globalFrame);
        finished = true;
        return false;
    }
    decodeFrame();
    // At or past: a file that claims no frames ends after its first.
    if (static_cast<u32>(frameInFile) >= frameCount()) {
        bool opened = false;
        if (fileIndex + 1 < files.count) {
            ++fileIndex;
            // A file that cannot be opened ends the show like the end of the list.
            opened = openFile();
        }
        if (!opened) {
            logLine("ending cutscene: no more files");
            finished = true;
            return false;
        }
        frameInFile = 0;
    }
    return true;
}

bool CutscenePlayer::advance() {
    const u16 fps = framesPerSecond();
    if (fps == 0)
        return true;
    if (globalConfig->time - lastStepTime >= 1.0f / static_cast<float>(fps)) {
        bool going = step();
        lastStepTime = globalConfig->time;
        return going;
    }
    return true;
}

void CutscenePlayer::seek(int frame) {
    finished = false;
    finalPictureUploaded = false;
    fileIndex = 0;
    globalFrame = 0;
    frameInFile = 0;
    bool going = openFile();
    if (!going)
        logLine("ending cutscene: no more files");
    // The whole passes before the frame sought (or the end frame, where the
    // seek ends) whose file the list plays whole again later pass over.
    const i64 target = endFrame >= 0 && endFrame < frame ? endFrame : frame;
    Array<u8> skip;
    Array<i64> passLength;
    {
        HashTable<std::string, i64> passes;
        HashTable<std::string, int> lastWhole;
        i64 start = 0;
        // By the files' identities: two spellings of one file are one file
        // played twice.
        Array<std::string> identity;
        for (int i = 0; i < files.count; ++i) {
            identity.add(identityOf(files[i]));
            i64 pass = 0;
            if (!passes.find(identity[i], pass)) {
                pass = passOf(i);
                passes.insert(identity[i], pass);
            }
            if (pass == 0 || start + pass > target)
                break;
            start += pass;
            skip.add(0);
            passLength.add(pass);
            lastWhole.remove(identity[i]);
            lastWhole.insert(identity[i], i);
        }
        for (int i = 0; i < skip.count; ++i) {
            int last = i;
            lastWhole.find(identity[i], last);
            skip[i] = last > i ? 1 : 0;
        }
    }
    while (going && globalFrame < frame) {
        if (frameInFile == 0 && fileIndex < skip.count && skip[fileIndex]) {
            while (fileIndex < skip.count && skip[fileIndex]) {
                globalFrame = static_cast<i32>(globalFrame + passLength[fileIndex]);
                ++fileIndex;
            }
            // The plan ends before the last entry, which is played.
            going = openFile();
            if (!going)
                logLine("ending cutscene: no more files");
            continue;
        }
        going = step();
    }
    if (!going) {
        logLine("stopping seek");
        finished = true;
    }
}

void CutscenePlayer::upload(GfxTexture* systemTexture, GfxTexture* videoTexture) {
    // The driver's results are not needed: a texture that is missing shows nothing.
    uploadPicture(globalGfxDriver, systemTexture, videoTexture, reinterpret_cast<const u32*>(pixels),
                  LPF_WIDTH, LPF_HEIGHT);
}

bool CutscenePlayer::showFrame(GfxTexture* systemTexture, GfxTexture* videoTexture) {
    if (!finished && advance()) {
        upload(systemTexture, videoTexture);
        return true;
    }
    if (!finalPictureUploaded) {
        upload(systemTexture, videoTexture);
        finalPictureUploaded = true;
    }
    return false;
}
