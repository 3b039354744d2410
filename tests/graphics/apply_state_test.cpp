// Sending the wanted render state by differences, checked call by call on a
// recording device in front of the real one.
#include "GfxTestSupport.h"
#include "graphics/GfxTexture.h"

#include <functional>

namespace {

using gfxtest::DriverTest;

// Each test changes the driver's wanted state, has applyState send it, and compares the text the
// recorder made of every device call with an expected list. What is sent depends on two flags and
// a copy of the state: dirty lets the comparison run, appliedValid says that appliedState matches
// the device, and clearing appliedValid forces a full send. The small helpers build the expected
// text, so a list fixes both the values and the order of the calls. Most tests go through send(),
// which starts a fresh recording and strips the closing world matrix. Fields written directly need
// dirty to be set, or nothing is compared.
std::string rs(int state, long long value) {
    return "SetRenderState(" + std::to_string(state) + "," + std::to_string(value) + ")";
}
std::string ss(int stage, int type, int value) {
    return "SetSamplerState(" + std::to_string(stage) + "," + std::to_string(type) + "," +
           std::to_string(value) + ")";
}
// An applyState that is not skipped ends with this call even if nothing else differs, so it also
// serves as proof that the state was processed at all.
const std::string WORLD = "SetTransform(256)";

DWORD bits(float f) {
    DWORD b;
    std::memcpy(&b, &f, 4);
    return b;
}

class ApplyState : public DriverTest {
  protected:
    // The recorder is attached after start(). The tests below rely on the default state having
    // been applied by then: a first send() without changes has to come back empty. If start()
    // fails, the assertion leaves SetUp before record().
    void SetUp() override {
        DriverTest::SetUp();
        ASSERT_TRUE(start());
        record();
    }
    // The calls of one applyState, without the world matrix that ends every one.
    std::vector<std::string> send() {
        // Calls left from earlier steps would otherwise be counted as part of this send.
        recorder->clearCalls();
        driver->applyState();
        std::vector<std::string> calls = recorder->calls;
        EXPECT_FALSE(calls.empty());
        // An empty recording means applyState skipped its work, as it does when dirty is false and
        // appliedValid is true. That is already reported as a failure above; the check keeps
        // back() and pop_back() off an empty vector. EXPECT is used because ASSERT cannot stand in
        // a function that returns a value.
        if (!calls.empty()) {
            EXPECT_EQ(calls.back(), WORLD);
            calls.pop_back();
        }
        return calls;
    }
    // The pointer is converted to the base interface that SetTexture takes before it becomes a
    // void pointer, so that the text matches the address the recorder prints for the call.
    std::string texturePointer(GfxTexture* t) {
        return RecordingDevice::arg(
            static_cast<const void*>(static_cast<IDirect3DBaseTexture9*>(t->texture)));
    }
};

// What a forced send of the default state sends, in order.
std::vector<std::string> forcedDefaultSend(const std::string& backBuffer, const std::string& depth) {
    // The list holds 89 calls: 1 here, 7 for each of 8 stages, 4 render targets and 28 in the
    // rest. The world matrix is left out because send() removes it.
    std::vector<std::string> c = {rs(168, 15)};
    for (int s = 0; s < 8; ++s) {
        // All stages are without a texture here, yet their six sampler values are expected too. A
        // send by differences leaves them out for such a stage, as the row for the stage 3 filter
        // shows.
        c.push_back("SetTexture(" + std::to_string(s) + ",null)");
        c.push_back(ss(s, 5, 2));
        c.push_back(ss(s, 6, 2));
        c.push_back(ss(s, 7, 2));
        c.push_back(ss(s, 1, 1));
        c.push_back(ss(s, 2, 1));
        c.push_back(ss(s, 3, 1));
    }
    // Slot 0 falls back to the back buffer, since Direct3D 9 does not accept a null target there;
    // slots 1 to 3 are unbound with null.
    c.push_back("SetRenderTarget(0," + backBuffer + ")");
    for (int i = 1; i < 4; ++i)
        c.push_back("SetRenderTarget(" + std::to_string(i) + ",null)");
    // Blend factors, alpha function and stencil values appear although their switches are 0. Only
    // a forced send does this; otherwise they are held back until the switch is on.
    std::vector<std::string> rest = {rs(27, 0),
                                     rs(19, 5),
                                     rs(20, 6), // blending
                                     rs(15, 0),
                                     rs(25, 1),
                                     rs(24, 0), // alpha test
                                     rs(28, 0),
                                     rs(35, 0),
                                     rs(140, 0),
                                     rs(34, 0),
                                     rs(36, 0),
                                     rs(37, 0), // fog
                                     rs(52, 0),
                                     rs(185, 0),
                                     rs(57, 0),
                                     rs(56, 1),
                                     rs(55, 1),
                                     rs(53, 1),
                                     rs(54, 1), // stencil
                                     rs(189, 1),
                                     rs(188, 1),
                                     rs(186, 1),
                                     rs(187, 1), // backward stencil
                                     "SetDepthStencilSurface(" + depth + ")",
                                     rs(7, 1),
                                     rs(14, 1),
                                     rs(23, 4),
                                     rs(22, 3)};
    c.insert(c.end(), rest.begin(), rest.end());
    return c;
}

TEST_F(ApplyState, ForcedSendSendsEveryGroupOfTheDefaultState) {
    driver->appliedValid = false;
    int changes = driver->textureChangeCount;
    std::vector<std::string> calls = send();
    EXPECT_EQ(calls, forcedDefaultSend(RecordingDevice::arg(driver->backBuffer),
                                       RecordingDevice::arg(driver->defaultDepthStencil)));
    EXPECT_TRUE(driver->appliedValid);
    // The counter rises once for each stage, even though each of the 8 calls binds null.
    EXPECT_EQ(driver->textureChangeCount - changes, 8);
}

// Both sends must still contain the world matrix, or send() itself fails. So applyState has to
// leave dirty set; later tests rely on this when they change fields and send again without setting
// it.
TEST_F(ApplyState, SecondSendWithoutChangesSendsOnlyTheWorldMatrix) {
    EXPECT_TRUE(send().empty());
    EXPECT_TRUE(send().empty());
}

TEST_F(ApplyState, CleanStateIsNotComparedAtAll) {
    driver->dirty = false;
    // send() cannot be used here, because it treats a recording without the world matrix as a
    // failure.
    recorder->clearCalls();
    driver->applyState();
    EXPECT_TRUE(recorder->calls.empty());
    driver->appliedValid = false; // a forced send ignores the flag
    driver->applyState();
    EXPECT_EQ(recorder->count(WORLD), 1);
}

// One row of the table test. An empty setup skips the preparing send, and expected leaves out the
// world matrix.
struct Change {
    const char* what;
    std::function<void(Dx9Driver&)> setup; // sent before the step that is checked
    std::function<void(Dx9Driver&)> change;
    std::vector<std::string> expected;
};

// Each row starts from a forced send of the default state, so rows do not depend on their order
// and expected holds just what the row's own change causes.
TEST_F(ApplyState, SingleChangesSendOnlyTheirDifferences) {
    const std::vector<Change> table = {
        {"colour write off", nullptr, [](Dx9Driver& d) { d.colorWrite = false; }, {rs(168, 0)}},
        {"blending on keeps equal factors", nullptr, [](Dx9Driver& d) { d.blending = true; }, {rs(27, 1)}},
        {"factors while blending is off",
         nullptr,
         [](Dx9Driver& d) {
             d.blendSource = BLEND_ONE;
             d.blendDestination = BLEND_ZERO;
         },
         {}},
        {"blending on later sends the changed factors",
         [](Dx9Driver& d) {
             // The setup send holds these factors back because blending is off. They must not be
             // noted as applied then, or switching blending on would send rs(27, 1) alone and the
             // device would keep factors 5 and 6 instead of 2 and 1.
             d.blendSource = BLEND_ONE;
             d.blendDestination = BLEND_ZERO;
         },
         [](Dx9Driver& d) { d.blending = true; },
         {rs(27, 1), rs(19, 2), rs(20, 1)}},
        {"sprite alpha test",
         nullptr,
         [](Dx9Driver& d) { d.setAlphaTestMode(ALPHA_TEST_SPRITE); },
         {rs(15, 1), rs(25, 5), rs(24, 138)}},
        {"alpha function while the test is off",
         nullptr,
         [](Dx9Driver& d) { d.alphaFunction = COMPARE_ALWAYS; },
         {}},
        {"stage 3 filter without a texture",
         nullptr,
         [](Dx9Driver& d) { d.samplerStages[3].filter = FILTER_POINT; },
         {}},
        {"fog colour with fog off",
         nullptr,
         [](Dx9Driver& d) { d.fogColor = 0xFF102030; },
         {rs(34, 0xFF102030)}},
        {"fog begin and end with fog off",
         nullptr,
         [](Dx9Driver& d) {
             // Fog values are not tied to their switch, unlike blend factors, alpha function and
             // stencil values: they go out while fog is off.
             d.fogBegin = 800.0f;
             d.fogEnd = 4000.0f;
         },
         {rs(36, bits(800.0f)), rs(37, bits(4000.0f))}},
        {"fixed-function fog",
         nullptr,
         [](Dx9Driver& d) { d.fogMode = FOG_FIXED_FUNCTION; },
         {rs(28, 1), rs(35, 3), rs(140, 0)}},
        {"vertex-shader fog",
         nullptr,
         [](Dx9Driver& d) { d.fogMode = FOG_VERTEX_SHADER; },
         {rs(28, 1), rs(35, 0), rs(140, 0)}},
        {"unknown fog mode sends nothing", nullptr, [](Dx9Driver& d) { d.fogMode = 5; }, {}},
        {"unknown fog mode is remembered",
         [](Dx9Driver& d) { d.fogMode = 5; },
         [](Dx9Driver& d) { d.fogMode = 5; },
         {}},
        {"stencil on with unchanged values",
         nullptr,
         [](Dx9Driver& d) { d.stencilTest = true; },
         {rs(52, 1)}},
        {"stencil values while the test is off",
         nullptr,
         [](Dx9Driver& d) {
             // Held back like the blend factors: with the test off, changed stencil values cause
             // no call.
             d.stencilRef = 3;
             d.stencilFunc = COMPARE_ALWAYS;
         },
         {}},
        {"backward set skipped while one-sided",
         nullptr,
         [](Dx9Driver& d) {
             // The front reference goes out together with the switch, while the changed backward
             // function waits because twoSidedStencil is still false.
             d.stencilTest = true;
             d.stencilRef = 3;
             d.backStencilFunc = COMPARE_LESS;
         },
         {rs(52, 1), rs(57, 3)}},
        {"two-sided stencil sends the backward set",
         [](Dx9Driver& d) {
             // The setup send leaves the two backward changes pending. Turning twoSidedStencil on
             // then sends the switch and those two values; 188 and 186 still equal what was
             // applied and stay out.
             d.stencilTest = true;
             d.backStencilFunc = COMPARE_LESS;
             d.backStencilZFailOp = STENCIL_INCR;
         },
         [](Dx9Driver& d) { d.twoSidedStencil = true; },
         {rs(185, 1), rs(189, 2), rs(187, 7)}},
        {"depth test off", nullptr, [](Dx9Driver& d) { d.zBufferType = ZBUFFER_OFF; }, {rs(7, 0)}},
        {"depth without writes",
         nullptr,
         [](Dx9Driver& d) { d.zBufferType = ZBUFFER_NO_WRITE; },
         {rs(7, 1), rs(14, 0)}},
        {"unknown depth type", nullptr, [](Dx9Driver& d) { d.zBufferType = 7; }, {}},
        {"depth function", nullptr, [](Dx9Driver& d) { d.zFunction = COMPARE_LESS; }, {rs(23, 2)}},
        {"cull none", nullptr, [](Dx9Driver& d) { d.cullMode = CULL_NONE; }, {rs(22, 1)}},
        {"reset state after writes sends nothing",
         nullptr,
         [](Dx9Driver& d) {
             // The comparison looks at the values at the time of the send, not at the writes in
             // between, so fields that are back at their defaults cost no call.
             d.blending = true;
             d.cullMode = CULL_NONE;
             d.resetState();
         },
         {}},
    };
    for (const Change& row : table) {
        SCOPED_TRACE(row.what);
        driver->resetState();
        // The previous row may have left the device in another state; the forced send makes device
        // and appliedState agree on the defaults again.
        driver->appliedValid = false;
        send();
        if (row.setup) {
            row.setup(*driver);
            send();
        }
        row.change(*driver);
        // Rows write the fields directly, and a state that is not dirty would be skipped without
        // being compared.
        driver->dirty = true;
        EXPECT_EQ(send(), row.expected);
    }
}

TEST_F(ApplyState, TexturedStageSendsItsSamplerChanges) {
    GfxTexture* texture = driver->createRenderTarget("target", 16, 16);
    ASSERT_NE(texture, nullptr);
    std::string pointer = texturePointer(texture);

    driver->samplerStages[2].texture = texture;
    driver->dirty = true;
    int changes = driver->textureChangeCount;
    // The stage's filter and tiling still equal the applied defaults, so binding the texture takes
    // a single call.
    EXPECT_EQ(send(), std::vector<std::string>{"SetTexture(2," + pointer + ")"});
    EXPECT_EQ(driver->textureChangeCount, changes + 1);

    // A filter the driver does not know sends nothing but is remembered.
    driver->samplerStages[2].filter = 7;
    EXPECT_TRUE(send().empty());
    EXPECT_EQ(driver->appliedState.samplerStages[2].filter, 7);
    driver->samplerStages[2].filter = 7;
    EXPECT_TRUE(send().empty());

    // The one filter value drives three sampler states, 5, 6 and 7, which all become 1. tileU and
    // tileW turn states 1 and 3 to 3, and the untouched tileV keeps state 2 out of the list.
    driver->samplerStages[2].filter = FILTER_POINT;
    driver->samplerStages[2].tileU = false;
    driver->samplerStages[2].tileW = false;
    EXPECT_EQ(send(),
              (std::vector<std::string>{ss(2, 5, 1), ss(2, 6, 1), ss(2, 7, 1), ss(2, 1, 3), ss(2, 3, 3)}));

    // Back to no texture: the sampler fields are left alone from then on.
    driver->samplerStages[2].texture = nullptr;
    driver->samplerStages[2].tileV = false;
    EXPECT_EQ(send(), std::vector<std::string>{"SetTexture(2,null)"});
    // The wanted tileV is false by now, but the applied copy must keep true, because the device
    // was never told. Copying it here would hide the difference from a later send with a texture.
    EXPECT_TRUE(driver->appliedState.samplerStages[2].tileV);
}

TEST_F(ApplyState, RenderTargetsAndDepthSurfacesAreBoundOnChange) {
    GfxTexture* target = driver->createRenderTarget("target", 32, 32);
    GfxTexture* depth = driver->createZBuffer("depth", 32, 32);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(depth, nullptr);

    driver->setRenderTarget("target", 1);
    driver->zBuffer = depth;
    std::vector<std::string> calls = send();
    // The size is asserted before the calls are indexed. Render targets come before the depth
    // surface, as in the forced send.
    ASSERT_EQ(calls.size(), 2u);
    // rfind with position 0 tests for a prefix: slot 1 must receive some non-null surface, whose
    // exact address is not compared.
    EXPECT_EQ(calls[0].rfind("SetRenderTarget(1,0x", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1], "SetDepthStencilSurface(" + RecordingDevice::arg(depth->surface) + ")");

    // An empty name clears the slot, and a null zBuffer means the default depth surface rather
    // than none.
    driver->setRenderTarget("", 1);
    driver->zBuffer = nullptr;
    EXPECT_EQ(send(),
              (std::vector<std::string>{"SetRenderTarget(1,null)",
                                        "SetDepthStencilSurface(" +
                                            RecordingDevice::arg(driver->defaultDepthStencil) + ")"}));

    // A render target at 0 and back to the default target.
    driver->setRenderTarget("target", 0);
    calls = send();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0], "SetRenderTarget(0," + RecordingDevice::arg(driver->backBuffer) + ")");
    // Clearing slot 0 brings the back buffer back, where clearing slot 1 above sent null.
    driver->setRenderTarget("", 0);
    EXPECT_EQ(send(), std::vector<std::string>{"SetRenderTarget(0," +
                                               RecordingDevice::arg(driver->backBuffer) + ")"});
}

TEST_F(ApplyState, SurfaceAsRenderTargetIsBoundDirectly) {
    GfxTexture* depth = driver->createZBuffer("depth", 16, 16);
    ASSERT_NE(depth, nullptr);
    // The slot is written without setRenderTarget, so dirty is set by hand. The call must carry
    // the texture's own surface pointer.
    driver->renderTargets[2] = depth;
    driver->dirty = true;
    EXPECT_EQ(send(),
              std::vector<std::string>{"SetRenderTarget(2," + RecordingDevice::arg(depth->surface) + ")"});
}

TEST_F(ApplyState, EmptyShaderNameUnbindsOnceAndReadsFF) {
    EXPECT_EQ(driver->vertexShaderName, "FF");
    EXPECT_EQ(driver->pixelShaderName, "FF");
    // The name already reads "FF", yet the request still leads to one unbinding call. It is
    // deferred to the next send and not repeated by the one after.
    driver->setVertexShader("");
    EXPECT_TRUE(recorder->calls.empty()); // nothing until the next send
    EXPECT_EQ(send(), std::vector<std::string>{"SetVertexShader(null)"});
    EXPECT_EQ(driver->vertexShaderName, "FF");
    EXPECT_TRUE(send().empty());
}

TEST_F(ApplyState, ClearSendsTheStateFirstAndOnlyKnownBuffers) {
    // The second number is the sum of the Direct3D clear flags target 1, depth 2 and stencil 4:
    // selector 0 gives 7 and selector 4 gives 2 + 4 = 6. 4278190080 is 0xFF000000, the opaque
    // black passed in. A null expected marks a selector that must not reach Clear.
    const struct {
        int which;
        const char* expected;
    } table[] = {{0, "Clear(0,7,4278190080,1,0)"},
                 {1, "Clear(0,2,4278190080,1,0)"},
                 {2, "Clear(0,4,4278190080,1,0)"},
                 {3, "Clear(0,1,4278190080,1,0)"},
                 {4, "Clear(0,6,4278190080,1,0)"},
                 {5, nullptr},
                 {-1, nullptr}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.which);
        recorder->clearCalls();
        driver->clear(Color(0, 0, 0, 255), row.which);
        ASSERT_FALSE(recorder->calls.empty());
        // Nothing else differs, so the state send shrinks to the world matrix. It comes first for
        // unknown selectors too, which then add no second call.
        EXPECT_EQ(recorder->calls[0], WORLD);
        if (row.expected) {
            ASSERT_EQ(recorder->calls.size(), 2u);
            EXPECT_EQ(recorder->calls[1], row.expected);
        } else {
            EXPECT_EQ(recorder->calls.size(), 1u);
        }
    }
}

} // namespace
