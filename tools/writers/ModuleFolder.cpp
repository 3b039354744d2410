/*
 * Writes generated files to disk while recording which names a module has used. Constructing a
 * ModuleFolder clears the target; each write then checks the name, registers its lower-case form,
 * stores the bytes and adds to the running total. writeWholeFile shares the low-level writing but
 * bypasses that record.
 */
#include "writers/ModuleFolder.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace datagen {

static std::string lower(const std::string& s) {
    std::string out = s;
    // tolower is undefined for negative values, which a plain char may hold, hence the unsigned
    // char.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

ModuleFolder::ModuleFolder(const std::string& path) : path_(path) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

static void writeBytes(const std::string& path, const char* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void ModuleFolder::write(const std::string& name, const Bytes& bytes) {
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        throw std::invalid_argument("module files are bare names: " + name);
    // emplace leaves an existing entry alone, so on a clash it->second is the earlier spelling, as
    // in "Door.tga / door.TGA".
    auto [it, fresh] = names_.emplace(lower(name), name);
    if (!fresh)
        throw std::invalid_argument("file name used twice in the module: " + name + " / " + it->second);
    writeBytes(path_ + "/" + name, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    byteCount_ += bytes.size();
}

void ModuleFolder::write(const std::string& name, const std::string& text) {
    write(name, Bytes(text.begin(), text.end()));
}

bool ModuleFolder::has(const std::string& name) const {
    return names_.count(lower(name)) != 0;
}

void writeWholeFile(const std::string& path, const std::string& text) {
    std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    writeBytes(path, text.data(), text.size());
}

} // namespace datagen
