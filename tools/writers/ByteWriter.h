// Little-endian byte output for the generator's binary formats. Kept apart
// from the engine's streams on purpose: a format misread by the engine must
// not be misread the same way here.
#pragma once

#include "core/Types.h"

#include <string>
#include <vector>

namespace datagen {

using Bytes = std::vector<u8>;

class ByteWriter {
  public:
    void u8v(u8 v) { bytes_.push_back(v); }
    void boolean(bool v) { bytes_.push_back(v ? 1 : 0); }
    void u16v(u16 v);
    void i16v(i16 v) { u16v(static_cast<u16>(v)); }
    void u32v(u32 v);
    void i32v(i32 v) { u32v(static_cast<u32>(v)); }
    void f32v(float v);
    // The bytes of s followed by one NUL; s must hold no NUL of its own.
    void cstring(const std::string& s);
    void raw(const Bytes& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    void raw(const void* data, size_t size);

    const Bytes& bytes() const { return bytes_; }
    Bytes take() { return std::move(bytes_); }
    size_t size() const { return bytes_.size(); }

  private:
    Bytes bytes_;
};

} // namespace datagen
