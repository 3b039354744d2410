// The folder a module is written into. The engine finds every data file by
// its lower-case bare name, so two files whose names differ only in case (or
// a file written twice) would shadow each other: the folder refuses both.
#pragma once

#include "writers/ByteWriter.h"

#include <map>
#include <string>

namespace datagen {

class ModuleFolder {
  public:
    // Empties the folder (it belongs to the generator) and creates it.
    explicit ModuleFolder(const std::string& path);

    void write(const std::string& name, const Bytes& bytes);
    void write(const std::string& name, const std::string& text);
    bool has(const std::string& name) const;
    const std::string& path() const { return path_; }
    size_t fileCount() const { return names_.size(); }
    size_t byteCount() const { return byteCount_; }

  private:
    std::string path_;
    std::map<std::string, std::string> names_; // lower-case -> as written
    size_t byteCount_ = 0;
};

// Writes one file outside any module (config.cfg beside the program).
void writeWholeFile(const std::string& path, const std::string& text);

} // namespace datagen
