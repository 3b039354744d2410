#include "content/Furniture.h"

#include "content/Paint.h"
#include "content/Textures.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

// Models stand on their origin, y up, front toward -z; sizes in world units
// (a tile is 375 wide, a player's eye 190 above his feet).

Vec3 sub(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A box from lo to hi, each side cut into div x div quads. Every triangle
// winds so that its edge cross product points out of the box: the side a
// player sees and runs into.
void addBox(M5Submesh& s, const Vec3& lo, const Vec3& hi, int div, i16 bone = -1) {
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            const int b = (axis + 1) % 3, c = (axis + 2) % 3;
            Vec3 n{0, 0, 0};
            n[axis] = side ? 1.0f : -1.0f;
            const u16 first = static_cast<u16>(s.vertices.size());
            for (int j = 0; j <= div; ++j) {
                for (int i = 0; i <= div; ++i) {
                    Vec3 p;
                    p[axis] = side ? hi[axis] : lo[axis];
                    p[b] = lo[b] + (hi[b] - lo[b]) * static_cast<float>(i) / static_cast<float>(div);
                    p[c] = lo[c] + (hi[c] - lo[c]) * static_cast<float>(j) / static_cast<float>(div);
                    const float u = static_cast<float>(i) / static_cast<float>(div);
                    const float v = 1.0f - static_cast<float>(j) / static_cast<float>(div);
                    s.vertices.push_back({p[0], p[1], p[2], n[0], n[1], n[2], u, v});
                    if (bone >= 0)
                        s.rigidBones.push_back(bone);
                }
            }
            auto at = [&](int i, int j) { return static_cast<u16>(first + j * (div + 1) + i); };
            auto pos = [&](u16 k) {
                const M5Vertex& v = s.vertices[k];
                return Vec3{v.x, v.y, v.z};
            };
            for (int j = 0; j < div; ++j) {
                for (int i = 0; i < div; ++i) {
                    u16 a = at(i, j), r = at(i + 1, j), d = at(i, j + 1), e = at(i + 1, j + 1);
                    if (dot(cross(sub(pos(r), pos(a)), sub(pos(e), pos(a))), n) > 0.0f) {
                        s.faces.push_back({a, r, e});
                        s.faces.push_back({a, e, d});
                    } else {
                        s.faces.push_back({a, e, r});
                        s.faces.push_back({a, d, e});
                    }
                }
            }
        }
    }
}

M5Material textured(const std::string& name, const std::string& bitmap) {
    M5Material m;
    m.name = name;
    m.hasMap = true;
    m.map.bitmap = bitmap;
    return m;
}

FurnitureModel table() {
    FurnitureModel f;
    f.file = "table.m5";
    f.model.sceneName = "table";
    f.model.materials = {textured("oak", "table_oak.tga"), M5Material{}};
    // The hull the player runs into, never drawn: higher than the middle of
    // his ellipsoid, so that he cannot slide up onto the table top.
    f.model.materials[1].name = "invisible";
    M5Object body;
    body.name = "table";
    body.material = 0;
    M5Submesh top, legs;
    addBox(top, {-90, 72, -55}, {90, 80, 55}, 2);
    for (float x : {-80.0f, 74.0f})
        for (float z : {-45.0f, 39.0f})
            addBox(legs, {x, 0, z}, {x + 6, 72, z + 6}, 1);
    body.submeshes = {top, legs};
    M5Object hull;
    hull.name = "table hull";
    hull.material = 1;
    M5Submesh box;
    addBox(box, {-92, 0, -57}, {92, 200, 57}, 1);
    hull.submeshes = {box};
    f.model.objects = {body, hull};
    return f;
}

enum ChairBone : i16 {
    CHAIR_ROOT,
    CHAIR_SEAT,
    CHAIR_BACK,
    CHAIR_LEG_FL,
    CHAIR_LEG_FR,
    CHAIR_LEG_BL,
    CHAIR_LEG_BR
};

FurnitureModel chair() {
    FurnitureModel f;
    f.file = "chair.m5";
    f.model.sceneName = "chair";
    M5Material multi;
    multi.name = "chair";
    multi.className = "Multi/Sub-Object";
    multi.subMaterials = {textured("chair wood", "chair_wood.tga"), textured("cushion", "chair_cushion.tga")};
    f.model.materials = {multi};
    f.model.bones = {
        {"Root", -1, {0, 0, 0}, {0, 0, 0}},
        {"Seat", CHAIR_ROOT, {0, 48, 0}, {0, 0, 0}},
        {"Back", CHAIR_SEAT, {0, 4, 22}, {-0.1f, 0, 0}},
        {"Leg FL", CHAIR_SEAT, {-20, -48, -20}, {0, 0, 0}},
        {"Leg FR", CHAIR_SEAT, {20, -48, -20}, {0, 0, 0}},
        {"Leg BL", CHAIR_SEAT, {-20, -48, 20}, {0, 0, 0}},
        {"Leg BR", CHAIR_SEAT, {20, -48, 20}, {0, 0, 0}},
    };
    M5Object chairObject;
    chairObject.name = "chair";
    M5Submesh frame, cushion;
    frame.subMaterial = 0;
    addBox(frame, {-24, 45, -24}, {24, 52, 24}, 1, CHAIR_SEAT);
    const ChairBone legs[4] = {CHAIR_LEG_FL, CHAIR_LEG_FR, CHAIR_LEG_BL, CHAIR_LEG_BR};
    int k = 0;
    for (float z : {-24.0f, 20.0f})
        for (float x : {-24.0f, 20.0f})
            addBox(frame, {x, 0, z}, {x + 4, 45, z + 4}, 1, legs[k++]);
    for (float x : {-24.0f, 20.0f})
        addBox(frame, {x, 52, 20}, {x + 4, 105, 24}, 1, CHAIR_BACK);
    addBox(frame, {-20, 80, 20}, {20, 100, 23}, 1, CHAIR_BACK);
    cushion.subMaterial = 1;
    addBox(cushion, {-21, 52, -21}, {21, 57, 19}, 2, CHAIR_SEAT);
    // Lighter on top, as if worn by sitting.
    for (const M5Vertex& v : cushion.vertices)
        cushion.colors.push_back(v.y > 55 ? Vec3{255, 240, 230} : Vec3{200, 180, 170});
    chairObject.submeshes = {frame, cushion};
    f.model.objects = {chairObject};
    return f;
}

FurnitureModel bench() {
    FurnitureModel f;
    f.file = "bench.m5";
    f.model.sceneName = "bench";
    f.model.materials = {textured("bench wood", "bench_wood.tga")};
    f.model.bones = {{"Root", -1, {0, 0, 0}, {0, 0, 0}}, {"Plank", 0, {0, 43, 0}, {0, 0, 0}}};
    M5Object o;
    o.name = "bench";
    M5Submesh s;
    addBox(s, {-80, 40, -18}, {80, 46, 18}, 2);
    const size_t plankEnd = s.vertices.size();
    for (float x : {-67.0f, 63.0f})
        addBox(s, {x, 0, -15}, {x + 4, 40, 15}, 1);
    // The plank mostly follows its bone; the last weight is below what a
    // reader keeps.
    for (size_t i = 0; i < s.vertices.size(); ++i)
        s.blendedBones.push_back(i < plankEnd ? std::vector<M5Influence>{{1, 0.8f}, {0, 0.17f}, {0, 0.03f}}
                                              : std::vector<M5Influence>{{0, 1.0f}});
    o.submeshes = {s};
    f.model.objects = {o};
    return f;
}

FurnitureModel cupboard() {
    FurnitureModel f;
    f.file = "cupboard.m5";
    f.model.sceneName = "cupboard";
    f.model.materials = {textured("painted pine", "cupboard_paint.tga")};
    M5Object o;
    o.name = "cupboard";
    // Finely cut so that its triangles outnumber what one octree leaf holds.
    M5Submesh body, crown;
    addBox(body, {-65, 0, -27}, {65, 210, 27}, 4);
    for (const M5Vertex& v : body.vertices) {
        float light = 180.0f + 75.0f * v.y / 210.0f;
        body.colors.push_back({light, light, light});
    }
    addBox(crown, {-70, 210, -31}, {70, 220, 31}, 1);
    o.submeshes = {body, crown};
    f.model.objects = {o};
    f.model.helpers = {{"handle", {-50, 0, 110}}};
    return f;
}

// A square texture of `size` pixels, each the colour colourAt(x, y) gives.
template <class ColourAt> Image surface(int size, ColourAt colourAt) {
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            img.set(x, y, colourAt(static_cast<float>(x), static_cast<float>(y)));
    return img;
}

Image paintCloth(int size, Rgba colour, int seed) {
    return surface(size, [=](float x, float y) {
        const float weave = ((static_cast<int>(x) / 2 + static_cast<int>(y) / 2) % 2) ? 0.92f : 1.0f;
        return shade(colour, weave * (0.8f + 0.2f * noise(x, y, 8, seed)));
    });
}

// Pale marble: soft clouding with a few thin grey veins.
Image paintStatueMarble(int size, int seed) {
    return surface(size, [=](float x, float y) {
        const float cloud = fbm(x / 16.0f, y / 16.0f, size / 16, 4, seed);
        const float vein = std::abs(fbm(x / 24.0f + y / 40.0f, y / 24.0f, size / 24, 3, seed + 7) - 0.5f);
        const Rgba c = shade(rgb(226, 222, 212), 0.88f + 0.14f * cloud);
        return vein < 0.03f ? mix(c, rgb(150, 148, 146), 1.0f - vein / 0.03f) : c;
    });
}

// Weathered bronze: dark metal under a mottled green patina.
Image paintBronze(int size, int seed) {
    return surface(size, [=](float x, float y) {
        const float patina = fbm(x / 12.0f, y / 12.0f, size / 12, 4, seed);
        return mix(rgb(120, 84, 44), rgb(86, 160, 132), std::clamp(patina * 1.6f - 0.3f, 0.0f, 1.0f));
    });
}

// Reshapes the vertices of `s` from `first` on, and gives each of them the
// mean normal of its triangles in the new shape.
template <class Shape> void reshape(M5Submesh& s, size_t first, Shape shape) {
    for (size_t i = first; i < s.vertices.size(); ++i) {
        M5Vertex& v = s.vertices[i];
        const Vec3 p = shape(Vec3{v.x, v.y, v.z});
        v = {p[0], p[1], p[2], 0, 0, 0, v.u, v.v};
    }
    auto pos = [&](u16 k) { return Vec3{s.vertices[k].x, s.vertices[k].y, s.vertices[k].z}; };
    for (const auto& f : s.faces) {
        if (f[0] < first || f[1] < first || f[2] < first)
            continue;
        const Vec3 n = cross(sub(pos(f[1]), pos(f[0])), sub(pos(f[2]), pos(f[0])));
        for (u16 k : f) {
            s.vertices[k].nx += n[0];
            s.vertices[k].ny += n[1];
            s.vertices[k].nz += n[2];
        }
    }
    for (size_t i = first; i < s.vertices.size(); ++i) {
        M5Vertex& v = s.vertices[i];
        const float len = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
        v.nx /= len;
        v.ny /= len;
        v.nz /= len;
    }
}

// A ball of radius r about c, made from a cut box pushed out onto the sphere,
// lit as a sphere.
void addBall(M5Submesh& s, const Vec3& c, float r, int div) {
    const size_t first = s.vertices.size();
    addBox(s, {-1, -1, -1}, {1, 1, 1}, div);
    for (size_t i = first; i < s.vertices.size(); ++i) {
        M5Vertex& v = s.vertices[i];
        const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        v.nx = v.x / len;
        v.ny = v.y / len;
        v.nz = v.z / len;
        v.x = c[0] + r * v.nx;
        v.y = c[1] + r * v.ny;
        v.z = c[2] + r * v.nz;
    }
}

// Scales x and z about the vertical axis through (cx, cz), by `bottom` at y0
// and `top` at y1: tapers a box into a limb, a torso or a point.
auto taper(float y0, float y1, float bottom, float top, float cx = 0.0f, float cz = 0.0f) {
    return [=](Vec3 p) {
        const float t = (p[1] - y0) / (y1 - y0);
        const float k = bottom + (top - bottom) * t;
        return Vec3{cx + (p[0] - cx) * k, p[1], cz + (p[2] - cz) * k};
    };
}

} // namespace

FurnitureModel statue() {
    FurnitureModel f;
    f.file = "statue.m5";
    f.model.everyMember = true;
    f.model.sceneName = "statue";
    M5Material stone;
    stone.name = "statue stone";
    stone.className = "Multi/Sub-Object";
    stone.subMaterials = {textured("marble", "statue_marble.tga"), textured("bronze", "statue_bronze.tga")};
    stone.subMaterials[1].twoSided = true;
    f.model.materials = {stone};

    // A spearman in marble on a stepped plinth, his cloak cast in bronze,
    // finely cut: the plinth skinned to one bone per vertex, the figure
    // blended between two bones by height, the cloak coloured.
    f.model.bones.push_back({"Root", -1, {0, 0, 0}, {0, 0, 0}});
    for (int i = 1; i < STATUE_BONES; ++i) {
        const i16 parent = static_cast<i16>((i - 1) / 2);
        const float side = (i % 2) ? 1.0f : -1.0f;
        f.model.bones.push_back(
            {"Bone" + std::to_string(i), parent, {side * 2.0f, 3.0f, 0.5f}, {0, 0, 0.02f * side}});
    }
    constexpr float PLINTH = 40.0f, TOP = 272.0f;
    M5Submesh plinth, figure, cloak;
    addBox(plinth, {-55, 0, -55}, {55, 22, 55}, STATUE_DIVISIONS * 3 / 4, 0);
    addBox(plinth, {-44, 22, -44}, {44, PLINTH, 44}, STATUE_DIVISIONS * 3 / 4, 0);
    plinth.subMaterial = 0;

    const int D = STATUE_DIVISIONS / 4;
    for (float side : {-1.0f, 1.0f}) {
        const float x = side * 9.0f;
        size_t at = figure.vertices.size();
        addBox(figure, {x - 6.5f, PLINTH + 4, -7}, {x + 6.5f, 122, 7}, D); // leg, thicker at the thigh
        reshape(figure, at, taper(PLINTH + 4, 122, 0.75f, 1.1f, x, 0.0f));
        addBox(figure, {x - 7, PLINTH, -16}, {x + 7, PLINTH + 7, 7}, D); // foot
    }
    size_t at = figure.vertices.size();
    addBox(figure, {-19, 112, -11}, {19, 136, 11}, D); // the tunic's skirt, flaring
    reshape(figure, at, taper(112, 136, 1.15f, 0.95f));
    at = figure.vertices.size();
    addBox(figure, {-19, 134, -11}, {19, 182, 11}, D); // chest, broad at the shoulders
    reshape(figure, at, taper(134, 182, 0.85f, 1.12f));
    at = figure.vertices.size();
    addBox(figure, {-30, 122, -5}, {-21, 180, 5}, D); // left arm hanging at his side
    reshape(figure, at, taper(122, 180, 0.8f, 1.0f, -25.5f, 0.0f));
    addBox(figure, {-31, 112, -6}, {-20, 123, 5}, D); // left hand
    at = figure.vertices.size();
    addBox(figure, {21, 140, -8}, {30, 180, 2}, D); // right arm, forward to the spear
    reshape(figure, at, [](Vec3 p) { return Vec3{p[0], p[1], p[2] - (180.0f - p[1]) * 0.25f}; });
    addBox(figure, {20, 132, -20}, {31, 142, -8}, D);               // right hand on the shaft
    addBox(figure, {-5, 180, -5}, {5, 190, 5}, D);                  // neck
    addBall(figure, {0, 201, -1}, 12.0f, D + 4);                    // head
    addBox(figure, {23.5f, PLINTH + 2, -16}, {27.5f, 246, -12}, D); // spear shaft
    at = figure.vertices.size();
    addBox(figure, {21.5f, 246, -18}, {29.5f, TOP, -10}, D); // spear head, drawn to a point
    reshape(figure, at, taper(246, TOP, 1.0f, 0.05f, 25.5f, -14.0f));
    figure.subMaterial = 0;
    for (const M5Vertex& v : figure.vertices) {
        const float w = std::clamp((v.y - PLINTH) / (TOP - PLINTH), 0.0f, 1.0f);
        const i16 bone = static_cast<i16>(1 + static_cast<int>(w * (STATUE_BONES - 3)));
        figure.blendedBones.push_back({{bone, 1.0f - 0.5f * w}, {static_cast<i16>(bone + 1), 0.5f * w}});
    }

    // The cloak hangs from his shoulders down his back, widening and
    // standing off from his legs toward its hem.
    addBox(cloak, {-23, 70, 11}, {23, 180, 14}, STATUE_DIVISIONS);
    reshape(cloak, 0, [](Vec3 p) {
        const float t = (180.0f - p[1]) / 110.0f;
        return Vec3{p[0] * (1.0f + 0.35f * t), p[1], p[2] + 7.0f * t * t};
    });
    cloak.subMaterial = 1;
    for (const M5Vertex& v : cloak.vertices) {
        const float light = 150.0f + 100.0f * (v.y - 70.0f) / 110.0f;
        cloak.colors.push_back({light, light * 0.95f, light * 0.85f});
    }
    std::vector<std::pair<i16, Vec3>> sway;
    for (int k = 0; k < 100; ++k)
        sway.push_back({static_cast<i16>(k * 160), {0.0f, 0.01f * static_cast<float>(k % 10), 0.0f}});
    cloak.keyTracks = {sway, sway};
    M5Object body;
    body.name = "statue";
    body.material = 0;
    body.submeshes = {plinth, figure, cloak};
    f.model.objects = {body};
    f.model.helpers = {{"head", {0, 0, 213}}, {"hand left", {-25, 0, 117}}, {"hand right", {25, 0, 137}}};
    return f;
}

std::vector<AnmKey> statueAnimation() {
    const std::vector<M5Bone> bones = statue().model.bones;
    std::vector<AnmKey> keys;
    for (int frame = 0; frame < STATUE_ANIMATION_FRAMES; ++frame)
        for (const M5Bone& b : bones)
            keys.push_back({b.position, {b.rotation[0], 0.01f * static_cast<float>(frame), b.rotation[2]}});
    return keys;
}

void writeFullSizeFurniture(ModuleFolder& folder) {
    const FurnitureModel f = statue();
    folder.write(f.file, encodeM5(f.model));
    folder.write("statue_marble.tga", encodeTga(paintStatueMarble(128, 31), 24));
    folder.write("statue_bronze.tga", encodeTga(paintBronze(64, 32), 24));
    folder.write("statue.anm", encodeAnm(STATUE_ANIMATION_FRAMES, static_cast<int>(f.model.bones.size()),
                                         statueAnimation()));
}

std::vector<FurnitureModel> furnitureModels() {
    return {table(), chair(), bench(), cupboard()};
}

std::vector<AnmKey> chairAnimation() {
    const std::vector<M5Bone> bones = chair().model.bones;
    std::vector<AnmKey> keys;
    for (int frame = 0; frame < CHAIR_ANIMATION_FRAMES; ++frame) {
        // A slow rock back and forth on the back legs.
        const float tilt = 0.05f * static_cast<float>(frame < 4 ? frame : 8 - frame);
        for (const M5Bone& b : bones)
            keys.push_back({b.position, {b.name == "Root" ? -tilt : b.rotation[0], 0, 0}});
    }
    return keys;
}

std::vector<std::string> chairMaskedBones() {
    return {"Back", "Leg FL"};
}

void writeFurniture(ModuleFolder& folder) {
    for (const FurnitureModel& f : furnitureModels())
        folder.write(f.file, encodeM5(f.model));
    folder.write("chair.anm", encodeAnm(CHAIR_ANIMATION_FRAMES, static_cast<int>(chair().model.bones.size()),
                                        chairAnimation()));
    folder.write("chair.msk", encodeMsk(chairMaskedBones()));

    const int S = 64;
    folder.write("table_oak.tga", encodeTga(paintWoodPlanks(S, rgb(150, 60, 36), 4, false, 21), 24));
    folder.write("chair_wood.tga", encodeTga(paintWoodPlanks(S, rgb(120, 82, 50), 3, true, 22), 24));
    folder.write("chair_cushion.tga", encodeTga(paintCloth(S, rgb(170, 40, 44), 23), 24));
    folder.write("bench_wood.tga", encodeTga(paintWoodPlanks(S, rgb(96, 58, 34), 2, false, 24), 24));
    folder.write("cupboard_paint.tga", encodeTga(paintWoodPlanks(S, rgb(60, 92, 160), 5, true, 25), 24));
}

} // namespace datagen
