/*
 * Appends values to one growing buffer, splitting them by shifts so the output is low byte first
 * on any host.
 */
#include "writers/ByteWriter.h"

#include <cstring>
#include <stdexcept>

namespace datagen {

void ByteWriter::u16v(u16 v) {
    bytes_.push_back(static_cast<u8>(v & 0xFF));
    bytes_.push_back(static_cast<u8>(v >> 8));
}

void ByteWriter::u32v(u32 v) {
    // For example, 0x0200 becomes the bytes 00 02 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes_.push_back(static_cast<u8>((v >> shift) & 0xFF));
}

void ByteWriter::f32v(float v) {
    static_assert(sizeof(float) == 4);
    u32 bits;
    std::memcpy(&bits, &v, 4);
    u32v(bits);
}

void ByteWriter::cstring(const std::string& s) {
    // Checked before anything is appended, so a rejected string leaves the buffer unchanged.
    if (s.find('\0') != std::string::npos)
        throw std::invalid_argument("string with an embedded NUL: " + s);
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back(0);
}

void ByteWriter::raw(const void* data, size_t size) {
    const u8* p = static_cast<const u8*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
}

} // namespace datagen
