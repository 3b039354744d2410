// The generator's model files. One small M5 file is pinned byte by byte;
// every generated model is then walked token by token by a reader written
// here from the format alone (it shares nothing with the engine's reader or
// the generator's writer), which checks that the stream holds together and
// that the models are what the demo needs: outward-facing triangles with
// their own textures in the module, a skeleton with its ".anm" and ".msk"
// files, one without an ".anm", an invisible hull, an octree-sized mesh.
#include "TestSupport.h"
#include "content/Furniture.h"
#include "writers/M5Writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using datagen::Bytes;

// Hex pairs separated by spaces; everything after '#' on a line is a comment.
Bytes hexBytes(const std::string& text) {
    // stoi throws on a word that does not start as a hex number, so a typo in an expected table
    // fails the test instead of quietly shortening the data.
    Bytes out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // With no '#' on the line, find returns npos and substr keeps the whole line, so plain and
        // commented lines take the same path.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string w;
        while (words >> w)
            out.push_back(static_cast<u8>(std::stoi(w, nullptr, 16)));
    }
    return out;
}

// Only a few fields are set here. The others come out as the values in the table, so a changed
// default breaks this test just as a changed layout does.
TEST(ModelWriter, SmallModelBytesArePinned) {
    datagen::M5Model m;
    m.sceneName = "t";
    datagen::M5Material mat;
    mat.name = "m";
    mat.hasMap = true;
    // The bitmap is given as a bare file name, and the expected bytes hold it with "C:\" in front.
    // The walk over the generated models relies on that three-character prefix.
    mat.map.bitmap = "t.tga";
    m.materials = {mat};
    datagen::M5Object o;
    o.name = "o";
    datagen::M5Submesh s;
    // Each vertex is position, normal, then two texture coordinates. The winding agrees with the
    // normals: the edges from corner 0 are (0, 1, 0) and (1, 0, 0), and their cross product is (0,
    // 0, -1).
    s.vertices = {{0, 0, 0, 0, 0, -1, 0, 0}, {0, 1, 0, 0, 0, -1, 0, 1}, {1, 0, 0, 0, 0, -1, 1, 0}};
    s.faces = {{0, 1, 2}};
    o.submeshes = {s};
    m.objects = {o};

    const Bytes expected = hexBytes(R"(
        01 8A 00                      # binary form, marker, ignored byte
        03 01                         # scene info {
          7D 74 00                    #   name "t"
          7E 00 00  7F 64 00  80 19 00  81 A0 00   # frames 0..100, 25 a second, 160 ticks
          83 00 00 00 00 00 00 00 00 00 00 00 00   # background 0, 0, 0
          85 CD CC 4C 3E CD CC 4C 3E CD CC 4C 3E   # ambient 0.2, 0.2, 0.2
        02                            # }
        09 01                         # material list {
          52 01 00                    #   1 material
          51 00 00 01                 #   material 0 {
            56 6D 00                  #     name "m"
            57 53 74 61 6E 64 61 72 64 00          # class "Standard"
            58 CD CC 4C 3E CD CC 4C 3E CD CC 4C 3E # ambient 0.2
            59 CD CC 4C 3F CD CC 4C 3F CD CC 4C 3F # diffuse 0.8
            5A CD CC CC 3D CD CC CC 3D CD CC CC 3D # specular 0.1
            5C 00 00 80 3E            #     shine 0.25
            5B 00 00 00 00            #     transparency 0
            6D 01                     #     map slot 0 {
              5E 6D 20 6D 61 70 00    #       map name "m map"
              62 43 3A 5C 74 2E 74 67 61 00        # bitmap "C:\t.tga"
              68 00 00 80 3F  69 00 00 80 3F       # tiling 1, 1
              66 00 00 00 00  67 00 00 00 00  6A 00 00 00 00   # offsets 0, 0, angle 0
              8F 01  90 01            #       tile u and v on
            02                        #     }
          02                          #   }
        02                            # }
        04 01                         # geometric object {
          0C 6F 00                    #   name "o"
          0B 01                       #   node transform {
            0C 6F 00                  #     name "o"
            77 00 00 80 3F 00 00 00 00 00 00 00 00 # row 0: 1 0 0
            78 00 00 00 00 00 00 80 3F 00 00 00 00 # row 1: 0 1 0
            79 00 00 00 00 00 00 00 00 00 00 80 3F # row 2: 0 0 1
            7A 00 00 00 00 00 00 00 00 00 00 00 00 # row 3: 0 0 0
          02                          #   }
          53 00 00                    #   material 0
          13 01                       #   mesh {
            0E 01 00                  #     1 submesh
            88 00 00                  #     mesh material 0
            0F 01                     #     submesh {
              14 03 00 00 00          #       3 vertices
              15 01 00 00 00          #       1 face
              12 00 00                #       sub-material 0
              10 00                   #       vertices [
                00 00 00 00 00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 00 00 80 BF  00 00 00 00 00 00 00 00
                00 00 00 00 00 00 80 3F 00 00 00 00  00 00 00 00 00 00 00 00 00 00 80 BF  00 00 00 00 00 00 80 3F
                00 00 80 3F 00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 00 00 80 BF  00 00 80 3F 00 00 00 00
              00                      #       ]
              11 00 00 00 01 00 02 00 00   #    faces [0 1 2]
            02                        #     }
          02                          #   }
        02                            # }
        00                            # end
    )");
    // The sizes must match before the loop runs, since it indexes both arrays with one counter.
    const Bytes got = datagen::encodeM5(m);
    ASSERT_EQ(got.size(), expected.size());
    // ASSERT stops at the first differing byte. One inserted byte shifts all that follow, so only
    // the first offset tells where the stream went wrong. The int casts make failures print as
    // numbers, not characters.
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(int(got[i]), int(expected[i])) << "byte " << i;
}

TEST(ModelWriter, AnimationAndMaskFiles) {
    // The arguments are frames, bones, then one pair of vectors per bone per frame. Here 1 frame
    // of 2 bones gives a 4-byte header of two shorts and 2 * 24 bytes of floats, 52 in all.
    const Bytes anm = datagen::encodeAnm(1, 2, {{{1, 2, 3}, {0, 0, 0}}, {{0, 0, 0}, {0.5f, 0, 0}}});
    EXPECT_EQ(anm, hexBytes(R"(
        01 00 02 00
        00 00 80 3F 00 00 00 40 00 00 40 40  00 00 00 00 00 00 00 00 00 00 00 00
        00 00 00 00 00 00 00 00 00 00 00 00  00 00 00 3F 00 00 00 00 00 00 00 00)"));
    // The quotes delimit the names, since a name such as "Leg FL" may itself hold a space. Nothing
    // follows the last quote, which the walk over the module's mask files checks too.
    EXPECT_EQ(datagen::encodeMsk({"Back", "Leg FL"}), "\"Back\" \"Leg FL\"");
    // Two frames of two bones need four entries. An empty list must be refused, not written as a
    // header that promises more data than follows.
    EXPECT_THROW(datagen::encodeAnm(2, 2, {}), std::invalid_argument);
    // A quote inside a name would read as the end of that name, so encodeMsk must throw.
    EXPECT_THROW(datagen::encodeMsk({"say \"hi\""}), std::invalid_argument);
}

// ---- An independent walk of a model file ----

struct WalkedSubmesh {
    // A count of -1 means its token has not been read. The vertex and face arrays demand a
    // positive count first, so a count that is absent or comes too late fails the walk.
    int vertexCount = -1, faceCount = -1, subMaterial = 0;
    // Within each group of eight, 0 to 2 are the position, 3 to 5 the normal, and 6 and 7 the
    // texture coordinates.
    std::vector<float> vertices; // 8 per vertex
    std::vector<int> faces;
    // Repeats are kept: a blended vertex adds one entry for each of its weights. The list serves
    // only to range-check the indices.
    std::vector<int> skinBones; // every bone index any vertex names
    // Both stay 0 until their array is read and then take the submesh's full vertex count.
    int skinnedVertices = 0, coloured = 0;
};
// The bitmap stays empty if no map slot names one, which is how the test recognises an untextured
// material. Sub-materials use the same type because material() reads them by recursion.
struct WalkedMaterial {
    std::string name, className, bitmap;
    std::vector<WalkedMaterial> subs;
};
struct WalkedObject {
    std::string name;
    // Stays -1 if the object names no material, and materialOf() then returns null.
    int material = -1;
    std::vector<WalkedSubmesh> submeshes;
};
struct WalkedModel {
    std::vector<WalkedMaterial> materials;
    std::vector<WalkedObject> objects;
    // Name and parent index in stream order. A bone's position here is the number that skin
    // entries and other bones' parents refer to.
    std::vector<std::pair<std::string, int>> bones;
    // Set only when the closing token 0 is met, which tells a finished stream from one that merely
    // ran out of bytes.
    bool ended = false;
};

// A recursive descent over the bytes. block() runs the open, member and close loop, and each
// lambda reads one kind of member. The first failure sticks: ok_ turns false, the loops wind down,
// and walk() returns what it had read so far, so a caller must test ok() before using the model.
// The position only moves forward, so a Walker is good for one walk.
class Walker {
  public:
    explicit Walker(const Bytes& b) : b_(b) {}

    WalkedModel walk() {
        WalkedModel m;
        expect(u8() == 1 && u8() == 138, "header");
        // The header's third byte carries no checked value but must be consumed, or all later
        // tokens would be read one byte off.
        u8();
        while (ok_ && at_ < b_.size()) {
            const int t = u8();
            if (t == 0) {
                m.ended = true;
                break;
            } else if (t == 3) {
                block([&](int s) { return scene(s); });
            } else if (t == 9) {
                materialList(m);
            } else if (t == 4) {
                // The reference into the vector holds for the whole block, because no other object
                // is added until this one is closed.
                m.objects.emplace_back();
                WalkedObject& o = m.objects.back();
                block([&](int s) { return object(s, o); });
            } else if (t == 145) {
                // Payloads carry no length, so even data that is not kept has to be read exactly
                // to land on the next token.
                str();
                f32(3);
            } else if (t == 149) {
                boneList(m);
            } else {
                // Without a length an unknown token cannot be skipped. Carrying on would take its
                // payload for tokens, so the walk ends here.
                fail("unknown top-level token " + std::to_string(t));
            }
        }
        // Checks both ends at once: token 0 was seen, and it was the last byte. After an earlier
        // failure this adds nothing, since fail() keeps the first message.
        expect(m.ended && at_ == b_.size(), "ends with token 0 and nothing after it");
        return m;
    }
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

  private:
    // Only the first failure is recorded, as later ones tend to be its consequences. The offset is
    // that of the next unread byte, so for a bad token it points just past it.
    void fail(const std::string& what) {
        if (ok_)
            error_ = what + " at offset " + std::to_string(at_);
        ok_ = false;
    }
    void expect(bool c, const std::string& what) {
        if (!c)
            fail(what);
    }
    int u8() {
        // Past the end this yields 0 without moving. Callers need no check of their own for each
        // byte, but loops that depend on a count must watch ok_.
        if (at_ >= b_.size()) {
            fail("data ends early");
            return 0;
        }
        return b_[at_++];
    }
    int i16() {
        // Two declarators in one statement are initialised left to right, so the low byte is
        // surely read first. Two u8() calls in a single expression would have no fixed order.
        int lo = u8(), hi = u8();
        // The cast restores the sign: bytes FF FF give -1, while 64 00 gives 100.
        return static_cast<int16_t>(lo | (hi << 8));
    }
    int i32() {
        // The bytes gather in an unsigned value so that shifting the fourth one into the top bit
        // is well defined.
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v |= static_cast<uint32_t>(u8()) << (8 * k);
        return static_cast<int32_t>(v);
    }
    float f() {
        uint32_t v = static_cast<uint32_t>(i32());
        float out;
        // Copies the bit pattern instead of converting the number: bytes 00 00 80 3F become
        // 0x3F800000, which is 1.0.
        std::memcpy(&out, &v, 4);
        return out;
    }
    // Steps over n floats without keeping them. A negative n reads nothing.
    void f32(int n) {
        for (int k = 0; k < n; ++k)
            f();
    }
    std::string str() {
        std::string s;
        // The terminating NUL is consumed but not stored, which leaves the position on the next
        // token.
        for (int c = u8(); ok_ && c != 0; c = u8())
            s += static_cast<char>(c);
        return s;
    }
    // A block: the open token, members until the close token. member reads
    // one member's payload and returns false for a token it does not know.
    template <typename Member> void block(Member member) {
        // If the opening token is wrong, ok_ is already false and the loop below does not start.
        expect(u8() == 1, "block opens");
        while (ok_) {
            // The close token is tested before the member callback sees anything, so a nested
            // block consumes its own close and the outer loop resumes after it.
            const int t = u8();
            if (t == 2)
                return;
            if (!member(t))
                fail("unknown member token " + std::to_string(t));
        }
    }
    // Arrays have a zero byte before and after their data. The closing one catches a count that
    // disagrees with the data actually written, unless the byte there happens to be zero.
    void arrayFrame() { expect(u8() == 0, "array framing byte"); }

    // Tokens 130 and 132 are flags with no payload, so the last branch accepts them without
    // reading. For other tokens it returns false, which block() turns into a failure.
    bool scene(int t) {
        if (t == 125)
            str();
        else if (t >= 126 && t <= 129)
            i16();
        else if (t == 131 || t == 133)
            f32(3);
        else
            return t == 130 || t == 132;
        return true;
    }
    void materialList(WalkedModel& m) {
        // Starting at -1 makes any material that comes before the count fail its index check.
        int count = -1;
        block([&](int t) {
            if (t == 82) {
                count = i16();
                // A negative count is treated as none, because resize would take it as an enormous
                // unsigned size.
                m.materials.resize(count > 0 ? count : 0);
            } else if (t == 81) {
                int index = i16();
                expect(index >= 0 && index < count, "material index within the count");
                // expect() records a failure but does not leave the function, so this test is what
                // keeps a bad index from reaching the vector.
                if (ok_)
                    material(m.materials[index]);
            } else {
                return false;
            }
            return true;
        });
    }
    // Also called for sub-materials, which have the same layout as a top-level material. Token 93
    // is accepted with no payload.
    void material(WalkedMaterial& mat) {
        block([&](int t) {
            if (t == 84) {
                int n = i16();
                expect(n > 0, "sub-material count");
                mat.subs.resize(n > 0 ? n : 0);
            } else if (t == 85) {
                // The sub-material count has to come first: until token 84 is read the vector is
                // empty and no index passes.
                int index = i16();
                expect(index >= 0 && index < static_cast<int>(mat.subs.size()), "sub-material index");
                if (ok_)
                    material(mat.subs[index]);
            } else if (t == 86) {
                mat.name = str();
            } else if (t == 87) {
                mat.className = str();
            } else if (t >= 88 && t <= 90) {
                f32(3);
            } else if (t == 91 || t == 92) {
                f32(1);
            } else if (t == 93) {
            } else if (t == 108 || t == 109 || t == 114 || t == 117) {
                // The four slot tokens share one layout. Only the bitmap name is kept, and if
                // several slots name one, the last read wins.
                block([&](int m) {
                    if (m == 94)
                        str();
                    else if (m == 98)
                        mat.bitmap = str();
                    else if (m >= 102 && m <= 106)
                        f32(1);
                    else if (m == 143 || m == 144)
                        u8();
                    else
                        return false;
                    return true;
                });
            } else {
                return false;
            }
            return true;
        });
    }
    bool object(int t, WalkedObject& o) {
        if (t == 12) {
            o.name = str();
        } else if (t == 11) {
            // The transform repeats the node's name. It is read and dropped here so that o.name
            // comes only from the object's own token.
            block([&](int n) {
                if (n == 12)
                    str();
                else if ((n >= 119 && n <= 123) || n == 141)
                    f32(3);
                else if (n == 142)
                    f32(1);
                else
                    return false;
                return true;
            });
        } else if (t == 83) {
            o.material = i16();
        } else if (t == 19) {
            expect(o.submeshes.empty(), "one mesh per object");
            // Submeshes carry no index and fill the slots in stream order. As there are no slots
            // before token 14, a submesh ahead of the count fails.
            int next = 0;
            block([&](int n) {
                if (n == 14) {
                    o.submeshes.resize(i16());
                } else if (n == 136) {
                    i16();
                } else if (n == 15) {
                    expect(next < static_cast<int>(o.submeshes.size()), "submesh within the count");
                    if (ok_)
                        submesh(o.submeshes[next++]);
                } else {
                    return false;
                }
                return true;
            });
            // The check inside the block catches too many submeshes; this one catches too few.
            expect(next == static_cast<int>(o.submeshes.size()), "every counted submesh present");
        } else {
            return false;
        }
        return true;
    }
    void submesh(WalkedSubmesh& s) {
        block([&](int t) {
            if (t == 20) {
                s.vertexCount = i32();
            } else if (t == 21) {
                s.faceCount = i32();
            } else if (t == 18) {
                s.subMaterial = i16();
            } else if (t == 16) {
                expect(s.vertexCount > 0, "vertex count before the vertices");
                arrayFrame();
                // Testing ok_ on each step stops at a truncated end. Otherwise a large false count
                // would go on appending zeros.
                for (int k = 0; ok_ && k < 8 * s.vertexCount; ++k)
                    s.vertices.push_back(f());
                arrayFrame();
            } else if (t == 17) {
                expect(s.faceCount > 0, "face count before the faces");
                arrayFrame();
                // Face indices are unsigned shorts but i16() sign-extends. The mask undoes that:
                // 40000 comes back as -25536 and becomes 40000 again.
                for (int k = 0; ok_ && k < 3 * s.faceCount; ++k)
                    s.faces.push_back(i16() & 0xFFFF);
                arrayFrame();
            } else if (t == 153) {
                arrayFrame();
                // This form binds each vertex to one bone, with a bare index and no weight.
                for (int k = 0; ok_ && k < s.vertexCount; ++k)
                    s.skinBones.push_back(i16());
                s.skinnedVertices = s.vertexCount;
                arrayFrame();
            } else if (t == 154) {
                arrayFrame();
                for (int k = 0; ok_ && k < s.vertexCount; ++k) {
                    // The blended form: a count byte, then for each entry a bone index, a weight
                    // and three more floats.
                    int n = u8();
                    bool counts = false;
                    for (int e = 0; e < n; ++e) {
                        s.skinBones.push_back(i16());
                        // f() must stay on the left of the ||. With the operands swapped, a weight
                        // after the first one that counts would not be read, and all later data
                        // would be four bytes off.
                        counts = f() > 0.05f || counts;
                        f32(3);
                    }
                    // This also fails a vertex with no entries at all, since the flag then stays
                    // false.
                    expect(counts, "every blended vertex has a weight that counts");
                }
                s.skinnedVertices = s.vertexCount;
                arrayFrame();
            } else if (t == 158) {
                arrayFrame();
                f32(3 * s.vertexCount);
                s.coloured = s.vertexCount;
                arrayFrame();
            } else {
                return false;
            }
            return true;
        });
    }
    // Bones are appended as they come. The count is compared only after the block closes, and its
    // start value of -1 means a list without a count fails even if it is empty.
    void boneList(WalkedModel& m) {
        int count = -1;
        block([&](int t) {
            if (t == 150) {
                count = i16();
            } else if (t == 151) {
                block([&](int b) {
                    if (b != 152)
                        return false;
                    std::string name = str();
                    // Signed, so a root bone can have a negative parent.
                    int parent = i16();
                    f32(6);
                    m.bones.emplace_back(name, parent);
                    return true;
                });
            } else {
                return false;
            }
            return true;
        });
        expect(count == static_cast<int>(m.bones.size()), "bone count matches the bones");
    }

    // Held by reference, so the buffer must outlive the walker.
    const Bytes& b_;
    size_t at_ = 0;
    bool ok_ = true;
    std::string error_;
};

// Finds the material a submesh is drawn with. For a "Multi/Sub-Object" the submesh's own number
// picks a sub-material: object material 0 with sub-material 2 means materials[0].subs[2]. For
// other classes that number plays no part. Null means an index is out of range; otherwise the
// pointer is into m and lives as long as it does.
const WalkedMaterial* materialOf(const WalkedModel& m, const WalkedObject& o, const WalkedSubmesh& s) {
    if (o.material < 0 || o.material >= static_cast<int>(m.materials.size()))
        return nullptr;
    const WalkedMaterial& mat = m.materials[o.material];
    if (mat.className != "Multi/Sub-Object")
        return &mat;
    if (s.subMaterial < 0 || s.subMaterial >= static_cast<int>(mat.subs.size()))
        return nullptr;
    return &mat.subs[s.subMaterial];
}

TEST(ModelWriter, EveryGeneratedModelWalksWholeAndFitsTheDemo) {
    // The module must already have been generated in the build tree, as this test only reads it.
    const std::string dir = testsupport::binaryDir() + "/bin/uw1module/";
    // Totals over all models, compared after the loop. Hulls and octree-sized meshes count
    // submeshes; the skeleton totals count models.
    int invisibleHulls = 0, octreeSized = 0, skeletonsWithAnimation = 0, skeletonsWithout = 0;
    for (const datagen::FurnitureModel& f : datagen::furnitureModels()) {
        SCOPED_TRACE(f.file);
        const Bytes bytes = datagen::encodeM5(f.model);
        const std::string written = testsupport::readFile(dir + f.file);
        // The walk below reads the bytes encoded in memory. This equality is what extends its
        // findings to the file in the module.
        EXPECT_EQ(written, std::string(bytes.begin(), bytes.end())) << "the module holds the same file";
        Walker w(bytes);
        const WalkedModel m = w.walk();
        // The checks that follow only make sense on a complete model, so a failed walk ends the
        // test here.
        ASSERT_TRUE(w.ok()) << w.error();

        int vertices = 0, faces = 0;
        ASSERT_FALSE(m.objects.empty());
        for (const WalkedObject& o : m.objects) {
            ASSERT_FALSE(o.submeshes.empty()) << o.name;
            for (const WalkedSubmesh& s : o.submeshes) {
                ASSERT_GT(s.vertexCount, 0);
                ASSERT_GT(s.faceCount, 0);
                // The counts can be present while an array is not, which would leave its vector
                // empty. These two checks keep the indexing below in range.
                ASSERT_EQ(s.vertices.size(), 8u * s.vertexCount);
                ASSERT_EQ(s.faces.size(), 3u * s.faceCount);
                vertices += s.vertexCount;
                faces += s.faceCount;
                if (s.faceCount > 100)
                    ++octreeSized;
                // Each triangle winds so that its edge cross product agrees
                // with its corners' normals: seen and struck from outside.
                for (int t = 0; t < s.faceCount; ++t) {
                    const float* p[3];
                    for (int k = 0; k < 3; ++k) {
                        ASSERT_LT(s.faces[3 * t + k], s.vertexCount) << "face " << t;
                        // Points at the corner's eight floats, so p[k][0] to p[k][2] are its
                        // position and p[k][3] to p[k][5] its normal.
                        p[k] = &s.vertices[8 * s.faces[3 * t + k]];
                    }
                    const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
                    const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
                    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                        e1[0] * e2[1] - e1[1] * e2[0]};
                    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                    // A triangle with no area has no direction to compare, and its zero length
                    // would be the divisor below.
                    ASSERT_GT(len, 0.0f) << "face " << t << " has an area";
                    for (int k = 0; k < 3; ++k) {
                        // With a unit normal this is the cosine of the angle between the face and
                        // the corner's normal. Above 0.99 allows about 8 degrees; a triangle wound
                        // the wrong way gives about -1.
                        const float d = (n[0] * p[k][3] + n[1] * p[k][4] + n[2] * p[k][5]) / len;
                        EXPECT_GT(d, 0.99f) << o.name << " face " << t << " corner " << k;
                    }
                }
                for (int bone : s.skinBones)
                    EXPECT_TRUE(bone >= 0 && bone < static_cast<int>(m.bones.size())) << bone;
                if (!m.bones.empty()) {
                    EXPECT_EQ(s.skinnedVertices, s.vertexCount) << "a skeleton's meshes are skinned";
                }

                const WalkedMaterial* mat = materialOf(m, o, s);
                ASSERT_NE(mat, nullptr) << o.name;
                if (mat->name == "invisible") {
                    EXPECT_TRUE(mat->bitmap.empty());
                    ++invisibleHulls;
                } else {
                    // The engine drops the first three characters and looks
                    // the rest up under "textures/" by its bare name.
                    ASSERT_GT(mat->bitmap.size(), 3u);
                    EXPECT_EQ(mat->bitmap.substr(0, 3), "C:\\");
                    const std::string texture = mat->bitmap.substr(3);
                    EXPECT_EQ(texture.substr(texture.size() - 4), ".tga");
                    EXPECT_TRUE(std::filesystem::is_regular_file(dir + texture)) << texture;
                }
            }
        }
        // Bone 0 can therefore only have a negative parent. Parents that come first also rule out
        // cycles and let a single forward pass place the bones.
        for (size_t i = 0; i < m.bones.size(); ++i)
            EXPECT_LT(m.bones[i].second, static_cast<int>(i)) << m.bones[i].first << ": parent comes first";

        // Drops three characters, the length of ".m5", to reach the files that share the model's
        // name.
        const std::string stem = f.file.substr(0, f.file.size() - 3);
        const bool hasAnm = std::filesystem::exists(dir + stem + ".anm");
        if (!m.bones.empty()) {
            if (hasAnm) {
                ++skeletonsWithAnimation;
                const std::string anm = testsupport::readFile(dir + stem + ".anm");
                ASSERT_GE(anm.size(), 4u);
                // The casts to u8 matter where char is signed: a byte of 0x80 or more would
                // otherwise turn negative and spoil the combined value.
                const int frames = static_cast<u8>(anm[0]) | static_cast<u8>(anm[1]) << 8;
                const int bones = static_cast<u8>(anm[2]) | static_cast<u8>(anm[3]) << 8;
                EXPECT_GT(frames, 0);
                EXPECT_EQ(bones, static_cast<int>(m.bones.size()));
                // Six floats of four bytes for each bone in each frame, after the four header
                // bytes.
                EXPECT_EQ(anm.size(), 4u + 24u * frames * bones);
                // Every quoted name in the mask is a bone of the model, and
                // nothing follows the last one.
                const std::string msk = testsupport::readFile(dir + stem + ".msk");
                ASSERT_FALSE(msk.empty());
                EXPECT_EQ(msk.back(), '"');
                int masked = 0;
                // Steps from one quoted name to the next. In "Back" "Leg FL" the first pair is at
                // 0 and 5; setting q to 5 makes the next search start at 6 and find the opening
                // quote at 7.
                for (size_t q = msk.find('"'); q != std::string::npos; q = msk.find('"', q + 1)) {
                    const size_t end = msk.find('"', q + 1);
                    ASSERT_NE(end, std::string::npos);
                    const std::string name = msk.substr(q + 1, end - q - 1);
                    bool found = false;
                    for (const auto& b : m.bones)
                        found = found || b.first == name;
                    EXPECT_TRUE(found) << name;
                    ++masked;
                    q = end;
                }
                EXPECT_GT(masked, 0);
                EXPECT_LT(masked, static_cast<int>(m.bones.size())) << "some bones, not all";
            } else {
                ++skeletonsWithout;
            }
        } else {
            EXPECT_FALSE(hasAnm);
        }
        // Only recorded in the test report as information; nothing is compared with it.
        RecordProperty(f.file, std::to_string(vertices) + " vertices, " + std::to_string(faces) + " faces, " +
                                   std::to_string(m.bones.size()) + " bones, " +
                                   std::to_string(bytes.size()) + " bytes");
    }
    // These totals are exact where EQ is used, so adding a model with a hull or a skeleton means
    // updating them.
    EXPECT_EQ(invisibleHulls, 1) << "the table's collision hull";
    EXPECT_GE(octreeSized, 1) << "a mesh large enough for its octree to split";
    EXPECT_EQ(skeletonsWithAnimation, 1) << "the chair";
    EXPECT_EQ(skeletonsWithout, 1) << "the bench";
}

// The full-size module's statue is written as a large exported model is:
// scene info with each of its nine members in the order of their tokens,
// and the module holds the same bytes, the statue's animation and its textures.
TEST(ModelWriter, FullSizeStatueHasEverySceneMemberAndItsAnimation) {
    const datagen::FurnitureModel f = datagen::statue();
    const Bytes bytes = datagen::encodeM5(f.model);
    EXPECT_GT(bytes.size(), 1000000u);
    EXPECT_GE(f.model.bones.size(), 250u);
    EXPECT_FALSE(f.model.helpers.empty());
    const std::string dir = testsupport::binaryDir() + "/fullmodule/";
    EXPECT_EQ(testsupport::readFile(dir + f.file), std::string(bytes.begin(), bytes.end()));
    // The frame count, bone count and statueAnimation() must agree, because encodeAnm throws when
    // the entries do not fit the counts.
    const Bytes anm = datagen::encodeAnm(datagen::STATUE_ANIMATION_FRAMES,
                                         static_cast<int>(f.model.bones.size()), datagen::statueAnimation());
    EXPECT_EQ(testsupport::readFile(dir + "statue.anm"), std::string(anm.begin(), anm.end()));
    ASSERT_FALSE(f.model.materials.empty());
    // The model holds the bare file name, without the "C:\" that the encoded bytes carry, so it
    // joins directly to the directory.
    for (const datagen::M5Material& m : f.model.materials[0].subMaterials)
        EXPECT_TRUE(std::filesystem::is_regular_file(dir + m.map.bitmap)) << m.map.bitmap;

    // header, SCENE_INFO, open, then the members: strings end at their NUL,
    // shorts take two bytes, vectors twelve, the flags none.
    ASSERT_GT(bytes.size(), 5u);
    ASSERT_EQ(bytes[3], 3);
    ASSERT_EQ(bytes[4], 1);
    std::vector<int> members;
    // Offsets 0 to 2 are the header, 3 the scene token and 4 its opening, which puts the first
    // member token at 5.
    size_t at = 5;
    // The 2 is looked for only where a token is due. Payloads are stepped over whole, so a 2
    // inside one does not end the scan.
    while (at < bytes.size() && bytes[at] != 2) {
        const int t = bytes[at++];
        members.push_back(t);
        if (t == 125)
            while (at < bytes.size() && bytes[at++] != 0) {
            }
        else if (t >= 126 && t <= 129)
            at += 2;
        else if (t == 131 || t == 133)
            at += 12;
    }
    // The small pinned model writes neither 130 nor 132, so this is where those two flags and
    // their places in the order are checked.
    EXPECT_EQ(members, (std::vector<int>{125, 126, 127, 128, 129, 130, 131, 132, 133}));
}

} // namespace
