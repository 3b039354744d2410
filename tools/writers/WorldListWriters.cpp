/*
 * Packs each list into bytes in the order given; materials and level names open with an entry
 * count, item qualities do not.
 */
#include "writers/WorldListWriters.h"

#include <stdexcept>

namespace datagen {

Bytes encodeMaterials(const std::vector<MaterialEntry>& materials) {
    ByteWriter w;
    w.i32v(static_cast<i32>(materials.size()));
    for (const auto& m : materials) {
        w.cstring(m.frame0);
        w.cstring(m.description);
        w.i32v(m.flags);
    }
    return w.take();
}

Bytes encodeLevelList(const std::vector<std::string>& levelFiles) {
    ByteWriter w;
    w.i32v(static_cast<i32>(levelFiles.size()));
    for (const auto& name : levelFiles)
        w.cstring(name);
    return w.take();
}

Bytes encodeItemQualities(const std::vector<std::string>& words) {
    // With no count in the output, a wrong number of words could not be told from the bytes, so it
    // is refused first.
    if (words.size() != 96)
        throw std::invalid_argument("item qualities need exactly 96 words");
    ByteWriter w;
    for (const auto& word : words)
        w.cstring(word);
    return w.take();
}

} // namespace datagen
