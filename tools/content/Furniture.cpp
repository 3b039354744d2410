#include "content/Furniture.h"

#include "content/Paint.h"
#include "content/Textures.h"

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

Image paintCloth(int size, Rgba colour, int seed) {
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float weave = ((x / 2 + y / 2) % 2) ? 0.92f : 1.0f;
            img.set(x, y, shade(colour, weave * (0.8f + 0.2f * noise(x, y, 8, seed))));
        }
    return img;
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
    stone.subMaterials = {textured("marble", "bench_wood.tga"), textured("bronze", "cupboard_paint.tga")};
    stone.subMaterials[1].twoSided = true;
    f.model.materials = {stone};

    // A figure on a plinth, finely cut: the plinth skinned to one bone per
    // vertex, the figure blended between two bones, the cloak coloured.
    f.model.bones.push_back({"Root", -1, {0, 0, 0}, {0, 0, 0}});
    for (int i = 1; i < STATUE_BONES; ++i) {
        const i16 parent = static_cast<i16>((i - 1) / 2);
        const float side = (i % 2) ? 1.0f : -1.0f;
        f.model.bones.push_back(
            {"Bone" + std::to_string(i), parent, {side * 2.0f, 3.0f, 0.5f}, {0, 0, 0.02f * side}});
    }
    M5Submesh plinth, figure, cloak;
    addBox(plinth, {-50, 0, -50}, {50, 30, 50}, STATUE_DIVISIONS, 0);
    plinth.subMaterial = 0;
    addBox(figure, {-20, 30, -15}, {20, 180, 15}, STATUE_DIVISIONS);
    figure.subMaterial = 0;
    for (const M5Vertex& v : figure.vertices) {
        const i16 bone = static_cast<i16>(1 + static_cast<int>((v.y - 30.0f) / 150.0f * (STATUE_BONES - 3)));
        const float w = (v.y - 30.0f) / 150.0f;
        figure.blendedBones.push_back({{bone, 1.0f - 0.5f * w}, {static_cast<i16>(bone + 1), 0.5f * w}});
    }
    addBox(cloak, {-24, 90, 15}, {24, 170, 19}, STATUE_DIVISIONS);
    cloak.subMaterial = 1;
    for (const M5Vertex& v : cloak.vertices) {
        const float light = 150.0f + 100.0f * (v.y - 90.0f) / 80.0f;
        cloak.colors.push_back({light, light * 0.9f, light * 0.7f});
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
    f.model.helpers = {{"head", {0, 0, 180}}, {"hand left", {-25, 0, 120}}, {"hand right", {25, 0, 120}}};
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
