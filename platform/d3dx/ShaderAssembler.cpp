// Shader assembly: a small preprocessor (#include through the caller's
// handler, object-like #define, #ifdef/#ifndef/#if/#else/#endif) and an
// assembler for the vs/ps 1_1 .. 3_0 instruction sets that checks each
// instruction, register and modifier against the version and emits the
// Direct3D 9 token stream. Nothing binds these shaders; the checks exist so
// that a faulty shader file fails here, with a line number, as it would on
// the platform.

#include "ShaderAssembler.h"

#include "Buffer.h"
#include "ShaderInstructionSet.h"
#include "ShaderOperands.h"
#include "ShaderPreprocessor.h"
#include "ShaderSource.h"
#include "d3dx9.h"

#include <cctype>
#include <cstring>
#include <new>

namespace zolt::d3dx {

namespace {

using namespace shader;

// Turns preprocessed lines into tokens in one pass. version() has to succeed before the first
// statement(), because the checks on instructions, registers and modifiers depend on the version
// it stores in v_. A statement gathers its operand tokens in a local body and reaches emit() only
// after its last check, so a rejected line adds nothing to the stream.
class Assembler : public OperandReader {
  public:
    explicit Assembler(Diagnostics& diag) : OperandReader(diag) {}

    // Takes exactly six characters, such as vs_1_1 or ps.2.0, in either case. The two separators
    // must match, so vs_1.1 is refused. Errors go to the line passed in, because at_ is set only
    // once statement() runs.
    bool version(const std::string& word, const SourceLine& at) {
        const std::string w = lower(word);
        if (w.size() != 6 || (w.compare(0, 2, "vs") != 0 && w.compare(0, 2, "ps") != 0) ||
            (w[2] != '_' && w[2] != '.') || w[4] != w[2] || !std::isdigit(static_cast<unsigned char>(w[3]))) {
            diag_.error(at.file, at.line,
                        "the shader must begin with a version (vs_1_1 .. vs_3_0, ps_1_1 .. ps_3_0), not '" +
                            word + "'");
            return false;
        }
        v_.pixel = w[0] == 'p';
        v_.major = w[3] - '0';
        // The x of 2_x is stored as minor 1, so n() gives 21 for it. Any other non-digit stores
        // -1, which leads to the unsupported version error below.
        if (w[5] == 'x')
            v_.minor = 1;
        else if (std::isdigit(static_cast<unsigned char>(w[5])))
            v_.minor = w[5] - '0';
        else
            v_.minor = -1;
        const int n = v_.n();
        // Since 2_x and a literal 2_1 both give 21, the character itself is tested to accept only
        // the x spelling. The major test after it is needed for 1_x, which would otherwise pass as
        // 11.
        const bool known = v_.pixel ? (n == 11 || n == 12 || n == 13 || n == 14 || n == 20 || n == 30 ||
                                       (n == 21 && w[5] == 'x'))
                                    : (n == 11 || n == 20 || n == 30 || (n == 21 && w[5] == 'x'));
        if (!known || (w[5] == 'x' && v_.major != 2)) {
            diag_.error(at.file, at.line, "unsupported shader version '" + word + "'");
            return false;
        }
        // The high half marks the shader kind, then come major and minor in a byte each: vs_1_1
        // gives 0xFFFE0101 and ps_2_x gives 0xFFFF0201.
        tokens.push_back((v_.pixel ? 0xFFFF0000u : 0xFFFE0000u) | (static_cast<uint32_t>(v_.major) << 8) |
                         static_cast<uint32_t>(v_.minor));
        return true;
    }

    // Peels one line from the left: optional '+', optional predicate in parentheses, the
    // instruction word with its _modifiers, then the comma-separated operands. Declarations and
    // definitions branch off early, and everything else is checked against the instruction table.
    void statement(const SourceLine& at) {
        at_ = &at;
        std::string s = at.text;
        bool coissue = false;
        if (!s.empty() && s[0] == '+') {
            coissue = true;
            s = trim(s.substr(1));
        }
        std::string predicate;
        if (!s.empty() && s[0] == '(') {
            const size_t close = s.find(')');
            if (close == std::string::npos)
                return fail("unclosed predicate");
            predicate = trim(s.substr(1, close - 1));
            s = trim(s.substr(close + 1));
        }
        size_t n = 0;
        while (n < s.size() && !std::isspace(static_cast<unsigned char>(s[n])))
            ++n;
        const std::string word = lower(s.substr(0, n));
        std::vector<std::string> operands;
        const std::string rest = trim(s.substr(n));
        if (!rest.empty()) {
            size_t start = 0;
            // The loop runs one step past the last character so that the final operand is stored
            // too. Empty pieces are kept: "r0,,r1" yields three operands, and the middle one
            // counts towards the total.
            for (size_t i = 0; i <= rest.size(); ++i)
                if (i == rest.size() || rest[i] == ',') {
                    operands.push_back(trim(rest.substr(start, i - start)));
                    start = i + 1;
                }
        }

        std::vector<std::string> mods;
        // Splits the word at its underscores: mul_x2_sat gives base mul with modifiers x2 and sat.
        // Without an underscore, u is npos, so base is the whole word and the loop does not run.
        size_t u = word.find('_');
        const std::string base = word.substr(0, u);
        while (u != std::string::npos) {
            const size_t next = word.find('_', u + 1);
            mods.push_back(word.substr(u + 1, next == std::string::npos ? std::string::npos : next - u - 1));
            u = next;
        }

        if (coissue && (!v_.pixel || v_.n() >= 20))
            return fail("co-issue '+' exists only in ps_1_x");
        if (!predicate.empty() && v_.n() < 21)
            return fail("predication needs version 2_x or 3_0");

        // These two take usages or literal values where other instructions take source operands,
        // so they leave before the table lookup and the operand handling built on it.
        if (base == "dcl")
            return declaration(mods, operands);
        if (base == "def" || base == "defi" || base == "defb")
            return definition(base, mods, operands);

        const OpInfo* op = findOp(base);
        if (!op)
            return fail("unknown instruction '" + base + "'");
        const int vn = v_.n();
        // Each table entry has separate version ranges for vertex and pixel shaders. A minimum of
        // 0 means the instruction does not exist for that kind of shader.
        const int lo = v_.pixel ? op->psMin : op->vsMin;
        const int hi = v_.pixel ? op->psMax : op->vsMax;
        if (lo == 0 || vn < lo || vn > hi)
            return fail("instruction '" + base + "' is not available in " + versionName());

        uint32_t control = op->control;
        size_t firstMod = 0;
        // The comparison must be the first modifier. Its place in CMP plus one becomes the control
        // value, so _gt gives 1 and _le gives 6, replacing the control from the table. Setting
        // firstMod to 1 keeps the loop below from rejecting it as an unknown modifier.
        if (op->comparison) {
            static const char* const CMP[] = {"gt", "eq", "ge", "lt", "ne", "le"};
            uint32_t code = 0;
            if (!mods.empty())
                for (uint32_t k = 0; k < 6; ++k)
                    if (mods[0] == CMP[k])
                        code = k + 1;
            if (code == 0)
                return fail("instruction '" + base + "' needs a comparison (_gt, _eq, _ge, _lt, _ne, _le)");
            control = code;
            firstMod = 1;
        }

        // resultMod collects independent bits, so _sat and _pp together give 3. shift holds a
        // single scale, so a later one replaces an earlier one.
        uint32_t resultMod = 0;
        uint32_t shift = 0;
        for (size_t k = firstMod; k < mods.size(); ++k) {
            const std::string& m = mods[k];
            if (m == "sat")
                resultMod |= 1;
            else if (m == "pp" && vn >= 20)
                resultMod |= 2;
            else if (m == "centroid" && vn >= 20)
                resultMod |= 4;
            else if (v_.pixel && vn < 20 &&
                     (m == "x2" || m == "x4" || m == "x8" || m == "d2" || m == "d4" || m == "d8"))
                shift = m == "x2"   ? 1
                        : m == "x4" ? 2
                        : m == "x8" ? 3
                        : m == "d2" ? 0xF
                        : m == "d4" ? 0xE
                                    : 0xD;
            else
                return fail("unknown or unavailable modifier '_" + m + "' on '" + base + "'");
        }
        if (resultMod && op->dst == 0)
            return fail("'" + base + "' has no destination to modify");

        // Two instructions take a different number of sources depending on the version, so the
        // table count is overridden: sincos from 3_0 on and texld in ps_1_4 each read one source.
        size_t srcCount = op->src;
        if (op->opcode == OP_SINCOS && vn >= 30)
            srcCount = 1;
        if (op->opcode == OP_TEX && op->control == 0 && base == "texld" && vn == 14)
            srcCount = 1;
        const size_t want = op->dst + srcCount;
        if (operands.size() != want)
            return fail("'" + base + "' takes " + std::to_string(want) + " operand" + (want == 1 ? "" : "s") +
                        ", not " + std::to_string(operands.size()));

        std::vector<uint32_t> body;
        size_t o = 0;
        // Token order is fixed by the format: destination, then predicate, then sources. For "(p0)
        // add r0, r1, r2" the body is r0, p0, r1, r2, although the predicate is written first.
        if (op->dst) {
            if (!destination(operands[o++], resultMod, shift, base == "texkill", body))
                return;
        }
        if (!predicate.empty()) {
            if (!source(predicate, body, true))
                return;
        }
        // o already points past the destination if there was one, so the remaining operands are
        // all sources.
        for (; o < operands.size(); ++o)
            if (!source(operands[o], body, false))
                return;
        emit(op->opcode, control, body, !predicate.empty(), coissue);
    }

    // Starts with the version token and grows by one instruction at a time. The end token is not
    // added here but by assembleShader(), once the whole source has passed.
    std::vector<uint32_t> tokens;

  private:
    // Appends the instruction token and then its body. From version 2 on, bits 24 to 27 hold the
    // number of body tokens, so three tokens add 0x03000000; for 1_x these bits stay zero. Bit 28
    // marks predication and bit 30 co-issue.
    void emit(uint32_t opcode, uint32_t control, const std::vector<uint32_t>& body, bool predicated,
              bool coissue) {
        uint32_t token = opcode | (control << 16);
        if (v_.major >= 2)
            token |= static_cast<uint32_t>(body.size() & 0xF) << 24;
        if (predicated)
            token |= 1u << 28;
        if (coissue)
            token |= 1u << 30;
        tokens.push_back(token);
        tokens.insert(tokens.end(), body.begin(), body.end());
    }

    // Builds a two-token body: first the usage or texture type, then the register with its mask
    // and modifiers. For dcl_texcoord1 v0 the first token is 0x80010005, which is usage 5 with
    // index 1.
    void declaration(const std::vector<std::string>& mods, const std::vector<std::string>& operands) {
        if (v_.pixel && v_.n() < 20)
            return fail("'dcl' is not available in " + versionName());
        if (operands.size() != 1)
            return fail("'dcl' takes one register");
        // The order matters: the position in this array is written to the token as the Direct3D
        // usage number.
        static const char* const USAGES[] = {
            "position", "blendweight", "blendindices", "normal", "psize", "texcoord", "tangent",
            "binormal", "tessfactor",  "positiont",    "color",  "fog",   "depth",    "sample"};
        uint32_t usageToken = 0x80000000u;
        bool sampler = false;
        bool haveUsage = false;
        uint32_t resultMod = 0;
        for (const std::string& m : mods) {
            if (m == "2d" || m == "cube" || m == "volume") {
                // The texture type sits from bit 27 up, so _2d adds 0x10000000, _cube 0x18000000
                // and _volume 0x20000000.
                usageToken |= (m == "2d" ? 2u : m == "cube" ? 3u : 4u) << 27;
                sampler = true;
                continue;
            }
            if (m == "centroid" && v_.n() >= 20) {
                resultMod |= 4;
                continue;
            }
            if (m == "pp" && v_.n() >= 20) {
                resultMod |= 2;
                continue;
            }
            bool found = false;
            for (uint32_t u = 0; u < std::size(USAGES); ++u) {
                const size_t len = std::strlen(USAGES[u]);
                // Matches a usage name as a prefix and reads the rest as its index; no digits mean
                // index 0. A bad rest moves on to the next name and does not fail at once, because
                // positiont first matches position with "t" left over and must still reach its own
                // entry. texcoord16 exceeds 15 and ends as unknown.
                if (m.compare(0, len, USAGES[u]) != 0)
                    continue;
                const std::string digits = m.substr(len);
                uint32_t index = 0;
                bool ok = digits.size() <= 2;
                for (char c : digits) {
                    if (!std::isdigit(static_cast<unsigned char>(c)))
                        ok = false;
                    else
                        index = index * 10 + static_cast<uint32_t>(c - '0');
                }
                if (!ok || index > 15)
                    continue;
                usageToken |= u | (index << 16);
                found = true;
                haveUsage = true;
                break;
            }
            if (!found)
                return fail("unknown declaration '_" + m + "'");
        }

        std::string reg = operands[0];
        // Without a written mask, all four components are declared. The mask is cut off before
        // parseRegister() sees the name.
        uint32_t mask = 0xF;
        const size_t dot = reg.find('.');
        if (dot != std::string::npos) {
            if (!writeMask(reg.substr(dot + 1), mask))
                return fail("bad write mask in '" + reg + "'");
            reg = reg.substr(0, dot);
        }
        Register r;
        if (!parseRegister(trim(reg), r))
            return;
        if (r.relative)
            return fail("a declaration cannot be indexed");
        const bool vsInput = !v_.pixel && r.type == REG_INPUT;
        const bool vsOutput = !v_.pixel && v_.n() >= 30 && r.type == REG_OUTPUT;
        // In pixel shaders the REG_ADDR number stands for the texture coordinate registers, which
        // share it with the vertex address register.
        const bool psInput = v_.pixel && (r.type == REG_INPUT || r.type == REG_ADDR || r.type == REG_MISC);
        // The inequality catches both mistakes: a sampler without a texture type, and a texture
        // type on some other register.
        if (sampler != (r.type == REG_SAMPLER))
            return fail("samplers take _2d, _cube or _volume and nothing else does");
        if (!sampler) {
            if (!(vsInput || vsOutput || psInput))
                return fail("register '" + reg + "' cannot be declared");
            // Vertex inputs, 3_0 vertex outputs and ps_3_0 inputs are matched up by usage, so they
            // must name one. The REG_MISC registers of a pixel shader are left out of this rule.
            if ((vsInput || vsOutput || (v_.pixel && v_.n() >= 30 && r.type == REG_INPUT)) && !haveUsage)
                return fail("declaration of '" + reg + "' needs a usage (_position, _texcoord0, ...)");
            if (v_.pixel && v_.n() < 30 && haveUsage)
                return fail("pixel shader inputs before ps_3_0 take no usage");
        }
        // Register token layout: bit 31 set, index in the low 11 bits, register type bits, write
        // mask from bit 16 and modifiers from bit 20. _centroid therefore appears as 0x00400000.
        std::vector<uint32_t> body = {usageToken, 0x80000000u | (r.index & 0x7FFu) | typeBits(r.type) |
                                                      (mask << 16) | (resultMod << 20)};
        emit(OP_DCL, 0, body, false, false);
    }

    // Emits the register with a full mask, followed by raw values: four for def and defi, one for
    // defb. The register type must fit the instruction, so def accepts only a float constant.
    void definition(const std::string& base, const std::vector<std::string>& mods,
                    const std::vector<std::string>& operands) {
        if (!mods.empty())
            return fail("'" + base + "' takes no modifiers");
        const uint32_t wantType = base == "def" ? REG_CONST : base == "defi" ? REG_CONSTINT : REG_CONSTBOOL;
        const size_t values = base == "defb" ? 1 : 4;
        if (operands.size() != values + 1)
            return fail("'" + base + "' takes a register and " + std::to_string(values) + " value" +
                        (values == 1 ? "" : "s"));
        Register r;
        if (!parseRegister(operands[0], r))
            return;
        if (r.type != wantType || r.relative)
            return fail("'" + base + "' cannot define '" + operands[0] + "'");
        std::vector<uint32_t> body = {0x80000000u | (r.index & 0x7FFu) | typeBits(r.type) | (0xFu << 16)};
        for (size_t k = 1; k < operands.size(); ++k) {
            const std::string& t = operands[k];
            char* end = nullptr;
            if (base == "def") {
                // The parse must stop at the end of the text, so "1.0f" is refused. Empty text
                // needs its own test, since there the end pointer is already at the terminator.
                const float f = std::strtof(t.c_str(), &end);
                if (t.empty() || *end != '\0')
                    return fail("bad number '" + t + "'");
                uint32_t bits;
                // Copies the bit pattern without converting it: 1.0 is stored as 0x3F800000.
                std::memcpy(&bits, &f, 4);
                body.push_back(bits);
            } else if (base == "defi") {
                const long i = std::strtol(t.c_str(), &end, 10);
                // Where long has 64 bits, the range test keeps the cast below from cutting off
                // high bits. The lower bound is written as a subtraction because 2147483648 does
                // not fit a 32-bit long. A value of -1 is stored as 0xFFFFFFFF.
                if (t.empty() || *end != '\0' || i < -2147483647L - 1 || i > 2147483647L)
                    return fail("bad integer '" + t + "'");
                body.push_back(static_cast<uint32_t>(static_cast<int32_t>(i)));
            } else {
                const std::string l = lower(t);
                if (l != "true" && l != "false")
                    return fail("bad boolean '" + t + "'");
                body.push_back(l == "true" ? 1u : 0u);
            }
        }
        emit(base == "def" ? OP_DEF : base == "defi" ? OP_DEFI : OP_DEFB, 0, body, false, false);
    }
};

} // namespace

// Preprocesses the text, then assembles it only if that raised no diagnostics. Tokens are handed
// over only when the whole run stays without errors; otherwise the result carries the collected
// messages.
AssemblyResult assembleShader(const char* text, size_t length, const D3DXMACRO* defines,
                              ID3DXInclude* include) {
    AssemblyResult result;
    Diagnostics diag;
    const std::string top = "<source>";
    const std::vector<SourceLine> lines = preprocess(text, length, defines, include, diag);

    Assembler as(diag);
    if (diag.count() == 0) {
        if (lines.empty()) {
            diag.error(top, 1, "the shader is empty: it must begin with a version");
        } else {
            const SourceLine& first = lines.front();
            // The version may share its line with nothing else.
            if (as.version(trim(first.text), first))
                for (size_t i = 1; i < lines.size() && !diag.full(); ++i)
                    as.statement(lines[i]);
        }
    }
    if (diag.count() > 0) {
        result.errors = diag.text();
        return result;
    }
    result.tokens = std::move(as.tokens);
    result.tokens.push_back(END_TOKEN);
    result.ok = true;
    return result;
}

} // namespace zolt::d3dx

// Wraps assembleShader() for callers that expect an HRESULT and buffers. Either output pointer may
// be null; without ppShader the call only checks the source.
HRESULT WINAPI D3DXAssembleShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                                  LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXBUFFER* ppShader,
                                  LPD3DXBUFFER* ppErrorMsgs) {
    (void)Flags;
    // Both outputs are cleared before the first return, so a caller never finds an old pointer in
    // them after a failure.
    if (ppShader)
        *ppShader = nullptr;
    if (ppErrorMsgs)
        *ppErrorMsgs = nullptr;
    if (!pSrcData)
        return D3DERR_INVALIDCALL;
    // Strings and vectors report a failed allocation by throwing bad_alloc, which is turned into
    // E_OUTOFMEMORY here so that it does not leave this API function.
    try {
        zolt::d3dx::AssemblyResult r = zolt::d3dx::assembleShader(pSrcData, SrcDataLen, pDefines, pInclude);
        if (!r.ok) {
            if (ppErrorMsgs) {
                *ppErrorMsgs = zolt::d3dx::makeBuffer(r.errors.c_str(), r.errors.size() + 1);
                if (!*ppErrorMsgs)
                    return E_OUTOFMEMORY;
            }
            return D3DXERR_INVALIDDATA;
        }
        if (ppShader) {
            *ppShader = zolt::d3dx::makeBuffer(r.tokens.data(), r.tokens.size() * sizeof(uint32_t));
            if (!*ppShader)
                return E_OUTOFMEMORY;
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
