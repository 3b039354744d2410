// The per-submesh triangle octree: when a node splits, where each triangle
// goes, the boxes of the nodes and the undone split.
#include "models/OcTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/core/CoreTestSupport.h"

namespace {

// Triangles as corner positions; corners are not shared.
struct Soup {
    // Triangle t takes positions 3t to 3t + 2, an order that build() and findTriangle() both rely
    // on.
    void add(Vector3 a, Vector3 b, Vector3 c) {
        positions.push_back(a);
        positions.push_back(b);
        positions.push_back(c);
    }
    // A small triangle around p.
    void small(Vector3 p, float size = 1.0f) { add(p, p + Vector3(size, 0, 0), p + Vector3(0, size, 0)); }
    int count() const { return static_cast<int>(positions.size() / 3); }

    // A root over the box, every triangle offered, split when it asks for it.
    OcTree* build(Vector3 lo, Vector3 hi, int maxTriangles = OCTREE_ROOT_MAX_TRIANGLES) {
        // The caller owns the root and ends with destroy() and then delete. The tree is given a
        // pointer into positions, so no triangle may be added to the soup afterwards, as the
        // vector could move. The 16-bit indices allow at most 21,845 triangles.
        OcTree* root = new OcTree();
        root->init(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, positions.data(), static_cast<int>(positions.size()),
                   count(), maxTriangles);
        for (int t = 0; t < count(); ++t)
            root->addTriangle(static_cast<u16>(3 * t), static_cast<u16>(3 * t + 1),
                              static_cast<u16>(3 * t + 2));
        // Adding triangles does not split a node; the split is a separate step, made once all of
        // them have been offered.
        if (root->needsSplit())
            root->split();
        return root;
    }
    std::vector<Vector3> positions;
};

// The leaf holding triangle t (by its first index) and how many hold it.
void findTriangle(const OcTree* node, u16 first, int& holders, const OcTree*& holder) {
    // Only leaves hold triangles, and an inner node must have given up its list. As corners are
    // not shared, the first index identifies a triangle. The count is added to, so the caller
    // starts it at zero.
    if (node->leaf) {
        for (int i = 0; i < node->triangleCount; ++i)
            if (node->triangles[3 * i] == first) {
                ++holders;
                holder = node;
            }
        return;
    }
    EXPECT_EQ(node->triangles, nullptr);
    for (const OcTree* child : node->children)
        if (child)
            findTriangle(child, first, holders, holder);
}

TEST(OcTree, InitPadsTheBoxButNotTheDiagonal) {
    coretest::CapturedLog log;
    std::vector<Vector3> positions(3);
    OcTree node;
    node.init(0, 0, 0, 30, 40, 0, positions.data(), 3, 2, 100);
    EXPECT_EQ(node.box.min, Vector3(-0.5f, -0.5f, -0.5f));
    EXPECT_EQ(node.box.max, Vector3(30.5f, 40.5f, 0.5f));
    // Taken from the box as passed in: sides of 30 and 40 give 50. The radius below does use the
    // padded box, with half sides of 15.5, 20.5 and 0.5.
    EXPECT_EQ(node.diagonal, 50.0f);
    EXPECT_EQ(node.centre, Vector3(15, 20, 0));
    EXPECT_FLOAT_EQ(node.radius, Vector3(15.5f, 20.5f, 0.5f).length());
    EXPECT_EQ(node.leaf, 1);
    EXPECT_EQ(node.capacity, 2);
    EXPECT_TRUE(log.lines().empty());

    OcTree empty;
    // With a triangle count of zero the node logs a line and has no room, so even a triangle that
    // lies inside its box is refused.
    empty.init(0, 0, 0, 1, 1, 1, positions.data(), 3, 0, 100);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"FOOOBAR"});
    EXPECT_FALSE(empty.addTriangle(0, 1, 2));
    EXPECT_FALSE(empty.needsSplit());
}

TEST(OcTree, TriangleIsTakenWhenAnyCornerIsInTheBox) {
    // Position 0 lies exactly on the padded bound of 10.5 and counts as inside; the others are
    // outside. The triangle (1, 2, 3) is refused although its edge from 2 to 3 crosses the padded
    // box near (10.19, -0.2, -0.2), because only corners are tested.
    std::vector<Vector3> positions = {{10.5f, 0, 0}, {20, 0, 0}, {-10, -10, -10}, {10.6f, 0, 0}};
    OcTree node;
    node.init(0, 0, 0, 10, 10, 10, positions.data(), 4, 3, 100);
    EXPECT_TRUE(node.addTriangle(1, 2, 0)); // corner on the padded bound
    EXPECT_FALSE(node.addTriangle(1, 2, 3));
    EXPECT_TRUE(node.addTriangle(2, 1, 0));
    EXPECT_EQ(node.triangleCount, 2);
    // The second accepted triangle begins at entry 3, so the refused one between them left no gap
    // in the list.
    EXPECT_EQ(node.triangles[3], 2);
}

TEST(OcTree, SplitThresholds) {
    struct Case {
        int triangles;
        float extent; // cube edge; diagonal is extent * sqrt(3)
        int maxTriangles;
        bool splits;
    };
    // Gives a diagonal of about 1501.7, just over 1500. Beyond that length more than 20 triangles
    // are enough for a split; an edge of 800 gives about 1386, where 21 are not.
    const float wide = 1500.0f / std::sqrt(3.0f) + 1.0f;
    const Case cases[] = {
        {100, 100, OCTREE_ROOT_MAX_TRIANGLES, false}, {101, 100, OCTREE_ROOT_MAX_TRIANGLES, true},
        {20, wide, OCTREE_ROOT_MAX_TRIANGLES, false}, {21, wide, OCTREE_ROOT_MAX_TRIANGLES, true},
        {21, 800, OCTREE_ROOT_MAX_TRIANGLES, false},  {500, 100, OCTREE_CHILD_MAX_TRIANGLES, false},
        {501, 100, OCTREE_CHILD_MAX_TRIANGLES, true}, {0, 5000, OCTREE_ROOT_MAX_TRIANGLES, false},
    };
    for (const Case& c : cases) {
        // All triangles are the same point inside the box, since only their number and the
        // diagonal matter here.
        std::vector<Vector3> positions(3, Vector3(1, 1, 1));
        OcTree node;
        node.init(0, 0, 0, c.extent, c.extent, c.extent, positions.data(), 3, c.triangles, c.maxTriangles);
        for (int i = 0; i < c.triangles; ++i)
            node.addTriangle(0, 1, 2);
        EXPECT_EQ(node.needsSplit(), c.splits) << c.triangles << " triangles, extent " << c.extent;
    }
}

TEST(OcTree, SplitSendsEachTriangleToTheFirstChildHoldingACorner) {
    coretest::CapturedLog log;
    Soup soup;
    // 15 triangles in the middle of every octant, numbered like the children.
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of the child number selects the upper x half, bit 2 the upper y half and bit 1 the
        // lower z half. Child 3 is thus centred on (75, 25, 25).
        Vector3 p((i & 1) ? 75.0f : 25.0f, (i & 4) ? 75.0f : 25.0f, (i & 2) ? 25.0f : 75.0f);
        for (int k = 0; k < 15; ++k)
            soup.small(p + Vector3(0.5f * k, 0, 0));
    }
    // Corners in octants 3 and 5: child 3 comes first.
    soup.add(Vector3(75, 25, 25), Vector3(75, 75, 75), Vector3(76, 75, 75));
    // A corner just past the middle in x lies in child 0's padded box too.
    soup.add(Vector3(50.3f, 10, 90), Vector3(90, 10, 90), Vector3(90, 11, 90));
    OcTree* root = soup.build(Vector3(0, 0, 0), Vector3(100, 100, 100));

    EXPECT_EQ(root->leaf, 0);
    EXPECT_EQ(root->triangles, nullptr);
    for (int t = 0; t < soup.count(); ++t) {
        int holders = 0;
        const OcTree* holder = nullptr;
        findTriangle(root, static_cast<u16>(3 * t), holders, holder);
        ASSERT_EQ(holders, 1) << "triangle " << t;
        // The first 120 triangles fill the children in order, 15 each. Triangle 120 goes to child
        // 3 and triangle 121 to child 0, which gives those two 16.
        int expected = t < 120 ? t / 15 : (t == 120 ? 3 : 0);
        EXPECT_EQ(holder, root->children[expected]) << "triangle " << t;
    }
    const int counts[8] = {16, 15, 15, 16, 15, 15, 15, 15};
    for (int i = 0; i < 8; ++i) {
        const OcTree* child = root->children[i];
        ASSERT_NE(child, nullptr) << "child " << i;
        EXPECT_EQ(child->triangleCount, counts[i]) << "child " << i;
        EXPECT_EQ(child->capacity, counts[i]) << "child " << i; // trimmed
        EXPECT_EQ(child->maxTriangles, OCTREE_CHILD_MAX_TRIANGLES) << "child " << i;
        EXPECT_EQ(child->leaf, 1) << "child " << i;
    }
    // Tight boxes, no padding.
    EXPECT_EQ(root->children[1]->box.min, Vector3(75, 25, 75));
    // The last of the 15 triangles is shifted by 7 and is 1 wide, so x ends at 75 + 7 + 1 = 83.
    EXPECT_EQ(root->children[1]->box.max, Vector3(83, 26, 75));
    EXPECT_EQ(root->children[3]->box.min, Vector3(75, 25, 25));
    EXPECT_EQ(root->children[3]->box.max, Vector3(83, 75, 75));
    EXPECT_FLOAT_EQ(root->children[3]->diagonal, Vector3(8, 50, 50).length());
    EXPECT_EQ(root->children[0]->box.min, Vector3(25, 10, 75));
    // Triangle 121 stretches this box to x = 90, far outside the child's octant: a child's tight
    // box covers its triangles whole, so the boxes of siblings may overlap.
    EXPECT_EQ(root->children[0]->box.max, Vector3(90, 26, 90));
    EXPECT_TRUE(log.lines().empty());
    root->destroy();
    delete root;
}

TEST(OcTree, EmptyChildrenKeepTheirPaddedOctants) {
    Soup soup;
    // The 120 triangles pass the root's limit of 100 and fall into two opposite octants, so the
    // split stands and six children stay empty.
    for (int k = 0; k < 60; ++k) {
        soup.small(Vector3(10, 10, 90));
        soup.small(Vector3(90, 90, 10));
    }
    OcTree* root = soup.build(Vector3(0, 0, 0), Vector3(100, 100, 100));
    ASSERT_EQ(root->leaf, 0);
    EXPECT_EQ(root->children[0]->triangleCount, 60);
    EXPECT_EQ(root->children[7]->triangleCount, 60);
    const OcTree* empty = root->children[5];
    EXPECT_EQ(empty->triangleCount, 0);
    // Child 5: x from the centre up, y in the upper half (shifted by half
    // the padded height), z from the centre up; each side padded again.
    EXPECT_EQ(empty->box.min, Vector3(49.5f, 49.5f, 49.5f));
    // The root's padded box ends at 100.5, and the child's own padding of 0.5 makes that 101. On
    // the other side the centre at 50 becomes 49.5. With no triangles to fit, the box is not
    // tightened.
    EXPECT_EQ(empty->box.max, Vector3(101.0f, 101.0f, 101.0f));
    root->destroy();
    delete root;
}

TEST(OcTree, SplitIsUndoneWhenEveryTriangleLandsInOneChild) {
    Soup soup;
    for (int k = 0; k < 150; ++k)
        soup.small(Vector3(10, 10, 90));
    // Spans the box, but its first corner lies in child 0.
    soup.add(Vector3(0, 0, 90), Vector3(100, 0, 90), Vector3(0, 100, 90));
    OcTree* root = soup.build(Vector3(0, 0, 0), Vector3(100, 100, 100));
    // A split that puts all 151 triangles in one child separates nothing, so the node becomes a
    // leaf again with its full list and without children.
    EXPECT_EQ(root->leaf, 1);
    EXPECT_EQ(root->triangleCount, 151);
    ASSERT_NE(root->triangles, nullptr);
    for (const OcTree* child : root->children)
        EXPECT_EQ(child, nullptr);
    root->destroy();
    delete root;
}

TEST(OcTree, CrowdedChildSplitsAgainOnItsTightBox) {
    Soup soup;
    // 600 triangles over child 0's octant, one in child 7's.
    for (int k = 0; k < 600; ++k)
        soup.small(Vector3(2.0f + (k % 2) * 40.0f, 5.0f + (k / 2 % 2) * 40.0f, 55.0f + (k / 4 % 2) * 40.0f));
    // Without this triangle all the others would land in child 0 and the root's split would be
    // undone.
    soup.small(Vector3(90, 90, 10));
    OcTree* root = soup.build(Vector3(0, 0, 0), Vector3(100, 100, 100));
    ASSERT_EQ(root->leaf, 0);
    OcTree* crowded = root->children[0];
    EXPECT_EQ(crowded->leaf, 0);
    EXPECT_EQ(crowded->triangles, nullptr);
    int total = 0;
    for (const OcTree* grandchild : crowded->children) {
        ASSERT_NE(grandchild, nullptr);
        EXPECT_EQ(grandchild->leaf, 1);
        total += grandchild->triangleCount;
        // The spots lie at x 2 or 42, y 5 or 45 and z 55 or 95, so the tight box has its centre at
        // (22.5, 25.5, 75). Each of the eight spots falls in an octant of its own, with 600 / 8 =
        // 75 triangles.
        EXPECT_EQ(grandchild->triangleCount, 75);
    }
    EXPECT_EQ(total, 600);
    EXPECT_EQ(root->children[7]->leaf, 1);
    root->destroy();
    delete root;
}

TEST(OcTree, TriangleNoChildTakesIsLoggedAndDropped) {
    coretest::CapturedLog log;
    Soup soup;
    for (int k = 0; k < 101; ++k)
        soup.small(Vector3(1, 1, 1));
    soup.add(Vector3(500, 500, 500), Vector3(501, 500, 500), Vector3(500, 501, 500));
    OcTree node;
    // The box starts at 600 wide so that the far triangle is accepted, which makes 102 in the
    // list.
    node.init(0, 0, 0, 600, 600, 600, soup.positions.data(), static_cast<int>(soup.positions.size()),
              soup.count(), OCTREE_ROOT_MAX_TRIANGLES);
    for (int t = 0; t < soup.count(); ++t)
        node.addTriangle(static_cast<u16>(3 * t), static_cast<u16>(3 * t + 1), static_cast<u16>(3 * t + 2));
    // The box shrinks after the triangles were taken: the far one lies
    // outside every child.
    node.box = BoundingBox(Vector3(0, 0, 0), Vector3(10, 10, 10));
    node.split();
    EXPECT_EQ(node.leaf, 0);
    // The point (1, 1, 1) is low on all three axes, which is child 2. It receives 101 of the 102
    // triangles, not all of them, so the split is kept.
    EXPECT_EQ(node.children[2]->triangleCount, 101);
    // Three lines are expected: the message, the node's box as it is after shrinking, and the
    // three corners. The last two string literals join into one line.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "ERROR - OcTree::could not add triangle to ANY child..",
                  "        **** My bbox is (0.000000,0.000000,0.000000) - (10.000000,10.000000,10.000000)",
                  "        **** Triangle that cannot be added is (500.000000,500.000000,500.000000), "
                  "(501.000000,500.000000,500.000000), (500.000000,501.000000,500.000000)"}));
}

} // namespace
