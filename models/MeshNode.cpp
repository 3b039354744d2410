/*
 * Takes ownership of each submesh added, points it back at its node, and passes drawing and
 * deletion on to it.
 */
#include "models/MeshNode.h"

#include "models/Submesh.h"

MeshNode::MeshNode(const std::string& nodeName) : name(nodeName) {}

MeshNode::~MeshNode() {
    for (Submesh* submesh : submeshes)
        delete submesh;
}

void MeshNode::addSubmesh(Submesh* submesh) {
    submeshes.add(submesh);
    submesh->setParent(this);
}

void MeshNode::draw() {
    for (Submesh* submesh : submeshes)
        submesh->draw();
}
