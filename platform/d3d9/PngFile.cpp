/*
 * Turns a block of 32-bit pixels into a complete PNG file. The image is first repacked in memory
 * as rows that each begin with a filter byte, then written as signature, IHDR, a single IDAT and
 * IEND. A chunk's length goes out before its data, so the pieces put into a ChunkWriter must add
 * up to the length given at construction, and finish must follow them. Two checksums run over the
 * same rows: CRC-32 as the chunk is written, and Adler-32 for the zlib stream inside it.
 */
#include "PngFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace zolt_d3d9 {

namespace {

// CRC-32 of PNG chunks, eight bytes at a time (slicing tables).
struct CrcTables {
    uint32_t t[8][256];
    CrcTables() {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        // t[s][n] is the CRC of byte n followed by s zero bytes, so each table comes from the one
        // before by feeding one more zero byte through t[0], which must be complete first.
        for (uint32_t n = 0; n < 256; ++n)
            for (int s = 1; s < 8; ++s)
                t[s][n] = (t[s - 1][n] >> 8) ^ t[0][t[s - 1][n] & 0xFF];
    }
};

// The inversion on entry undoes the one on exit, so a result can be passed back in to continue
// over the next piece; a new CRC starts from 0.
uint32_t crcUpdate(uint32_t crc, const uint8_t* p, size_t n) {
    static const CrcTables tables;
    const auto& t = tables.t;
    crc = ~crc;
    while (n >= 8) {
        const uint32_t a =
            crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        // Each byte uses the table for the number of bytes after it in the group: p[0] has seven
        // behind it and takes t[7], p[7] has none and takes t[0].
        crc = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^ t[3][p[4]] ^
              t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n--)
        crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Adler-32 of the zlib stream, in runs short enough that the sums cannot
// overflow before they are reduced.
uint32_t adler32(const uint8_t* p, size_t n) {
    uint32_t a = 1, b = 0;
    while (n > 0) {
        // 5552 is the longest run for which b still fits 32 bits when every byte is 255 and both
        // sums start below 65521.
        size_t run = n < 5552 ? n : 5552;
        n -= run;
        while (run--) {
            a += *p++;
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return b << 16 | a;
}

void be32(uint8_t* out, uint32_t v) {
    out[0] = uint8_t(v >> 24);
    out[1] = uint8_t(v >> 16);
    out[2] = uint8_t(v >> 8);
    out[3] = uint8_t(v);
}

// A chunk written in pieces, its CRC kept as they go.
class ChunkWriter {
  public:
    ChunkWriter(FILE* f, const char type[4], uint32_t length) : f_(f) {
        uint8_t head[8];
        be32(head, length);
        std::memcpy(head + 4, type, 4);
        ok_ = std::fwrite(head, 1, 8, f_) == 8;
        // A chunk's CRC covers its type and data but not its length, hence the start at head + 4.
        crc_ = crcUpdate(0, head + 4, 4);
    }
    void put(const uint8_t* p, size_t n) {
        crc_ = crcUpdate(crc_, p, n);
        // Once a write fails, later ones are skipped and the failure stays until finish reports
        // it.
        ok_ = ok_ && std::fwrite(p, 1, n, f_) == n;
    }
    bool finish() {
        uint8_t tail[4];
        be32(tail, crc_);
        return ok_ && std::fwrite(tail, 1, 4, f_) == 4;
    }

  private:
    FILE* f_;
    uint32_t crc_ = 0;
    bool ok_ = true;
};

} // namespace

bool writePngFile(const char* path, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                  bool bgra, bool opaque) {
    if (!path || !pixels || width == 0 || height == 0)
        return false;
    const uint32_t channels = opaque ? 3 : 4;
    const size_t rowBytes = size_t(width) * channels + 1; // the filter byte (0: none) first
    const size_t raw = rowBytes * height;
    const int r = bgra ? 2 : 0, b = bgra ? 0 : 2;

    std::vector<uint8_t> rows(raw);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* d = &rows[y * rowBytes];
        const uint8_t* s = pixels + size_t(y) * pitch;
        *d++ = 0;
        for (uint32_t x = 0; x < width; ++x, s += 4, d += channels) {
            d[0] = s[r];
            d[1] = s[1];
            d[2] = s[b];
            if (!opaque)
                d[3] = s[3];
        }
    }

    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bool ok = std::fwrite(SIGNATURE, 1, 8, f) == 8;

    uint8_t header[13];
    be32(header, width);
    be32(header + 4, height);
    header[8] = 8;              // bits per channel
    header[9] = opaque ? 2 : 6; // RGB or RGBA
    header[10] = 0;             // deflate
    header[11] = 0;             // adaptive filters
    header[12] = 0;             // not interlaced
    ChunkWriter ihdr(f, "IHDR", sizeof header);
    ihdr.put(header, sizeof header);
    // finish stands first so that it runs, and writes the CRC, even when ok is already false.
    ok = ihdr.finish() && ok;

    // A zlib stream of stored deflate blocks of at most 65535 bytes each.
    const size_t blocks = (raw + 65534) / 65535;
    // Two header bytes, five per block, the rows and four of Adler-32: 100000 raw bytes take 2
    // blocks, so 2 + 10 + 100000 + 4 = 100016.
    ChunkWriter idat(f, "IDAT", uint32_t(2 + blocks * 5 + raw + 4));
    const uint8_t zlibHeader[2] = {0x78, 0x01}; // 32 KiB window, fastest; a multiple of 31
    idat.put(zlibHeader, 2);
    for (size_t at = 0; at < raw; at += 65535) {
        const uint16_t len = uint16_t(raw - at < 65535 ? raw - at : 65535);
        // The first byte is 1 on the last block only, its type bits 0 for stored; then come the
        // length and its complement, low byte first. With 100000 raw bytes the second block starts
        // at 65535, has length 34465 and carries the 1.
        const uint8_t block[5] = {uint8_t(at + len == raw ? 1 : 0), uint8_t(len), uint8_t(len >> 8),
                                  uint8_t(~len), uint8_t(~len >> 8)};
        idat.put(block, 5);
        idat.put(rows.data() + at, len);
    }
    uint8_t check[4];
    be32(check, adler32(rows.data(), raw));
    idat.put(check, 4);
    ok = idat.finish() && ok;

    ChunkWriter iend(f, "IEND", 0);
    ok = iend.finish() && ok;
    // fclose comes first so that the file is closed whatever ok says, and its result counts
    // because buffered bytes may fail only then.
    return std::fclose(f) == 0 && ok;
}

} // namespace zolt_d3d9
