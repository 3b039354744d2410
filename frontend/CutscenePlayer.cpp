#include "frontend/CutscenePlayer.h"

#include <algorithm>
#include <cstring>

#include "core/Config.h"
#include "core/FileDatabase.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "graphics/GfxDriver.h"
#include "graphics/TextureUpload.h"

CutscenePlayer::CutscenePlayer() {
    pixels = new u8[LPF_PIXEL_BYTES];
    std::memset(pixels, 0, LPF_PIXEL_BYTES);
}

CutscenePlayer::~CutscenePlayer() {
    delete[] pages;
    delete[] pixels;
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
    delete[] pages;
    pages = nullptr;
    pagesSize = 0;
    currentPage = nullptr;
    recordSizes = nullptr;
    if (fileIndex < 0 || fileIndex >= files.count)
        return false;
    FileInStream* in = new FileInStream(files[fileIndex]);
    bool ok = in->isValid() && readAnimation(*in);
    delete in;
    return ok;
}

bool CutscenePlayer::readAnimation(InStream& in) {
    // Header, palette and page table must all be there before anything of
    // the file is believed.
    if (in.getSize() < LPF_PAGES_OFFSET)
        return false;
    in.cursor = 0;
    u8* bytes = in.readBytes(LPF_HEADER_SIZE);
    std::memcpy(header, bytes, LPF_HEADER_SIZE);
    delete[] bytes;
    logLine("Anim file: %i pages, %i frames, %i records, fps=%i - size=(%i,%i)", pageCount(),
            static_cast<int>(frameCount()), static_cast<int>(lpfIntAt(header + LPF_HEADER_RECORD_COUNT)),
            framesPerSecond(), lpfShortAt(header + LPF_HEADER_WIDTH), lpfShortAt(header + LPF_HEADER_HEIGHT));

    in.cursor = LPF_PALETTE_OFFSET;
    for (int i = 0; i < LPF_PALETTE_ENTRIES; ++i) {
        u8 blue = in.readByte();
        u8 green = in.readByte();
        u8 red = in.readByte();
        in.readByte();
        palette[i] = Color(red, green, blue, 255.0f);
    }
    for (int i = 0; i < LPF_MAX_PAGES; ++i) {
        pageTable[i].firstRecord = in.readShort();
        pageTable[i].recordCount = in.readShort();
        pageTable[i].bytesUsed = in.readShort();
    }
    delete[] pages;
    pagesSize = in.remaining();
    pages = in.readRemaining();
    if (!pages)
        pagesSize = 0;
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
        const u16 pageFirst = lpfShortAt(currentPage);
        const u16 pageRecords = lpfShortAt(currentPage + 2);
        const u16 bytesUsed = lpfShortAt(currentPage + 4);
        const int k = frameInFile - pageFirst;
        u16 offset = 0;
        bool inFile = true;
        for (int i = 0; i < k; ++i) {
            const u32 at = LPF_PAGE_HEADER_SIZE + 2 * static_cast<u32>(i);
            if (at + 2 > limit) {
                inFile = false;
                break;
            }
            offset = static_cast<u16>(offset + lpfShortAt(currentPage + at));
        }
        logLine("offset for pageFrame=%i is %i, dataSize = %i", k, offset, bytesUsed);
        if (inFile && offset < bytesUsed) {
            const u32 record = LPF_PAGE_HEADER_SIZE + 2 * static_cast<u32>(pageRecords) + offset;
            if (record + LPF_RECORD_HEADER_SIZE <= limit) {
                u32 data = record + LPF_RECORD_HEADER_SIZE;
                if (currentPage[record + 1] != 0) {
                    const u16 extra = lpfShortAt(currentPage + record + 2);
                    data += extra + (extra & 1u);
                }
                if (data < limit)
                    decodeRunSkipDump(currentPage + data, currentPage + limit);
            }
        }
    }
    ++frameInFile;
    ++globalFrame;
}

void CutscenePlayer::putPixel(u8 index) {
    if (cursor >= 0 && cursor <= LPF_PIXEL_BYTES - 4) {
        const Color& c = palette[index];
        u8* p = pixels + cursor;
        p[0] = static_cast<u8>(static_cast<int>(c.b));
        p[1] = static_cast<u8>(static_cast<int>(c.g));
        p[2] = static_cast<u8>(static_cast<int>(c.r));
        p[3] = 255;
    }
    cursor += 4;
}

void CutscenePlayer::decodeRunSkipDump(const u8* data, const u8* end) {
    enum Op { DUMP, RUN, SKIP };
    // Every entry as the four bytes putPixel writes, made once a frame rather
    // than once a pixel: a frame is up to 64,000 of them.
    u8 bgra[LPF_PALETTE_ENTRIES][4];
    for (int i = 0; i < LPF_PALETTE_ENTRIES; ++i) {
        const Color& c = palette[i];
        bgra[i][0] = static_cast<u8>(static_cast<int>(c.b));
        bgra[i][1] = static_cast<u8>(static_cast<int>(c.g));
        bgra[i][2] = static_cast<u8>(static_cast<int>(c.r));
        bgra[i][3] = 255;
    }
    cursor = 0;
    const u8* p = data;
    // Writing stops at the last pixel of the picture and reading at the end
    // of the data, whatever the counts in the stream say.
    while (p < end && cursor < LPF_PIXEL_BYTES) {
        const u8 b = *p++;
        Op op;
        int n;
        if (b == 0) {
            if (p >= end)
                return;
            op = RUN;
            n = *p++;
        } else if (b < 0x80) {
            op = DUMP;
            n = b;
        } else if (b > 0x80) {
            op = SKIP;
            n = b & 0x7F;
        } else {
            if (end - p < 2)
                return;
            const u16 w = lpfShortAt(p);
            p += 2;
            if (w == 0)
                return;
            const int m = w & 0x7FFF;
            if (w < 0x8000) {
                op = SKIP;
                n = w;
            } else if (m < 0x4000) {
                op = DUMP;
                n = m;
            } else {
                op = RUN;
                n = m - 0x4000;
            }
        }
        const int left = (LPF_PIXEL_BYTES - cursor) / 4;
        if (op == SKIP) {
            cursor += 4 * n;
        } else if (op == RUN) {
            if (p >= end)
                return;
            const u8* entry = bgra[*p++];
            // The cursor moves in whole pixels from 0 and at most left of
            // them follow it, so each write lies inside the picture.
            for (int i = std::min(n, left); i > 0; --i, cursor += 4)
                std::memcpy(pixels + cursor, entry, 4);
        } else {
            const int available = static_cast<int>(end - p);
            for (int i = 0, count = std::min({n, left, available}); i < count; ++i, cursor += 4)
                std::memcpy(pixels + cursor, bgra[p[i]], 4);
            if (available < n)
                return;
            p += n;
        }
    }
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
    while (going && globalFrame < frame)
        going = step();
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
