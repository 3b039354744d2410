// Shaders by name from ".vsh" and ".psh" files, includes through the file
// lookup, failures remembered, and the constant setters.
#include "GfxTestSupport.h"
#include "graphics/IncludeLoader.h"

namespace {

using gfxtest::DriverTest;

// Drives the loading of shaders by name, with small source files put in place before the driver
// starts. A test names a shader and then looks in three places: the driver's table of shaders, the
// recorded device calls and the log. A name that fails to load still gets a table entry, holding
// null, which is why later requests neither read the file nor log again. The include loader is
// also called directly, without the driver's setters.
class Shaders : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        addFile("data/shaders/basic.vsh", "vs_1_1\n#include \"common.inc\"\n");
        addFile("data/shaders/common.inc", "dcl_position v0\nmov oPos, v0\n");
        addFile("data/shaders/flat.psh", "ps_2_0\nmov oC0, c0\n");
        // Wrong on purpose, like typo.vsh below: nothere.inc is not among the files added here,
        // and mvo is not an instruction.
        addFile("data/shaders/broken.psh", "ps_2_0\n#include \"nothere.inc\"\nmov oC0, c0\n");
        addFile("data/shaders/typo.vsh", "vs_1_1\nmvo oPos, v0\n");
        ASSERT_TRUE(start());
        record();
    }
};

TEST_F(Shaders, ShaderWithAnIncludeIsAssembledOnceAndBound) {
    driver->setVertexShader("basic");
    IDirect3DVertexShader9* shader = nullptr;
    ASSERT_TRUE(driver->vertexShaders.find("basic", shader));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(driver->vertexShaderName, "basic");
    driver->setVertexShader("basic");
    EXPECT_EQ(driver->vertexShaders.count, 1);
    // Naming the same shader again sends the bind again but takes the shader from the table, so
    // there are two binds for one creation.
    EXPECT_EQ(recorder->count("SetVertexShader(" + RecordingDevice::arg(shader) + ")"), 2);
    EXPECT_EQ(recorder->count("CreateVertexShader("), 1);

    driver->setPixelShader("flat");
    IDirect3DPixelShader9* pixel = nullptr;
    ASSERT_TRUE(driver->pixelShaders.find("flat", pixel));
    EXPECT_NE(pixel, nullptr);
    EXPECT_EQ(driver->pixelShaderName, "flat");
    // A name that is set is never compared by the state send.
    recorder->clearCalls();
    driver->applyState();
    EXPECT_EQ(recorder->count("SetPixelShader("), 0);
    // These two lines come from starting the driver; loading that succeeds adds none. Tests that
    // look at lines[2] rely on this.
    EXPECT_EQ(logLines(), (std::vector<std::string>{"NOT using compressed textures",
                                                    "Creating hardware vertex processing device"}));
}

TEST_F(Shaders, MissingFileIsLoggedOnceAndBindsTheFixedPipeline) {
    driver->setPixelShader("missing");
    driver->setPixelShader("missing");
    EXPECT_EQ(logCount("Failed to assemble shader since file 'missing.psh' cannot be opened."), 1u);
    // A non-null start value shows that find() really wrote the stored null and did not merely
    // leave the variable alone.
    IDirect3DPixelShader9* shader = reinterpret_cast<IDirect3DPixelShader9*>(1);
    ASSERT_TRUE(driver->pixelShaders.find("missing", shader));
    EXPECT_EQ(shader, nullptr);
    EXPECT_EQ(recorder->count("SetPixelShader(null)"), 2);
    EXPECT_EQ(driver->pixelShaderName, "missing");
}

TEST_F(Shaders, MissingIncludeFailsTheAssemblyWithTheAssemblersText) {
    driver->setPixelShader("broken");
    std::vector<std::string> lines = logLines();
    // Two lines from the start, one from the include that was not found, and one from the assembly
    // that failed because of it.
    ASSERT_EQ(lines.size(), 4u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[2], "Failed to assemble shader since file 'nothere.inc' cannot be opened.");
    std::string prefix = "Failed to assemble shader from file " + base + "data/shaders/broken.psh, errors: ";
    // rfind() with position 0 can match only at the start, so this tests for a prefix. What
    // follows is the assembler's own wording and is not compared in full.
    EXPECT_EQ(lines[3].rfind(prefix, 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find("nothere.inc"), std::string::npos) << lines[3];
}

TEST_F(Shaders, AssemblyErrorsAreLoggedWithTheFullName) {
    driver->setVertexShader("typo");
    std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    std::string prefix = "Failed to assemble shader from file " + base + "data/shaders/typo.vsh, errors: ";
    EXPECT_EQ(lines[2].rfind(prefix, 0), 0u) << lines[2];
    // Some error text must follow the prefix, and the next check wants it on a single line.
    EXPECT_GT(lines[2].size(), prefix.size());
    EXPECT_EQ(lines[2].find('\n'), std::string::npos);
}

TEST_F(Shaders, EmptyNameChangesNothingUntilTheNextDraw) {
    driver->setVertexShader("basic");
    recorder->clearCalls();
    driver->setVertexShader("");
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(driver->vertexShaderName, "");
    ScreenVertex quad[4] = {};
    // The draw turns the empty name into a real change: it binds null and stores "FF" as the name.
    // The second draw finds "FF" and sends no shader call. The vertices may all be zero, since
    // only the shader calls are looked at.
    driver->drawTriangleStrip(quad, 4);
    EXPECT_EQ(recorder->count("SetVertexShader(null)"), 1);
    EXPECT_EQ(driver->vertexShaderName, "FF");
    recorder->clearCalls();
    driver->drawTriangleStrip(quad, 4);
    EXPECT_EQ(recorder->count("SetVertexShader("), 0);
}

TEST_F(Shaders, IncludeLoaderServesACopyOfTheFile) {
    IncludeLoader loader;
    LPCVOID data = nullptr;
    UINT bytes = 0;
    ASSERT_EQ(loader.Open(D3DXINC_LOCAL, "common.inc", nullptr, &data, &bytes), S_OK);
    // Built from pointer and length, as the data need not end in a zero byte, and read before
    // Close() gives it back.
    EXPECT_EQ(std::string(static_cast<const char*>(data), bytes), "dcl_position v0\nmov oPos, v0\n");
    EXPECT_EQ(loader.Close(data), S_OK);
    EXPECT_EQ(loader.Open(D3DXINC_SYSTEM, "absent.inc", nullptr, &data, &bytes), E_FAIL);
    EXPECT_EQ(logCount("Failed to assemble shader since file 'absent.inc' cannot be opened."), 1u);
    EXPECT_EQ(assembleShaderFromFile("absent.vsh"), nullptr);
    EXPECT_EQ(logCount("Failed to assemble shader since file 'absent.vsh' cannot be opened."), 1u);
}

TEST_F(Shaders, ConstantsGoToTheDeviceRegisters) {
    // Two registers of four floats each. The single setters use the first four; the plural ones
    // are told 2.
    const float v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    recorder->clearCalls();
    driver->setVertexShaderConstant(4, v);
    driver->setVertexShaderConstants(10, v, 2);
    driver->setVertexShaderBool(3, true);
    driver->setPixelShaderConstant(1, v);
    driver->setPixelShaderConstants(2, v, 2);
    // The F entries show the first register and the number of registers, not the values that were
    // sent.
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"SetVertexShaderConstantF(4,1)", "SetVertexShaderConstantF(10,2)",
                                        "SetVertexShaderConstantB(3,1)", "SetPixelShaderConstantF(1,1)",
                                        "SetPixelShaderConstantF(2,2)"}));
}

} // namespace
