// Small LPF animation files and ".cut" play lists built byte by byte from
// the file layout, for the cutscene tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/Types.h"

namespace lpftest {

inline void put16(std::string& s, size_t at, u16 v) {
    if (s.size() < at + 2)
        s.resize(at + 2, '\0');
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
inline void put32(std::string& s, size_t at, u32 v) {
    put16(s, at, static_cast<u16>(v & 0xFFFF));
    put16(s, at + 2, static_cast<u16>(v >> 16));
}
inline std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list)
        out.push_back(static_cast<char>(b));
    return out;
}

// One record: the four-byte record head (with the extra bytes, padded to an
// even count, when there are any), then the RunSkipDump data.
inline std::string record(const std::string& data, const std::string& extra = "") {
    std::string out = bytes({0, extra.empty() ? 0 : 1});
    put16(out, 2, static_cast<u16>(extra.size()));
    out += extra;
    if (extra.size() % 2)
        out.push_back('\x77');
    return out + data;
}

struct Page {
    u16 firstRecord = 0;
    std::vector<std::string> records;
};

struct Lpf {
    u16 fps = 10;
    u32 frameCount = 0;      // 0: the number of records
    int pageCountField = -1; // -1: the number of pages
    std::vector<Page> pages;
    std::map<int, u32> palette; // index -> 0xRRGGBB
};

// A page's own bytes: its header, the record sizes, the records.
inline std::string pageBytes(const Page& page, u16* bytesUsed) {
    std::string out;
    u32 used = 0;
    for (const std::string& r : page.records)
        used += static_cast<u32>(r.size());
    put16(out, 0, page.firstRecord);
    put16(out, 2, static_cast<u16>(page.records.size()));
    put16(out, 4, static_cast<u16>(used));
    put16(out, 6, 0);
    for (size_t i = 0; i < page.records.size(); ++i)
        put16(out, 8 + 2 * i, static_cast<u16>(page.records[i].size()));
    for (const std::string& r : page.records)
        out += r;
    *bytesUsed = static_cast<u16>(used);
    return out;
}

inline std::string lpfBytes(const Lpf& lpf) {
    std::string out(2816, '\0');
    out.replace(0, 4, "LPF ");
    u32 records = 0;
    for (const Page& p : lpf.pages)
        records += static_cast<u32>(p.records.size());
    put16(out, 6, static_cast<u16>(lpf.pageCountField >= 0 ? lpf.pageCountField : lpf.pages.size()));
    put32(out, 8, records);
    put16(out, 20, 320);
    put16(out, 22, 200);
    put32(out, 64, lpf.frameCount ? lpf.frameCount : records);
    put16(out, 68, lpf.fps);
    for (const auto& [index, rgb] : lpf.palette) {
        out[256 + 4 * index] = static_cast<char>(rgb & 0xFF);
        out[256 + 4 * index + 1] = static_cast<char>((rgb >> 8) & 0xFF);
        out[256 + 4 * index + 2] = static_cast<char>((rgb >> 16) & 0xFF);
        out[256 + 4 * index + 3] = '\x5A'; // never read
    }
    for (size_t i = 0; i < lpf.pages.size(); ++i) {
        u16 used = 0;
        std::string page = pageBytes(lpf.pages[i], &used);
        put16(out, 1280 + 6 * i, lpf.pages[i].firstRecord);
        put16(out, 1280 + 6 * i + 2, static_cast<u16>(lpf.pages[i].records.size()));
        put16(out, 1280 + 6 * i + 4, used);
        // Every page but the last fills its 65,536 bytes.
        if (i + 1 < lpf.pages.size())
            page.resize(65536, '\0');
        out += page;
    }
    return out;
}

inline std::string cutBytes(const std::vector<std::string>& names) {
    std::string out;
    put16(out, 0, static_cast<u16>(names.size()));
    for (const std::string& n : names) {
        out += n;
        out.push_back('\0');
    }
    return out;
}

// A frame that writes one pixel of the given index at pixel 0.
inline std::string markFrame(int index) {
    return record(bytes({0x01, index, 0x80, 0, 0}));
}

} // namespace lpftest
