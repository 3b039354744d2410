// The M5 reader tests' fixture, loading files written in a scratch folder,
// and the material and object blocks they build their files from.
#pragma once

#include "models/M5FileLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModelTestSupport.h"

namespace modeltest {

// Builds small M5 blocks in memory, writes them to a scratch folder and loads them through
// M5FileLoader, so that the reader tests go through a real file and own the scene they get back.
class M5Reader : public ::testing::Test {
  protected:
    std::unique_ptr<M5Scene> load(const Bytes& bytes, const std::string& name = "model.m5") {
        return std::unique_ptr<M5Scene>(M5FileLoader::loadModelFile(files.write(name, bytes.data)));
    }
    std::string path(const std::string& name) const { return files.base + name; }

    modeltest::ModelFiles files;
};

inline Bytes materialList(const std::vector<Bytes>& materials) {
    Bytes b;
    // The count comes before the entries, and each entry then carries its own number, starting
    // from 0 in list order.
    b.open(M5Token::MATERIAL_LIST).tok(M5Token::MATERIAL_COUNT).i16v(static_cast<int>(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
        b.tok(M5Token::MATERIAL).i16v(static_cast<int>(i)).add(materials[i]);
    return b.close();
}

inline Bytes bitmapMaterial(const std::string& name, const std::string& bitmap) {
    Bytes b;
    // The block starts after the MATERIAL token and number, which materialList writes in front of
    // it. Of the two closes below, the first ends the map slot and the second the material.
    b.u8v(1).tok(M5Token::MATERIAL_NAME).str(name).tok(M5Token::MATERIAL_CLASS).str("Standard");
    b.open(M5Token::MAP_SLOT_0).tok(M5Token::MAP_BITMAP).str(bitmap).close();
    return b.close();
}

inline Bytes oneTriangleObject(const std::string& name, int material = 0) {
    // The default material 0 is the first number materialList gives out.
    return modeltest::object(name, material, {modeltest::submesh(modeltest::triangleVertices(), {0, 1, 2})});
}

} // namespace modeltest
