// D3DXAssembleShader: emitted tokens, the include handler, the preprocessor
// and the error text; and the buffer object it hands out.
#include <gtest/gtest.h>

#include "d3dx9.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Holds copies of what one assembly gave back, so that a test can look at them after the COM
// buffers are gone. assemble fills it, and a null buffer leaves its field empty.
struct Assembled {
    HRESULT hr = E_FAIL;
    std::vector<uint32_t> tokens;
    std::string errors;
};

Assembled assemble(const std::string& text, ID3DXInclude* include = nullptr,
                   const D3DXMACRO* defines = nullptr) {
    Assembled a;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    a.hr =
        D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), defines, include, 0, &code, &errors);
    if (code) {
        a.tokens.resize(code->GetBufferSize() / 4);
        std::memcpy(a.tokens.data(), code->GetBufferPointer(), a.tokens.size() * 4);
        // Release returns the count that remains. Zero means the caller was handed the sole
        // reference, and the memory is then gone, so the copy has to come first.
        EXPECT_EQ(code->Release(), 0u);
    }
    if (errors) {
        const char* p = static_cast<const char*>(errors->GetBufferPointer());
        // The buffer's size includes the terminator, so the last byte is at size - 1. The
        // assignment below reads up to it.
        EXPECT_EQ(p[errors->GetBufferSize() - 1], '\0') << "error text is NUL-terminated";
        a.errors = p;
        EXPECT_EQ(errors->Release(), 0u);
    }
    return a;
}

// The ASSERT lines leave this helper but not the test that called it. They also keep the loop from
// running when the sizes differ, since it indexes a.tokens by the wanted count.
void expectTokens(const Assembled& a, const std::vector<uint32_t>& want, const std::string& label) {
    ASSERT_EQ(a.hr, S_OK) << label << "\n" << a.errors;
    EXPECT_TRUE(a.errors.empty()) << label;
    ASSERT_EQ(a.tokens.size(), want.size()) << label;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(a.tokens[i], want[i])
            << label << ": token " << i << std::hex << " got 0x" << a.tokens[i] << " want 0x" << want[i];
}

// Serves named files from a table and records what it was asked.
class TableInclude : public ID3DXInclude {
  public:
    std::map<std::string, std::string> files;
    // opened, types and parents grow together, one entry per request, so one index describes the
    // same Open call in all three. Refused requests are in them too.
    std::vector<std::string> opened;
    std::vector<D3DXINCLUDE_TYPE> types;
    std::vector<LPCVOID> parents;
    // The last pointer served under each name. The assembler has closed the data by the time a
    // test looks here, so the value is for comparing with parents and must not be read through.
    std::map<std::string, LPCVOID> dataOf;
    // Counts successful opens, unlike opened, because a refused Open hands out nothing to close.
    // The tests compare it with closeCount.
    int openCount = 0;
    int closeCount = 0;

    HRESULT Open(D3DXINCLUDE_TYPE type, LPCSTR name, LPCVOID parent, LPCVOID* data, UINT* bytes) override {
        opened.push_back(name);
        types.push_back(type);
        parents.push_back(parent);
        auto it = files.find(name);
        if (it == files.end())
            return E_FAIL;
        ++openCount;
        // The copy has the exact length of the file and no terminator, so a reader has to go by
        // the byte count. Close frees it with the matching delete[].
        char* copy = new char[it->second.size()];
        std::memcpy(copy, it->second.data(), it->second.size());
        dataOf[name] = copy;
        *data = copy;
        *bytes = static_cast<UINT>(it->second.size());
        return S_OK;
    }
    HRESULT Close(LPCVOID data) override {
        ++closeCount;
        delete[] static_cast<const char*>(data);
        return S_OK;
    }
};

constexpr uint32_t END = 0x0000FFFF;

} // namespace

TEST(D3dxAssembler, EmitsVertexShaderTokens) {
    // Model 1 instruction tokens carry no length: m4x4 is a bare 0x14 followed by its three
    // operands, and is not expanded into dot products. In 0x900F0000 the high bits pick the input
    // registers, F is the full write mask and the low bits are register 0.
    expectTokens(assemble("vs_1_1\n"
                          "dcl_position v0\n"
                          "m4x4 oPos, v0, c0 ; transform\n"
                          "mov oD0, c4\n"),
                 {0xFFFE0101, 0x0000001F, 0x80000000, 0x900F0000, 0x00000014, 0xC00F0000, 0x90E40000,
                  0xA0E40000, 0x00000001, 0xD00F0000, 0xA0E40004, END},
                 "vs_1_1");
}

TEST(D3dxAssembler, EmitsPixelShaderTokensWithLengths) {
    // From model 2 on, bits 24 to 27 hold the number of tokens that follow: 0x03000005 is mul with
    // three operands. Register types above 7 are split, the low three bits going to bits 28 to 30
    // and the rest to bits 11 and 12, so sampler type 10 gives 0xA00F0800.
    expectTokens(assemble("ps_2_0\n"
                          "dcl t0.xy\n"
                          "dcl_2d s0\n"
                          "texld r0, t0, s0\n"
                          "mul r0, r0, v0\n"
                          "mov oC0, r0\n"),
                 {0xFFFF0200, 0x0200001F, 0x80000000, 0xB0030000, 0x0200001F, 0x90000000, 0xA00F0800,
                  0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40800, 0x03000005, 0x800F0000, 0x80E40000,
                  0x90E40000, 0x02000001, 0x800F0800, 0x80E40000, END},
                 "ps_2_0");
}

TEST(D3dxAssembler, EncodesModifiersSwizzlesIndexingAndConstants) {
    // The relative operand takes two tokens. In 0xA1392003, 1 is the negation, 0x39 the swizzle
    // yzwx (1, 2, 3, 0 in two bits each, lowest first), 0x2000 the relative flag and 3 the offset;
    // 0xB0000000 then names a0.x. In 0x80150001 the mask xz is 5 and _sat adds 0x00100000.
    expectTokens(assemble("vs_2_0\n"
                          "def c10, 1, 0.5, 0, -2\n"
                          "mov r0, -c[a0.x + 3].yzwx\n"
                          "mov_sat r1.xz, r0.x\n"
                          "defb b1, true\n"),
                 {0xFFFE0200, 0x05000051, 0xA00F000A, 0x3F800000, 0x3F000000, 0x00000000, 0xC0000000,
                  0x03000001, 0x800F0000, 0xA1392003, 0xB0000000, 0x02000001, 0x80150001, 0x80000000,
                  0x0200002F, 0xE00F0801, 0x00000001, END},
                 "vs_2_0");
    // vs_1_1 indexes without an address token.
    expectTokens(assemble("vs_1_1\nmov r0, c[a0.x]\n"), {0xFFFE0101, 0x00000001, 0x800F0000, 0xA0E42000, END},
                 "vs_1_1 relative");
    // ps_1_x: texture instructions, result shifts, source modifiers, co-issue.
    expectTokens(assemble("ps_1_1\n"
                          "tex t0\n"
                          "mul_x2 r0, t0, 1 - v0\n"
                          "+mov r0.a, t0_bx2\n"),
                 {0xFFFF0101, 0x00000042, 0xB00F0000, 0x00000005, 0x810F0000, 0xB0E40000, 0x96E40000,
                  0x40000001, 0x80080000, 0xB4E40000, END},
                 "ps_1_1");
    expectTokens(assemble("ps_1_4\ntexld r0, t0\nphase\n"),
                 {0xFFFF0104, 0x00000042, 0x800F0000, 0xB0E40000, 0x0000FFFD, END}, "ps_1_4");
    // The comparison sits in bits 16 to 18, so lt (4) makes setp 0x0304005E. A predicated
    // instruction sets 0x10000000 and puts the predicate between destination and source, which
    // raises mov's length from 2 to 3; the D in 0xBD001000 is the negation.
    expectTokens(assemble("vs_2_x\nsetp_lt p0.x, r0.x, c0.x\n(!p0.x) mov r1, r0\n"),
                 {0xFFFE0201, 0x0304005E, 0xB0011000, 0x80000000, 0xA0000000, 0x13000001, 0x800F0001,
                  0xBD001000, 0x80E40000, END},
                 "predication");
}

TEST(D3dxAssembler, ReportsFaultsWithLineNumbers) {
    struct Case {
        const char* source;
        const char* expect; // part of the error text
    };
    const Case cases[] = {
        {"", "<source>(1): error: the shader is empty"},
        {"mov r0, r1", "<source>(1): error: the shader must begin with a version"},
        {"vs_4_0\n", "unsupported shader version 'vs_4_0'"},
        {"ps_1_5\n", "unsupported shader version"},
        {"vs_1_1\n\nmvo r0, v0\n", "<source>(3): error: unknown instruction 'mvo'"},
        {"vs_1_1\nmov r0\n", "(2): error: 'mov' takes 2 operands, not 1"},
        {"vs_1_1\nmov r12, v0\n", "out of range for vs_1_1"},
        {"ps_1_1\nadd r2, r0, r1\n", "out of range for ps_1_1"},
        {"vs_1_1\nmov c0, v0\n", "cannot be written"},
        {"vs_1_1\nmov r0, oPos\n", "cannot be read"},
        {"vs_1_1\nmov r0, t0\n", "unknown register 't0'"},
        {"ps_2_0\ntexld r0, t0\n", "'texld' takes 3 operands"},
        {"ps_1_1\ntexld r0, t0\n", "'texld' is not available in ps_1_1"},
        {"ps_2_0\nlit r0, v0\n", "not available in ps_2_0"},
        {"vs_1_1\nmov r0.xx, v0\n", "bad write mask"},
        {"vs_1_1\nmov r0, v0.q\n", "bad swizzle"},
        {"vs_2_x\nifc r0.x, r1.x\n", "needs a comparison"},
        {"vs_2_0\nifc_gt r0.x, r1.x\n", "'ifc' is not available in vs_2_0"},
        {"ps_2_0\nmov_x2 r0, v0\n", "unknown or unavailable modifier '_x2'"},
        {"ps_2_0\nmov r0, v0_bx2\n", "source modifier '_bx2'"},
        {"vs_1_1\n#foo\n", "unknown preprocessor directive '#foo'"},
        {"vs_1_1\n#ifdef X\nmov r0, v0\n", "missing #endif"},
        {"vs_1_1\n#endif\n", "#endif without #if"},
        {"vs_1_1\ndcl_bogus v0\n", "unknown declaration '_bogus'"},
        {"ps_2_0\ndcl_2d t0\n", "samplers take _2d"},
        {"vs_1_1\ndef r0, 1, 2, 3, 4\n", "'def' cannot define 'r0'"},
        {"vs_1_1\ndef c0, 1, 2, x, 4\n", "bad number 'x'"},
        {"vs_1_1\nmov r0, c[5]\n", "needs an address register"},
        {"vs_1_1\n#include \"a.inc\"\n", "<source>(2): error: cannot open include file 'a.inc'"},
    };
    for (const Case& c : cases) {
        const Assembled a = assemble(c.source);
        EXPECT_EQ(a.hr, D3DXERR_INVALIDDATA) << c.source;
        // A faulty source must yield no code at all, not the tokens assembled before the fault.
        EXPECT_TRUE(a.tokens.empty()) << c.source;
        EXPECT_NE(a.errors.find(c.expect), std::string::npos) << "source:\n"
                                                              << c.source << "\nerrors:\n"
                                                              << a.errors;
    }
    // Every fault is reported, each on its own line.
    const Assembled many = assemble("vs_1_1\nfoo\nmov r0\nbar r0\n");
    EXPECT_NE(many.errors.find("(2): error"), std::string::npos);
    EXPECT_NE(many.errors.find("(3): error"), std::string::npos);
    EXPECT_NE(many.errors.find("(4): error"), std::string::npos);
}

TEST(D3dxAssembler, IncludesComeThroughTheHandler) {
    TableInclude inc;
    inc.files["common.inc"] = "mov r0, v0\n#include <inner.inc>\n";
    // Ends in a comment with no newline. What follows the include must still start on a line of
    // its own, or "mov oPos, r0" would vanish into the comment.
    inc.files["inner.inc"] = "mov r1, v1 // inner";
    const Assembled a = assemble("vs_1_1\n#include \"common.inc\"\nmov oPos, r0\n", &inc);
    expectTokens(a,
                 {0xFFFE0101, 0x00000001, 0x800F0000, 0x90E40000, 0x00000001, 0x800F0001, 0x90E40001,
                  0x00000001, 0xC00F0000, 0x80E40000, END},
                 "included lines");
    ASSERT_EQ(inc.opened.size(), 2u);
    EXPECT_EQ(inc.opened[0], "common.inc");
    EXPECT_EQ(inc.types[0], D3DXINC_LOCAL);
    EXPECT_EQ(inc.parents[0], nullptr) << "the top-level source has no parent data";
    EXPECT_EQ(inc.opened[1], "inner.inc");
    EXPECT_EQ(inc.types[1], D3DXINC_SYSTEM);
    EXPECT_EQ(inc.parents[1], inc.dataOf["common.inc"]) << "a nested include names its includer's data";
    EXPECT_EQ(inc.openCount, inc.closeCount);
}

TEST(D3dxAssembler, IncludeFaultsNameTheFileAndLine) {
    TableInclude inc;
    inc.files["common.inc"] = "mov r0, v0\n\nmov r0\n#include \"missing.inc\"\n";
    const Assembled a = assemble("vs_1_1\n#include \"common.inc\"\n", &inc);
    EXPECT_EQ(a.hr, D3DXERR_INVALIDDATA);
    EXPECT_NE(a.errors.find("common.inc(4): error: cannot open include file 'missing.inc'"),
              std::string::npos)
        << a.errors;
    EXPECT_EQ(inc.opened.back(), "missing.inc") << "the handler was asked";
    EXPECT_EQ(inc.openCount, inc.closeCount);

    const Assembled b = assemble("vs_1_1\n#include \"common.inc\"\n", &inc);
    EXPECT_EQ(a.errors, b.errors) << "the handler holds no state between assemblies";

    // A file that includes itself stops at a depth limit.
    TableInclude loop;
    loop.files["self.inc"] = "#include \"self.inc\"\n";
    const Assembled c = assemble("vs_1_1\n#include \"self.inc\"\n", &loop);
    EXPECT_EQ(c.hr, D3DXERR_INVALIDDATA);
    EXPECT_NE(c.errors.find("nested too deeply"), std::string::npos) << c.errors;
    // The files opened on the way down have to be closed even when the depth limit ends the
    // assembly.
    EXPECT_EQ(loop.openCount, loop.closeCount);
}

TEST(D3dxAssembler, PreprocessorDefinesAndConditions) {
    const D3DXMACRO defines[] = {{"SRC", "v0"}, {nullptr, nullptr}};
    // SRC comes from the caller's table and DST from the text. A bogus line would be an unknown
    // instruction and fail the assembly if its group were not skipped. What is left is mov r1, v0
    // and mov r0, r1.
    const Assembled a = assemble("vs_1_1\n"
                                 "#define DST r1\n"
                                 "#ifdef SRC\n"
                                 "mov DST, SRC\n"
                                 "#else\n"
                                 "bogus\n"
                                 "#endif\n"
                                 "#ifndef SRC\n"
                                 "bogus\n"
                                 "#endif\n"
                                 "#if 0\n"
                                 "bogus /* even a bad line is skipped */\n"
                                 "#endif\n"
                                 "/* a comment\n"
                                 "   over lines */ mov r0, DST\n",
                                 nullptr, defines);
    expectTokens(a, {0xFFFE0101, 0x00000001, 0x800F0001, 0x90E40000, 0x00000001, 0x800F0000, 0x80E40001, END},
                 "macros");
    // A macro that names itself does not loop.
    const Assembled b = assemble("vs_1_1\n#define r0 r0\nmov r0, v0\n");
    EXPECT_EQ(b.hr, S_OK) << b.errors;
}

TEST(D3dxAssembler, ResultsWithoutOptionalOutputs) {
    const std::string good = "ps_1_1\nmov r0, v0\n";
    EXPECT_EQ(D3DXAssembleShader(good.data(), static_cast<UINT>(good.size()), nullptr, nullptr, 0, nullptr,
                                 nullptr),
              S_OK);
    const std::string bad = "ps_1_1\nmov r0\n";
    // A non-null start value, so that the check for nullptr below proves that a failed call clears
    // the output.
    ID3DXBuffer* code = reinterpret_cast<ID3DXBuffer*>(1);
    EXPECT_EQ(
        D3DXAssembleShader(bad.data(), static_cast<UINT>(bad.size()), nullptr, nullptr, 0, &code, nullptr),
        D3DXERR_INVALIDDATA);
    EXPECT_EQ(code, nullptr);
    EXPECT_EQ(D3DXAssembleShader(nullptr, 0, nullptr, nullptr, 0, &code, nullptr), D3DERR_INVALIDCALL);
    // The length bounds the text: what follows is not read.
    const std::string padded = "vs_1_1\nmov r0, v0\ngarbage";
    // Cutting 8 characters drops the newline and "garbage", so the text also ends right after v0,
    // without a line end.
    EXPECT_EQ(D3DXAssembleShader(padded.data(), static_cast<UINT>(padded.size() - 8), nullptr, nullptr, 0,
                                 nullptr, nullptr),
              S_OK);
}

TEST(D3dxBuffer, CountsReferencesAndAnswersItsInterfaces) {
    ID3DXBuffer* b = nullptr;
    ASSERT_EQ(D3DXCreateBuffer(16, &b), S_OK);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetBufferSize(), 16u);
    const auto* p = static_cast<const uint8_t*>(b->GetBufferPointer());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p[i], 0) << i;
    void* same = nullptr;
    EXPECT_EQ(b->QueryInterface(IID_ID3DXBuffer, &same), S_OK);
    EXPECT_EQ(same, b);
    EXPECT_EQ(b->QueryInterface(IID_IUnknown, &same), S_OK);
    const GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(b->QueryInterface(other, &same), E_NOINTERFACE);
    // same still held b from the query before, so null shows that a refused query clears it.
    EXPECT_EQ(same, nullptr);
    // Creation gave a count of 1 and the two successful queries made it 3; the refused one added
    // nothing, so this release leaves 2.
    EXPECT_EQ(b->Release(), 2u);
    EXPECT_EQ(b->AddRef(), 3u);
    EXPECT_EQ(b->Release(), 2u);
    EXPECT_EQ(b->Release(), 1u);
    EXPECT_EQ(b->Release(), 0u);
    EXPECT_EQ(D3DXCreateBuffer(4, nullptr), D3DERR_INVALIDCALL);
}
