// The render-state record and what the renderer interface does by itself:
// defaults, reset, the plain setters, colour packing, the state dump and the
// effect managers. No device is needed for any of it.
#include "GfxTestSupport.h"
#include "graphics/EffectManager.h"

namespace {

// Tests the driver as a plain state holder, without ever starting it. The driver itself carries
// the wanted state, next to a defaultState that resets copy from and an appliedState with its own
// valid flag. Setters change the wanted fields and raise dirty; tests lower the flag first to see
// which calls raise it again. The dump and the effect manager calls are checked through the
// captured log.
class StateRecord : public ::testing::Test {
  protected:
    // Declared before driver, so it is built first and destroyed last, and spans the driver's
    // whole life.
    coretest::CapturedLog log;
    Dx9Driver driver;
};

// Takes the base record, so the same checks serve the driver's wanted state and its two stored
// records.
void expectDefaults(const GfxDriverState& s) {
    for (int i = 0; i < GfxDriverState::SAMPLER_STAGES; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.samplerStages[i].filter, 1);
        EXPECT_TRUE(s.samplerStages[i].tileU && s.samplerStages[i].tileV && s.samplerStages[i].tileW);
        EXPECT_EQ(s.samplerStages[i].texture, nullptr);
    }
    for (GfxTexture* t : s.renderTargets)
        EXPECT_EQ(t, nullptr);
    EXPECT_EQ(s.zBuffer, nullptr);
    EXPECT_FALSE(s.stencilTest);
    EXPECT_FALSE(s.twoSidedStencil);
    EXPECT_EQ(s.stencilRef, 0);
    // All eight stencil fields start at 1, which the dump prints as "never" for a function and
    // "keep" for an operation.
    for (int v : {s.stencilFunc, s.stencilFailOp, s.stencilPassOp, s.stencilZFailOp, s.backStencilFunc,
                  s.backStencilFailOp, s.backStencilPassOp, s.backStencilZFailOp})
        EXPECT_EQ(v, 1);
    EXPECT_EQ(s.zBufferType, 0);
    EXPECT_EQ(s.zFunction, 4);
    EXPECT_FALSE(s.blending);
    EXPECT_EQ(s.blendDestination, 6);
    EXPECT_EQ(s.blendSource, 5);
    EXPECT_FALSE(s.alphaTest);
    EXPECT_EQ(s.alphaFunction, 1);
    EXPECT_EQ(s.alphaRef, 0);
    EXPECT_EQ(s.cullMode, 3);
    EXPECT_EQ(s.fogMode, 0);
    EXPECT_EQ(s.fogColor, 0u);
    EXPECT_EQ(s.fogBegin, 0.0f);
    EXPECT_EQ(s.fogEnd, 0.0f);
    EXPECT_TRUE(s.colorWrite);
}

TEST_F(StateRecord, ConstructionGivesDefaultsAndADirtyWantedState) {
    expectDefaults(driver);
    expectDefaults(driver.defaultState);
    expectDefaults(driver.appliedState);
    EXPECT_TRUE(driver.dirty);
    // The applied record equals the defaults, but the flag says it does not describe a device, as
    // nothing has been sent to one.
    EXPECT_FALSE(driver.appliedValid);
    EXPECT_TRUE(driver.worldMatrix == Matrix());
    EXPECT_TRUE(driver.viewMatrix == Matrix());
    EXPECT_TRUE(driver.projectionMatrix == Matrix());
    EXPECT_TRUE(driver.lightingEnabled);
    EXPECT_FALSE(driver.active || driver.fullscreen || driver.compressedTexturesEnabled);
    EXPECT_EQ(driver.width, 0);
    EXPECT_EQ(driver.currentEffectManager, nullptr);
    EXPECT_EQ(driver.getCurrentEffect(), nullptr);
}

TEST_F(StateRecord, ResetStateDropsWritesButKeepsTheDefaultFog) {
    driver.blending = true;
    driver.cullMode = CULL_NONE;
    driver.samplerStages[0].filter = FILTER_POINT;
    // Written to the default record and not to the driver, because that record is where
    // resetState() takes its values from. Blending and culling are changed only on the driver, so
    // those are lost.
    driver.defaultState.fogMode = FOG_FIXED_FUNCTION;
    driver.defaultState.fogBegin = 800.0f;
    driver.defaultState.fogEnd = 4000.0f;
    Matrix moved;
    moved.makeTranslation(Vector3(1, 2, 3));
    driver.setWorldMatrix(moved);
    // Lowered after the writes, so the raised flag below can only come from resetState().
    driver.dirty = false;
    driver.resetState();
    EXPECT_TRUE(driver.dirty);
    EXPECT_FALSE(driver.blending);
    EXPECT_EQ(driver.cullMode, CULL_COUNTER_CLOCKWISE);
    EXPECT_EQ(driver.samplerStages[0].filter, FILTER_LINEAR);
    EXPECT_EQ(driver.fogMode, FOG_FIXED_FUNCTION);
    EXPECT_EQ(driver.fogBegin, 800.0f);
    EXPECT_EQ(driver.fogEnd, 4000.0f);
    EXPECT_TRUE(driver.worldMatrix == Matrix());
}

TEST_F(StateRecord, SetDefaultsLeavesTheFlagAndCopyTakesIt) {
    GfxDriverState a, b;
    // The two operations differ in the flag: setDefaults() resets the fields and leaves dirty as
    // it was, while copyFrom() takes it from the source, here false.
    a.dirty = true;
    a.alphaRef = 99;
    a.setDefaults();
    EXPECT_TRUE(a.dirty);
    EXPECT_EQ(a.alphaRef, 0);
    b.alphaRef = 7;
    b.fogColor = 0x11223344;
    a.copyFrom(b);
    EXPECT_FALSE(a.dirty);
    EXPECT_EQ(a.alphaRef, 7);
    EXPECT_EQ(a.fogColor, 0x11223344u);
}

TEST_F(StateRecord, AlphaTestModes) {
    // Mode 0 switches the test on with function 5 and reference 138, and mode 1 does the same with
    // reference 0. Mode 2 switches it off and leaves function and reference alone. Values outside
    // 0 to 2 change nothing and do not raise dirty.
    const struct {
        int mode;
        bool test;
        int function, ref;
        bool dirty;
    } table[] = {{0, true, 5, 138, true},
                 {1, true, 5, 0, true},
                 {2, false, 4, 12, true},
                 {3, true, 4, 12, false},
                 {-1, true, 4, 12, false}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.mode);
        // Set anew for each row. Function 4 and reference 12 differ from what modes 0 and 1 write,
        // so a field left alone can be told from one that was set.
        driver.alphaTest = true;
        driver.alphaFunction = 4;
        driver.alphaRef = 12;
        driver.dirty = false;
        driver.setAlphaTestMode(row.mode);
        EXPECT_EQ(driver.alphaTest, row.test);
        EXPECT_EQ(driver.alphaFunction, row.function);
        EXPECT_EQ(driver.alphaRef, row.ref);
        EXPECT_EQ(driver.dirty, row.dirty);
    }
}

TEST_F(StateRecord, EmptyNamesSelectNoTextureAndTheDefaultTarget) {
    // Any non-null address serves here, as the test only wants to see it replaced by null. It is
    // not a texture and must not be read through.
    driver.samplerStages[2].texture = reinterpret_cast<GfxTexture*>(&driver);
    driver.renderTargets[0] = reinterpret_cast<GfxTexture*>(&driver);
    driver.dirty = false;
    driver.setTexture("", 2);
    EXPECT_EQ(driver.samplerStages[2].texture, nullptr);
    // The empty name must not leave an entry in the texture table.
    EXPECT_EQ(driver.textures.count, 0);
    EXPECT_TRUE(driver.dirty);
    driver.dirty = false;
    driver.setRenderTarget("", 0);
    EXPECT_EQ(driver.renderTargets[0], nullptr);
    EXPECT_TRUE(driver.dirty);
    // A name that is not in the table is only looked up.
    driver.setRenderTarget("videoTexture", 1);
    EXPECT_EQ(driver.renderTargets[1], nullptr);
    EXPECT_EQ(driver.textures.count, 0);
}

TEST_F(StateRecord, PackColorSaturatesAndTruncates) {
    // Channels are given as red, green, blue, alpha and packed with alpha on top. In the first row
    // 300 is cut to 255, -5 to 0, and 127.9 loses its fraction to give 0x7F, so the result is
    // 0xFFFF007F. In the third, 254.99 gives 0xFE, not 0xFF. NaN counts as 0.
    const struct {
        Color colour;
        u32 packed;
    } table[] = {{{300, -5, 127.9f, 255}, 0xFFFF007Fu},
                 {{0, 0, 0, 0}, 0u},
                 {{1.99f, 254.99f, 255.5f, 128}, 0x8001FEFFu},
                 {{NAN, 10, 20, -1}, 0x00000A14u}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.colour.toString());
        u32 packed = driver.packColor(row.colour);
        EXPECT_EQ(packed, row.packed);
        EXPECT_EQ(driver.getAlpha(packed), row.packed >> 24);
        EXPECT_EQ(driver.getRed(packed), (row.packed >> 16) & 0xFF);
        EXPECT_EQ(driver.getGreen(packed), (row.packed >> 8) & 0xFF);
        EXPECT_EQ(driver.getBlue(packed), row.packed & 0xFF);
    }
    EXPECT_EQ(driver.makeColor(1, 2, 3, 4), 0x04010203u);
}

TEST_F(StateRecord, DumpListsTheWantedState) {
    // Besides ordinary values, the set-up includes a stencil function of 9, printed as
    // "uninitialized", and a blend source of 14, which has no name and prints as UNKNOWN.
    driver.samplerStages[1].filter = 0;
    driver.samplerStages[1].tileV = false;
    driver.stencilFunc = 9;
    driver.blendSource = 14;
    driver.fogMode = 2;
    // Packed with alpha on top, so the dump shows red 0, green 128, blue 255 and alpha 255.
    driver.fogColor = 0xFF0080FF;
    driver.fogBegin = 800.0f;
    driver.fogEnd = 4000.0f;
    driver.dumpState();
    std::vector<std::string> lines = log.lines();
    // Five heading lines, one with the record's size, eight sampler stages, four render targets
    // and ten lines for the rest, 28 in all. The indices below depend on this: stages start at 6,
    // targets at 14 and the rest at 18. Fatal, as those indices would otherwise run past the end.
    ASSERT_EQ(lines.size(), 5u + 1 + 8 + 4 + 10);
    EXPECT_EQ(lines[0], "GfxDriver state:");
    EXPECT_EQ(lines[1], "Current effect manager: NONE");
    EXPECT_EQ(lines[2], "Current vertex shader: ");
    EXPECT_EQ(lines[3], "Current pixel shader: ");
    EXPECT_EQ(lines[4], "Wanted state:");
    EXPECT_EQ(lines[5], "GfxDriverState:-(size " + std::to_string(sizeof(GfxDriverState)) +
                            ")---------------------------------------");
    EXPECT_EQ(lines[6], "SamplerStage 0: Filter=linear, tile=(1,1,1), texture=0");
    EXPECT_EQ(lines[7], "SamplerStage 1: Filter=point, tile=(1,0,1), texture=0");
    EXPECT_EQ(lines[14], "RenderTarget 0: 0");
    EXPECT_EQ(lines[18], "StencilTest=0, twoSidedStencil=0, stencilRef=0");
    EXPECT_EQ(lines[19], "Stencil forward: Func=uninitialized, failOp=keep, passOp=keep, zfailOp=keep");
    EXPECT_EQ(lines[20], "Stencil backward: Func=never, failOp=keep, passOp=keep, zfailOp=keep");
    EXPECT_EQ(lines[21], "ZBuffer=0, ZBufferType=on, function=less-equal");
    EXPECT_EQ(lines[22], "Blending=0, source=UNKNOWN, destination=inv-src-alpha");
    EXPECT_EQ(lines[23], "AlphaTest=0, function=never, ref=0");
    EXPECT_EQ(lines[24],
              "Fog=fixed-function, color=(0.0000, 128.0000, 255.0000, 255.0000), begin=800.000000, "
              "end=4000.000000");
    EXPECT_EQ(lines[25], "Culling=counter-clock-wise");
    EXPECT_EQ(lines[26], "ColorWrite=1");
    EXPECT_EQ(lines[27], std::string(64, '-'));
}

TEST(StateNames, EveryValueSetPrintsItsNamesAndUnknown) {
    EXPECT_STREQ(textureFilterName(1), "linear");
    EXPECT_STREQ(textureFilterName(2), "UNKNOWN");
    EXPECT_STREQ(zBufferTypeName(2), "no-write");
    EXPECT_STREQ(zBufferTypeName(-1), "UNKNOWN");
    EXPECT_STREQ(compareFunctionName(7), "greater-equal");
    // 0 and 10 lie just outside the named compare functions. Such edge values must give a
    // printable word, since the names are looked up from plain ints.
    EXPECT_STREQ(compareFunctionName(0), "UNKNOWN");
    EXPECT_STREQ(compareFunctionName(10), "UNKNOWN");
    EXPECT_STREQ(stencilOpName(4), "incr-sat");
    EXPECT_STREQ(stencilOpName(9), "uninitialized");
    EXPECT_STREQ(blendFactorName(13), "both-inv-src-alpha");
    EXPECT_STREQ(blendFactorName(11), "src-alpha-sat");
    EXPECT_STREQ(blendFactorName(14), "UNKNOWN");
    EXPECT_STREQ(cullModeName(2), "clock-wise");
    EXPECT_STREQ(cullModeName(4), "UNKNOWN");
    EXPECT_STREQ(fogModeName(1), "vertex-shader");
    EXPECT_STREQ(fogModeName(3), "UNKNOWN");
}

// A manager with effects that count their destruction.
int destroyed = 0;
struct CountingEffect : Effect {
    // Runs when the effect is deleted through an Effect pointer, which lets a test see that a
    // manager's table really freed it.
    ~CountingEffect() override { ++destroyed; }
};
// Counts the calls the driver makes on its manager, so a test can tell which manager was reached
// and how often.
struct TestManager : DX9EffectManager {
    explicit TestManager(const char* n) { name = n; }
    void activate() override { ++activations; }
    void beginFrame() override { ++begins; }
    void endFrame() override { ++ends; }
    int activations = 0, begins = 0, ends = 0;
};

TEST_F(StateRecord, InstallingAManagerDestroysTheOldOnesEffects) {
    TestManager a("first"), b("second");
    // Allocated with new because the table takes ownership: the effects are destroyed when the
    // manager is replaced.
    a.effects.insert("glow", new CountingEffect());
    a.effects.insert("blur", new CountingEffect());
    // A null entry is removed with the others but destroys nothing, so three entries give a count
    // of 2.
    a.effects.insert("none", nullptr);
    // The counter is a global shared by the tests, so it has to start from zero here.
    destroyed = 0;
    driver.installEffectManager(&a);
    // This second install is what empties a; the manager object itself stays alive and belongs to
    // the test.
    driver.installEffectManager(&b);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(a.effects.count, 0);
    EXPECT_EQ(a.activations, 1);
    EXPECT_EQ(b.activations, 1);
    EXPECT_EQ(driver.currentEffectManager, &b);

    // The qualified name skips the virtual call and runs the base version, which passes the frame
    // to the manager and needs no device.
    driver.GfxDriver::beginScene();
    driver.GfxDriver::endScene();
    EXPECT_EQ(b.begins, 1);
    EXPECT_EQ(b.ends, 1);
    // Removing the manager logs nothing, as the list at the end shows, and later frames no longer
    // reach b.
    driver.installEffectManager(nullptr);
    EXPECT_EQ(driver.currentEffectManager, nullptr);
    driver.GfxDriver::beginScene();
    EXPECT_EQ(b.begins, 1);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Installed effectmanager 'first'",
                                                     "Installed effectmanager 'second'"}));
}

TEST_F(StateRecord, FixedFunctionManagerIsOneInstanceAndLogsEachInstall) {
    DX9FFEffectManager* ff = DX9FFEffectManager::instance();
    EXPECT_EQ(ff, DX9FFEffectManager::instance());
    EXPECT_EQ(ff->name, "DX9 Fixed-Function");
    driver.installEffectManager(ff);
    // Installing the manager that is already current is not skipped: it logs a second line.
    driver.installEffectManager(ff);
    EXPECT_EQ(log.count("Installed effectmanager 'DX9 Fixed-Function'"), 2u);
    driver.dumpState();
    EXPECT_EQ(log.count("Current effect manager: DX9 Fixed-Function"), 1u);
}

TEST_F(StateRecord, MissingEffectIsReportedOncePerName) {
    // With no manager installed the request is not remembered as a failure, since the same name is
    // still reported further down.
    EXPECT_EQ(driver.getEffect("glow"), nullptr);
    EXPECT_TRUE(log.lines().empty()); // no manager: nothing to ask
    TestManager m("m");
    CountingEffect* present = new CountingEffect();
    m.effects.insert("present", present);
    driver.installEffectManager(&m);
    // The very pointer that was inserted comes back, and a found name leaves no line in the log.
    EXPECT_EQ(driver.getEffect("present"), present);
    EXPECT_EQ(driver.getEffect("glow"), nullptr);
    // The repeated request returns null again without a second warning. The next name, blur, gets
    // a warning of its own.
    EXPECT_EQ(driver.getEffect("glow"), nullptr);
    EXPECT_EQ(driver.getEffect("blur"), nullptr);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"Installed effectmanager 'm'", "WARNING: Failed to get effect 'glow'",
                                        "WARNING: Failed to get effect 'blur'"}));
}

} // namespace
