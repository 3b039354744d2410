// Skeletal animation: bind pose of a bone list, ".anm" keyframes, ".msk"
// bone masks and the start time arithmetic.
#include "models/Animation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ModelTestSupport.h"
#include "models/M5Scene.h"

using modeltest::Bytes;

namespace {

// Builds small skeletons and files by hand and compares what the animation code makes of them with
// values worked out in the tests. The bind pose tests put bones into a list with fill, call
// computeBindPose and look at the inverse matrices. The file tests share a fixture with a scratch
// folder, a captured log and a four-bone skeleton: they write bytes to disk, load them into an
// Animation made for that skeleton, then read its keyframes, mask, start time and the log. The
// clock is set by hand through globalConfig, so start times are exact numbers.
void expectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Bones by name, parent, position and rotation.
struct BoneSetup {
    const char* name;
    // Index of the parent in the same list; -1 marks a root.
    int parent;
    Vector3 position;
    Vector3 rotation;
};

// Frees the old bones first, because a list may be filled twice: the many-names test refills the
// one SetUp has filled. The bind pose is not computed here, so a test that wants it calls
// computeBindPose afterwards.
void fill(BoneList& list, const std::vector<BoneSetup>& setups) {
    list.freeBones();
    list.bones = new Bone[setups.size()];
    list.boneCount = static_cast<i32>(setups.size());
    for (size_t i = 0; i < setups.size(); ++i) {
        list.bones[i].name = setups[i].name;
        list.bones[i].parent = setups[i].parent;
        list.bones[i].position = setups[i].position;
        list.bones[i].rotation = setups[i].rotation;
    }
}

TEST(BoneList, RootBindPoseUndoesItsPosition) {
    BoneList list;
    fill(list, {{"root", -1, {0, 10, 0}, {0, 0, 0}}});
    list.computeBindPose();
    ASSERT_NE(list.inverseBindMatrices, nullptr);
    // The root stands at height 10 without a turn, so its inverse is the bare shift by -10 and can
    // be compared exactly.
    Matrix translate;
    translate.makeTranslation(Vector3(0, -10, 0));
    EXPECT_EQ(list.inverseBindMatrices[0], translate);
}

TEST(BoneList, ChildIsPlacedInItsParentsFrame) {
    const float quarter = 1.5707963f;
    BoneList list;
    // Angles are in radians. The root's quarter turn takes the arm's offset (1, 0, 0) to (0, 1,
    // 0), and its height of 10 makes that (0, 11, 0). The arm's own turn of 0.3 does not move its
    // origin. The hand turns about three axes, so a wrong multiplication order would show in the
    // product below.
    fill(list, {{"root", -1, {0, 10, 0}, {0, 0, quarter}},
                {"arm", 0, {1, 0, 0}, {0.3f, 0, 0}},
                {"hand", 1, {0, 2, 0}, {0.1f, 0.2f, 0.3f}}});
    list.computeBindPose();
    // The arm's origin: (1, 0, 0) turned a quarter about z, then lifted.
    expectNear(list.inverseBindMatrices[1].transformPoint(Vector3(0, 11, 0)), Vector3(0, 0, 0), "arm origin");
    // Forward matrices of the chain, local before parent.
    Matrix forward[3];
    // Runs in list order because forward[b.parent] must be filled before a child uses it; parents
    // 0 and 1 both come earlier.
    for (int i = 0; i < 3; ++i) {
        const Bone& b = list.bones[i];
        Matrix local;
        local.makeRotationXYZ(b.rotation.x, b.rotation.y, b.rotation.z);
        // The position goes into the fourth row, as vectors are multiplied from the left; that is
        // also why the local matrix stands before the parent's in the product.
        local.m[3][0] = b.position.x;
        local.m[3][1] = b.position.y;
        local.m[3][2] = b.position.z;
        forward[i] = b.parent < 0 ? local : local * forward[b.parent];
    }
    // The inverse bind matrix times the forward matrix must give the identity, within the rounding
    // of a chain of three bones.
    for (int i = 0; i < 3; ++i) {
        Matrix product = list.inverseBindMatrices[i] * forward[i];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f)
                    << "bone " << i << " [" << r << "][" << c << "]";
    }
}

TEST(BoneList, ParentThatIsNoEarlierBoneIsTakenAsARoot) {
    // Made before computeBindPose runs, so that the warnings are captured.
    coretest::CapturedLog log;
    BoneList list;
    // Four ways to name a bad parent: a later bone, the bone itself, an index past the list, and a
    // negative index other than -1.
    fill(list, {{"a", 1, {0, 1, 0}, {0, 0, 0}},
                {"b", 1, {0, 2, 0}, {0, 0, 0}},
                {"c", 300, {0, 3, 0}, {0, 0, 0}},
                {"d", -7, {0, 4, 0}, {0, 0, 0}}});
    list.computeBindPose();
    for (int i = 0; i < 4; ++i) {
        Matrix translate;
        // As a root, bone i is undone by its own height alone: bone 2 at height 3 gives -3, with
        // nothing added from another bone.
        translate.makeTranslation(Vector3(0, -(i + 1.0f), 0));
        EXPECT_EQ(list.inverseBindMatrices[i], translate) << "bone " << i;
    }
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "WARNING: bone 'a' has parent 1, which is not an earlier bone; taken as a root",
                  "WARNING: bone 'b' has parent 1, which is not an earlier bone; taken as a root",
                  "WARNING: bone 'c' has parent 300, which is not an earlier bone; taken as a root",
                  "WARNING: bone 'd' has parent -7, which is not an earlier bone; taken as a root"}));
}

class AnimationFiles : public ::testing::Test {
  protected:
    // The files member is built with the fixture, so its constructor has called makeConfig before
    // the clock is set here.
    void SetUp() override {
        // "Spine" and "spine" differ in case only, and "Spine1" begins with "Spine", so a lookup
        // that ignored case or matched prefixes would pick the wrong bone.
        fill(bones,
             {{"Spine", -1, {}, {}}, {"spine", 0, {}, {}}, {"Spine1", 1, {}, {}}, {"L Hand", 2, {}, {}}});
        globalConfig->timeMs = 100000;
    }
    // An ".anm" file of frames x bones keyframes whose values count up from
    // 1 (position x, y, z, then rotation x, y, z).
    static Bytes anm(int frames, int boneCount, int keyframesWritten = -1) {
        Bytes b;
        b.i16v(frames).i16v(boneCount);
        // A negative keyframesWritten means a complete file; a smaller number than frames x bones
        // cuts it short while the header keeps its counts. A negative frame count gives a negative
        // total, so only the header is written.
        int total = keyframesWritten < 0 ? frames * boneCount : keyframesWritten;
        // Six floats a keyframe, in steps of 0.01. With four bones, bone 0 of frame 1 is keyframe
        // 4, and its position x is 0.01 * 25.
        for (int k = 0; k < total * 6; ++k)
            b.f32(0.01f * static_cast<float>(k + 1));
        return b;
    }
    std::string write(const std::string& name, const Bytes& bytes) { return files.write(name, bytes.data); }

    modeltest::ModelFiles files;
    BoneList bones;
};

TEST_F(AnimationFiles, KeyframesAreReadFrameByFrame) {
    Animation animation(&bones);
    ASSERT_TRUE(animation.load(write("walk.anm", anm(2, 4))));
    EXPECT_EQ(animation.frameCount, 2);
    EXPECT_EQ(animation.boneCount, 4);
    EXPECT_EQ(animation.fileName, files.base + "walk.anm");
    // Counts keyframes in file order: the bones of one frame lie together, then the next frame
    // follows.
    int k = 0;
    for (int f = 0; f < 2; ++f)
        for (int b = 0; b < 4; ++b, ++k) {
            const BoneKeyframe& key = animation.keyframes[f][b];
            float v[6];
            for (int i = 0; i < 6; ++i)
                v[i] = 0.01f * static_cast<float>(6 * k + i + 1);
            // Exact comparison works because the expected values come from the same float
            // expression that anm writes.
            EXPECT_EQ(key.position, Vector3(v[0], v[1], v[2])) << "frame " << f << " bone " << b;
            EXPECT_EQ(key.rotation, Vector3(v[3], v[4], v[5])) << "frame " << f << " bone " << b;
            // The load also stores each rotation as a quaternion, which must equal the one
            // fromEuler makes of the same angles.
            Quaternion q;
            q.fromEuler(v[3], v[4], v[5]);
            EXPECT_EQ(key.quaternion.w, q.w) << "frame " << f << " bone " << b;
            EXPECT_EQ(key.quaternion.x, q.x) << "frame " << f << " bone " << b;
        }
    // No "walk.msk" was written, so each bone keeps its mask of 1, and the empty log below shows
    // that a missing mask file is not reported.
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(animation.mask[b], 1) << "bone " << b;
    ASSERT_NE(animation.poseMatrices, nullptr);
    EXPECT_TRUE(files.lines().empty());
}

TEST_F(AnimationFiles, ShortFileLoadsWithPastTheEndValues) {
    Animation animation(&bones);
    // 1.5 frames of 1000 written.
    ASSERT_TRUE(animation.load(write("short.anm", anm(1000, 4, 6))));
    // The frame count comes from the header, not from the amount of data found.
    EXPECT_EQ(animation.frameCount, 1000);
    // Keyframe 1 * 4 + 1 = 5 is the last one written; its first value is number 5 * 6 + 1 = 31.
    EXPECT_EQ(animation.keyframes[1][1].position.x, 0.01f * 31);
    // Bone 2 of frame 1 is the first keyframe without data; its values read as -1 and the load
    // still succeeds.
    EXPECT_EQ(animation.keyframes[1][2].position, Vector3(-1, -1, -1));
    // Frames wholly past the data hold no copies of their own.
    EXPECT_EQ(animation.keyframes[2], animation.keyframes[999]);
    // Frame 1 holds two real keyframes, so it needs a row apart from the shared one.
    EXPECT_NE(animation.keyframes[1], animation.keyframes[2]);
    for (int f : {2, 500, 999})
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(animation.keyframes[f][b].position, Vector3(-1, -1, -1)) << "frame " << f;
            EXPECT_EQ(animation.keyframes[f][b].rotation, Vector3(-1, -1, -1)) << "frame " << f;
        }
    EXPECT_TRUE(files.lines().empty());
}

TEST_F(AnimationFiles, FileCutInsideAValueSharesOneRowForTheFramesAfterIt) {
    // One frame of data, then one to three bytes of the next value: the
    // stream never reaches its end, as no read past that point moves it.
    for (int tail = 1; tail <= 3; ++tail) {
        // One complete frame for four bones; the bytes added below are too few for a four-byte
        // float.
        Bytes bytes = anm(1000, 4, 4);
        for (int i = 0; i < tail; ++i)
            bytes.u8v(0x40);
        Animation animation(&bones);
        ASSERT_TRUE(animation.load(write("cut.anm", bytes))) << tail << " bytes past the last value";
        // The last complete keyframe is number 3, so its position x is value 3 * 6 + 1 = 19.
        EXPECT_EQ(animation.keyframes[0][3].position.x, 0.01f * 19) << tail << " bytes past the last value";
        // Frame 1 begins with the cut value and so counts as wholly past the data: it shares the
        // row of frame 999.
        EXPECT_EQ(animation.keyframes[1], animation.keyframes[999]) << tail << " bytes past the last value";
        for (int f : {1, 998, 999})
            for (int b = 0; b < 4; ++b) {
                EXPECT_EQ(animation.keyframes[f][b].position, Vector3(-1, -1, -1))
                    << tail << " bytes past the last value, frame " << f << " bone " << b;
                EXPECT_EQ(animation.keyframes[f][b].rotation, Vector3(-1, -1, -1))
                    << tail << " bytes past the last value, frame " << f << " bone " << b;
            }
    }
}

TEST_F(AnimationFiles, FramesOfASkeletonWithoutBonesShareOneRow) {
    // Left empty, so that its bone count agrees with the 0 in the file.
    BoneList none;
    Animation animation(&none);
    // Bytes after the counts that no frame reads.
    ASSERT_TRUE(animation.load(write("still.anm", anm(32767, 0).raw("trailing bytes"))));
    // 32767 is the largest frame count a signed 16-bit field can hold.
    EXPECT_EQ(animation.frameCount, 32767);
    // Even without bones a frame has a row pointer that is not null.
    ASSERT_NE(animation.keyframes[0], nullptr);
    EXPECT_EQ(animation.keyframes[0], animation.keyframes[32766]);
    EXPECT_EQ(animation.keyframes[0], animation.keyframes[16000]);
    EXPECT_TRUE(files.lines().empty());
}

TEST_F(AnimationFiles, FilesThatDoNotFitAreRefused) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string line;
    };
    // The first file has three bones against the skeleton's four. The second has the right bone
    // count, so its frame count is the only reason to refuse it. The third lacks even the header.
    const Case cases[] = {
        {"biped.anm", anm(1, 3),
         "cannot load " + files.base +
             "biped.anm into animation because the animation does "
             "not fit the biped"},
        {"backwards.anm", anm(-2, 4),
         "cannot load " + files.base + "backwards.anm into animation because its frame count is -2"},
        {"empty.anm", Bytes(), "ERROR: File '" + files.base + "empty.anm' seems to have length 0"},
    };
    for (const Case& c : cases) {
        // The log runs on through the loop, so each case counts from its own start and must add
        // exactly one line.
        size_t before = files.lines().size();
        Animation animation(&bones);
        EXPECT_FALSE(animation.load(write(c.name, c.bytes))) << c.name;
        EXPECT_EQ(animation.keyframes, nullptr) << c.name;
        ASSERT_EQ(files.lines().size(), before + 1) << c.name;
        EXPECT_EQ(files.lines().back(), c.line) << c.name;
    }
    // A file that does not exist fails silently, unlike the empty one above.
    Animation missing(&bones);
    size_t before = files.lines().size();
    EXPECT_FALSE(missing.load(files.base + "missing.anm"));
    EXPECT_EQ(files.lines().size(), before);
}

TEST_F(AnimationFiles, MaskFileMasksExactlyTheNamedBones) {
    struct Case {
        std::string text;
        // One entry a bone in list order: 0 for a bone the file names, 1 for the others.
        std::vector<u8> mask;
        std::vector<std::string> warnings; // after "loading mask-file"
    };
    const std::string past =
        "WARNING: InStream::getStringSymbol - reading past buffer. returning empty string";
    const std::string startQuote =
        "WARNING: InStream::getStringSymbol - Expected start quote. returning empty string";
    const std::string unquoted = "WARNING: mask-file '" + files.base +
                                 "m.msk' holds text that is no quoted bone name; the rest is ignored";
    // Repeated and unknown names do no harm, and an empty quoted name matches no bone without
    // ending the reading. Blanks after the last name cause one more read, which runs past the
    // buffer. Unquoted text or a missing end quote stops the reading, but names before it stay
    // masked: in the fourth case "Spine1" is masked and "L Hand" is not.
    const Case cases[] = {
        {"\"Spine\"", {0, 1, 1, 1}, {}},
        {"\"Spine\" \"Spine\"\t\"Nobody\"\r\n", {0, 1, 1, 1}, {past}},
        {"\"L Hand\"\n\"spine\"", {1, 0, 1, 0}, {}},
        {"\"Spine1\" Spine \"L Hand\"", {1, 1, 0, 1}, {startQuote, startQuote, unquoted}},
        {"\"Spine1\" \"L Hand",
         {1, 1, 0, 1},
         {"WARNING: InStream::getStringSymbol - Expected end quote. returning empty string", startQuote,
          unquoted}},
        {"\"\" \"spine\"", {1, 0, 1, 1}, {}},
    };
    for (const Case& c : cases) {
        // A new folder and log for each case, so lines of an earlier case cannot mix in.
        modeltest::ModelFiles scratch;
        globalConfig->timeMs = 0;
        std::string anmPath = scratch.write("m.anm", anm(1, 4).data);
        // The mask is found by the animation's path with the ending ".msk", and must be there
        // before the load.
        scratch.write("m.msk", c.text);
        Animation animation(&bones);
        ASSERT_TRUE(animation.load(anmPath)) << c.text;
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(animation.mask[b], c.mask[b]) << c.text << " bone " << b;
        std::vector<std::string> expected = {"loading mask-file '" + scratch.base + "m.msk'"};
        for (const std::string& w : c.warnings) {
            std::string line = w;
            // The expected text was built with the fixture's folder, but this case ran in its own,
            // so the path is exchanged. Warnings without a path stay as they are.
            size_t at = line.find(files.base);
            if (at != std::string::npos)
                line.replace(at, files.base.size(), scratch.base);
            expected.push_back(line);
        }
        EXPECT_EQ(scratch.lines(), expected) << c.text;
    }
}

TEST_F(AnimationFiles, FindBoneMatchesWholeNamesOnly) {
    // No file is loaded: the lookup needs only the skeleton's names.
    Animation animation(&bones);
    EXPECT_EQ(animation.findBone("Spine"), 0);
    EXPECT_EQ(animation.findBone("spine"), 1);
    EXPECT_EQ(animation.findBone("Spine1"), 2);
    EXPECT_EQ(animation.findBone("L Hand"), 3);
    EXPECT_EQ(animation.findBone("Spin"), -1);
    EXPECT_EQ(animation.findBone(""), -1);
}

// A mask of many names against a skeleton of many bones costs a few probes
// a name (an index of the bones' names), not a search of the bones for each.
TEST_F(AnimationFiles, MaskOfManyNamesAgainstManyBonesCostsAFewProbesAName) {
    std::vector<std::string> names;
    std::string maskText;
    for (int i = 0; i < 3000; ++i) {
        names.push_back("Bone" + std::to_string(i));
        if (i % 2 == 0)
            maskText += "\"" + names.back() + "\" ";
    }
    // Filled only once names is complete, because a growing vector moves its strings and would
    // leave the c_str pointers dangling.
    std::vector<BoneSetup> setups;
    for (int i = 0; i < 3000; ++i)
        setups.push_back({names[static_cast<size_t>(i)].c_str(), i - 1, {}, {}});
    fill(bones, setups);
    modeltest::ModelFiles scratch;
    std::string anmPath = scratch.write("big.anm", anm(1, 3000).data);
    scratch.write("big.msk", maskText);
    Animation animation(&bones);
    ASSERT_TRUE(animation.load(anmPath));
    for (int b = 0; b < 3000; ++b)
        ASSERT_EQ(animation.mask[b], b % 2 == 0 ? 0 : 1) << b;
    // The limit is 24,000 probes. Searching the bones in order for the 1500 even names would take
    // about 2.25 million comparisons.
    EXPECT_LT(animation.boneIndex.probes, 3000u * 8u);
}

TEST_F(AnimationFiles, StartTimeCountsBackFromNow) {
    struct Case {
        int frames;
        float fraction;
        i32 startTime;
    };
    // A frame lasts 40 ms here. Half of 10 frames is 5 frames, or 200 ms; half of 9 is 4.5, cut to
    // 4 whole frames, or 160 ms. An animation without frames starts now.
    const Case cases[] = {
        {10, 0.5f, 100000 - 200}, {9, 0.5f, 100000 - 160}, {0, 0.5f, 100000}, {10, 0.0f, 100000}};
    for (const Case& c : cases) {
        Animation animation(&bones);
        ASSERT_TRUE(animation.load(write("t.anm", anm(c.frames, 4))));
        animation.start(c.fraction, false);
        EXPECT_EQ(animation.startTime, c.startTime) << c.frames << " frames at " << c.fraction;
        EXPECT_EQ(animation.playing, 1);
        EXPECT_EQ(animation.loop, 0);
        EXPECT_EQ(animation.currentFrame, 0);
    }
    Animation looping(&bones);
    ASSERT_TRUE(looping.load(write("t.anm", anm(3, 4))));
    // Changed after the load, which shows that play reads the clock when it is called.
    globalConfig->timeMs = 5;
    looping.play(true);
    EXPECT_EQ(looping.startTime, 5);
    EXPECT_EQ(looping.loop, 1);
}

TEST_F(AnimationFiles, StartBeforeALoadChangesNothing) {
    Animation animation(&bones);
    EXPECT_EQ(animation.loop, 1);
    EXPECT_EQ(animation.framesPerSecond, ANIMATION_DEFAULT_FPS);
    // Passes false for loop, so the 1 still found below proves that the call left the settings
    // alone.
    animation.start(0.5f, false);
    EXPECT_EQ(animation.playing, 0);
    EXPECT_EQ(animation.loop, 1);
    EXPECT_EQ(animation.startTime, 0);
    EXPECT_EQ(files.lines(),
              std::vector<std::string>{"WARNING: Cannot start animation because none is loaded"});
    // y and z exchanged.
    EXPECT_EQ(animation.transform.transformPoint(Vector3(1, 2, 3)), Vector3(1, 3, 2));
}

} // namespace
