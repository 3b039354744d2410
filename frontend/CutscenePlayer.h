// Plays a cutscene: the LPF animation files of a ".cut" play list, one after
// the other, each at its own frame rate, decoded into a 320 x 200 picture of
// 32-bit pixels that the front end shows through its video texture. A still
// picture is a cutscene started and ended at the same frame.
//
// The front end drives one player at a time in its cutscene mode:
//   FrontEnd::startCutscene   new CutscenePlayer, play (name); on success the
//                             end frame is set and a start frame is sought;
//                             on failure the player is deleted.
//   FrontEnd::updateCutscene  showFrame (systemTexture, videoTexture) once a
//                             frame; when it gives false and the cutscene
//                             returns at its end, the player is deleted.
//   FrontEnd::onCutsceneClick deletes the player.
#pragma once

#include <string>

#include "core/Array.h"
#include "core/Color.h"
#include "core/HashTable.h"
#include "core/Types.h"
#include "frontend/LpfFile.h"

class InStream;
struct GfxTexture;

class CutscenePlayer {
  public:
    CutscenePlayer();
    ~CutscenePlayer();
    CutscenePlayer(const CutscenePlayer&) = delete;
    CutscenePlayer& operator=(const CutscenePlayer&) = delete;

    // Loads name + ".cut" and opens its first file. False when the list does
    // not exist, names no file, or its first file cannot be opened.
    bool play(const std::string& name);
    // Once per game frame: steps at most one frame when its time has come
    // (Config::time). False only when this call ended the show.
    bool advance();
    // One frame, then the end and file-change checks. False when the show ended.
    bool step();
    // Restarts the list and decodes frames until globalFrame reaches frame.
    // A frame's decoding writes fixed pixels and leaves the rest whatever
    // the picture holds, so a whole pass of a file leaves no trace once a
    // later whole pass of the same file has run: the seek passes over every
    // whole pass of a file that the list plays whole again before the frame
    // sought, and decodes at most one whole pass of each file it names.
    void seek(int frame);

    // The picture into the system-memory texture, then into the render target.
    void upload(GfxTexture* systemTexture, GfxTexture* videoTexture);
    // The cutscene screen's frame: advances, and uploads the picture every
    // frame while the show runs. The picture the show ended on is uploaded
    // once more, so the last frame of a list, or a still whose seek ran past
    // the end, is what stays on the screen. False once the show is over.
    bool showFrame(GfxTexture* systemTexture, GfxTexture* videoTexture);

    // Opens files[fileIndex] and keeps it open while it plays; false (nothing
    // to play) when it is missing or shorter than the header area.
    bool openFile();
    // The header, palette, page table and pages of an LPF file; false when the
    // stream holds less than the header area. The pages are not copied: the
    // stream's bytes must stay, unchanged, while its frames are decoded (until
    // the next file is read or the player is gone).
    bool readAnimation(InStream& in);
    // The file of that name, from those kept or read now; owned says
    // whether the caller is to delete it (a file past what is kept).
    InStream* readFile(const std::string& name, bool& owned);
    // The file a name of the list opens, as one string whatever the spelling
    // (its canonical path); "" when none opens. Each spelling is looked up
    // once.
    std::string identityOf(const std::string& name);
    // The frames a whole pass of the entry plays (a file that claims none
    // plays one); 0 when its file has no header.
    i64 passOf(int entry);
    // Replaces files with the names of a play list.
    void readList(InStream& in);
    void decodeFrame();
    void findPage(int frame);
    // Decodes the stream [data, end) over the picture; never writes past the
    // picture nor reads at or past end.
    void decodeRunSkipDump(const u8* data, const u8* end);
    void putPixel(u8 index);

    u16 pageCount() const { return loadLittleEndian<u16>(header + LPF_HEADER_PAGE_COUNT); }
    u32 frameCount() const { return loadLittleEndian<u32>(header + LPF_HEADER_FRAME_COUNT); }
    u16 framesPerSecond() const { return loadLittleEndian<u16>(header + LPF_HEADER_FRAME_RATE); }

    std::string name;
    Array<std::string> files;
    bool finished = false;
    i32 globalFrame = 0;
    i32 fileIndex = 0;
    i32 frameInFile = 0;
    // The file from LPF_PAGES_OFFSET to its end, in the stream it was read
    // from; null when the file ends there.
    const u8* pages = nullptr;
    InStream* file = nullptr; // the file openFile read: kept below, or owned
    bool fileOwned = false;
    // The files the list has read, by their identity, kept for the entries
    // that name them again however they spell them: at most MOST_KEPT_BYTES
    // of them, each drawn on the module allowance while it is kept; a file
    // past either is read each time.
    static constexpr u64 MOST_KEPT_BYTES = 64ull << 20;
    HashTable<std::string, InStream*> keptFiles;
    u64 keptBytes = 0;
    HashTable<std::string, std::string> identities; // spelling -> identity
    // What playing has cost: files read, record sizes summed, frames decoded.
    u32 filesRead = 0;
    u64 recordSizesRead = 0;
    u32 framesDecoded = 0;
    // Where the record before the one decoded next starts in its page: the
    // frames of a page are decoded in order, each from the offset before.
    const u8* offsetPage = nullptr;
    i32 offsetRecord = -1;
    u16 offsetValue = 0;
    i32 endFrame = -1;
    float lastStepTime = 0.0f;
    LpfPageEntry pageTable[LPF_MAX_PAGES];
    u8 header[LPF_HEADER_SIZE] = {};
    Color palette[LPF_PALETTE_ENTRIES];
    const u8* currentPage = nullptr;
    const u8* recordSizes = nullptr;
    i32 cursor = 0;

    u32 pagesSize = 0; // bytes in pages
    // The picture of the ended show has been uploaded.
    bool finalPictureUploaded = false;
    // The palette as the four bytes of a pixel per entry, and the palette
    // they were made from (decodeRunSkipDump makes them).
    u32 pixelTable[LPF_PALETTE_ENTRIES] = {};
    Color pixelTablePalette[LPF_PALETTE_ENTRIES];
    bool pixelTableMade = false;
    // Blue, green, red, alpha per pixel; all 0 to begin with. Part of the
    // player: a picture of its own would be a block as large, made and freed
    // with every player and its pages faulted in anew each time.
    alignas(16) u8 pixels[LPF_PIXEL_BYTES] = {};
};
