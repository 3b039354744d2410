// A named piece of a model: the submeshes made from one geometric object.
#pragma once

#include <string>

#include "core/Array.h"

class Submesh;

class MeshNode {
  public:
    explicit MeshNode(const std::string& name);
    MeshNode(const MeshNode&) = delete;
    MeshNode& operator=(const MeshNode&) = delete;
    ~MeshNode();

    void addSubmesh(Submesh* submesh); // owned from here on
    void draw();

    std::string name;
    Array<Submesh*> submeshes; // owned
};
