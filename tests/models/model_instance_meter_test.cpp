// What model instances make is charged where it is made: each instance's own
// bone matrices, bone states and poses, and the shared decoded files, on the
// meter of the level being made current and on the module allowance; what
// does not fit is left out. Files that fail are not read again, and each
// instance writes the lines its own load would write, under its own names.
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <vector>

#include "ModelTestSupport.h"
#include "core/ModuleAllowance.h"
#include "models/Animation.h"
#include "models/M5FileLoader.h"
#include "models/M5Scene.h"
#include "models/ModelInstance.h"
#include "models/UseMeter.h"
#include "zolt_platform/win_testing.h"

using modeltest::Bytes;

namespace {

// An ".anm" file of frames frames for bones bones, every value 0.
std::string keyframes(int frames, int bones) {
    Bytes b;
    b.i16v(frames).i16v(bones);
    for (int i = 0; i < frames * bones * 6; ++i)
        b.f32(0.0f);
    return b.data;
}

class InstanceMeterTest : public ::testing::Test {
  protected:
    void SetUp() override { held = ModuleAllowance::instance().held(); }
    modeltest::ModelFiles files;
    u64 held = 0;
};

// Each instance charges its own state; the scene and keyframes are charged
// once, by the first; all of it goes back as the instances let go.
TEST_F(InstanceMeterTest, EachInstanceChargesItsOwnStateAndTheSharedFilesOnce) {
    const int BONES = 1000;
    const std::string model =
        files.write("walker.m5", modeltest::header().add(modeltest::skeleton(BONES)).data);
    files.write("walker.anm", keyframes(2, BONES));
    UseMeter meter;
    UseMeter::Charging charging(&meter);
    std::vector<std::unique_ptr<ModelInstance>> walkers;
    u64 after[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        walkers.push_back(std::make_unique<ModelInstance>());
        ASSERT_TRUE(walkers.back()->load(model));
        ASSERT_NE(walkers.back()->animation, nullptr);
        after[i] = meter.charged;
    }
    const u64 own = BONES * sizeof(Matrix) + Animation::instanceBytes(BONES, true);
    // The first holds the keyframes (two frames of every bone) and the scene.
    EXPECT_GT(after[0], own + 2 * BONES * sizeof(BoneKeyframe));
    for (int i = 1; i < 3; ++i) {
        EXPECT_GE(after[i] - after[i - 1], own) << i;
        EXPECT_LE(after[i] - after[i - 1], own + 64) << i;
    }
    EXPECT_EQ(ModuleAllowance::instance().held() - held, meter.charged)
        << "every charge is the allowance's too";
    walkers.pop_back();
    EXPECT_EQ(meter.charged, after[1]);
    walkers.clear();
    EXPECT_EQ(meter.charged, 0u);
    EXPECT_EQ(ModuleAllowance::instance().held(), held);
}

// Instances past the meter are left out with one warning: they hold nothing
// and draw nothing, and the file is not read again for them.
TEST_F(InstanceMeterTest, InstancesPastTheMeterAreLeftOutWithOneWarning) {
    const int BONES = 4000;
    const std::string model =
        files.write("crowd.m5", modeltest::header().add(modeltest::skeleton(BONES)).data);
    struct Case {
        const char* what;
        bool lowerAllowance; // the allowance rather than the meter runs out
    };
    for (const Case& c : {Case{"the meter", false}, Case{"the allowance", true}}) {
        SCOPED_TRACE(c.what);
        const u64 fits = 5 * (BONES * sizeof(Matrix) + 64) + m5LoadBudget(16 * BONES + 64);
        UseMeter meter;
        meter.restart(c.lowerAllowance ? UseMeter::UNLIMITED : fits);
        const u64 limit = ModuleAllowance::instance().limit;
        if (c.lowerAllowance)
            ModuleAllowance::instance().limit = ModuleAllowance::instance().held() + fits;
        UseMeter::Charging charging(&meter);
        const u32 read = ModelInstance::scenesRead;
        const size_t before = files.lines().size();
        std::vector<std::unique_ptr<ModelInstance>> chairs;
        int drawn = 0;
        for (int i = 0; i < 50; ++i) {
            chairs.push_back(std::make_unique<ModelInstance>());
            if (chairs.back()->load(model)) {
                ++drawn;
            } else {
                EXPECT_EQ(chairs.back()->getMeshNodes(), nullptr);
                EXPECT_EQ(chairs.back()->boneMatrices, nullptr);
                EXPECT_FALSE(chairs.back()->draw());
            }
        }
        EXPECT_GT(drawn, 0);
        EXPECT_LT(drawn, 50);
        EXPECT_LE(meter.charged, fits);
        EXPECT_EQ(ModelInstance::scenesRead, read + 1) << "read once";
        const std::vector<std::string> lines = files.lines();
        int warnings = 0;
        for (size_t i = before; i < lines.size(); ++i)
            warnings += lines[i].find("it is left out") != std::string::npos ? 1 : 0;
        EXPECT_EQ(warnings, 1);
        EXPECT_EQ(meter.refused, static_cast<u64>(50 - drawn));
        chairs.clear();
        EXPECT_EQ(meter.charged, 0u);
        ModuleAllowance::instance().limit = limit;
    }
}

// A file that failed is not read again for another instance, whatever name
// it gives; each still writes the failure line with the name it asked for.
// The message box of a text-format file opens once.
TEST_F(InstanceMeterTest, AFailedFileIsReadOnceAndEachInstanceSaysSo) {
    const std::string text = files.write("text.m5", std::string(1, '\0'));
    Bytes camera = modeltest::header();
    camera.tok(M5Token::CAMERA_OBJECT);
    const std::string broken = files.write("camera.m5", camera.data);
    const u32 read = ModelInstance::scenesRead;
    zoltClearRecordedMessageBoxes();
    const size_t before = files.lines().size();
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) {
        const std::string name = i % 2 ? text : std::string("text.m5");
        ModelInstance a, b;
        EXPECT_FALSE(a.load(name));
        EXPECT_FALSE(b.load(broken));
        expected.push_back("WARNING: Failed to load OBJ file '" + name + "'");
        if (i == 0)
            expected.push_back("M5FileLoader::LoadM5File ERROR - file contained a camera object. That's no "
                               "longer supported");
        expected.push_back("WARNING: Failed to load OBJ file '" + broken + "'");
    }
    EXPECT_EQ(ModelInstance::scenesRead, read + 2);
    EXPECT_EQ(zoltRecordedMessageBoxes().size(), 1u);
    const std::vector<std::string> lines = files.lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()), expected);
}

// An ".anm" file that does not fit a skeleton is not read again for another
// model of as many bones that names it; each still writes the line. A model
// of the bones it fits still loads it.
TEST_F(InstanceMeterTest, AnAnimationThatDidNotFitIsNotReadAgainForTheSameSkeleton) {
    files.write("walker.anm", keyframes(1, 2));
    std::vector<std::string> models;
    for (const char* folder : {"a", "b", "c"}) {
        ASSERT_EQ(mkdir((files.base + folder).c_str(), 0755), 0);
        const int bones = folder[0] == 'c' ? 2 : 3;
        models.push_back(files.write(std::string(folder) + "/walker.m5",
                                     modeltest::header().add(modeltest::skeleton(bones)).data));
    }
    const u32 read = Animation::filesRead;
    ModelInstance a, b, c;
    ASSERT_TRUE(a.load(models[0]));
    ASSERT_TRUE(b.load(models[1]));
    EXPECT_NE(b.scene, a.scene) << "another file";
    EXPECT_EQ(a.animation, nullptr);
    EXPECT_EQ(b.animation, nullptr);
    EXPECT_EQ(Animation::filesRead, read + 1);
    EXPECT_EQ(
        files.count("cannot load walker.anm into animation because the animation does not fit the biped"),
        2u);
    ASSERT_TRUE(c.load(models[2]));
    EXPECT_NE(c.animation, nullptr) << "it fits two bones";
    EXPECT_EQ(Animation::filesRead, read + 2);
}

// Each instance writes its own load's lines: the model and its ".anm" file
// named as that instance names them, the reader's lines included.
TEST_F(InstanceMeterTest, EachInstanceNamesTheFilesAsItAskedForThem) {
    Bytes bytes = modeltest::header();
    for (int i = 0; i < M5_LOGGED_UNKNOWN_TOKENS + 2; ++i)
        bytes.u8v(200);
    const std::string model = files.write("Misfit.m5", bytes.add(modeltest::skeleton(3)).data);
    files.write("Misfit.anm", keyframes(1, 2));
    ModelInstance first, second;
    const u32 read = ModelInstance::scenesRead;
    const size_t before = files.lines().size();
    ASSERT_TRUE(first.load(model));
    ASSERT_TRUE(second.load("Misfit.m5"));
    EXPECT_EQ(second.scene, first.scene);
    EXPECT_EQ(ModelInstance::scenesRead, read + 1);
    std::vector<std::string> expected;
    for (const std::string& name : {model, std::string("Misfit.m5")}) {
        for (int i = 0; i < M5_LOGGED_UNKNOWN_TOKENS; ++i)
            expected.push_back("Unknown binary short int 200");
        expected.push_back("WARNING: M5FileLoader - 2 more unknown binary short ints in file '" + name + "'");
        expected.push_back("WARNING: model " + name + " doesn't contain any toplevels (objects in MAX)");
        expected.push_back(
            "cannot load Misfit.anm into animation because the animation does not fit the biped");
    }
    const std::vector<std::string> lines = files.lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()), expected);
}

} // namespace

// Within one activation a name is looked for on disk once, however many
// instances give it, each spelling once; a new activation looks again (a
// file may have come or gone between), and so does every load outside one.
TEST_F(InstanceMeterTest, AnActivationLooksForEachNameOnce) {
    const std::string model = files.write("stool.m5", modeltest::header().add(modeltest::skeleton(2)).data);
    const std::string missing = model.substr(0, model.size() - 8) + "nothere.m5";
    struct Case {
        bool activating;
        int instances;
        u64 lookups;
    };
    const Case cases[] = {{true, 50, 2}, {true, 50, 2}, {false, 5, 10}};
    for (const Case& c : cases) {
        UseMeter meter;
        meter.restart(UseMeter::UNLIMITED);
        std::unique_ptr<UseMeter::Charging> charging;
        if (c.activating)
            charging = std::make_unique<UseMeter::Charging>(&meter);
        const u64 before = ModelInstance::modelLookups();
        std::vector<std::unique_ptr<ModelInstance>> stools;
        for (int i = 0; i < c.instances; ++i) {
            stools.push_back(std::make_unique<ModelInstance>());
            EXPECT_TRUE(stools.back()->load(model));
            ModelInstance lost;
            EXPECT_FALSE(lost.load(missing));
        }
        EXPECT_EQ(ModelInstance::modelLookups() - before, c.lookups) << c.activating;
    }
}
