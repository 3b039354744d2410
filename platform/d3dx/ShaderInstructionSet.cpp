/*
 * Answers fixed questions for the shader assembler: which instruction a mnemonic names, how many
 * registers of a type a version offers, and whether a register type is an output. The data is
 * constant and the functions keep no state, so they can be called in any order. Versions are
 * compared as major * 10 + minor throughout. The lookup by name ignores the version, so a caller
 * has to hold the version against the limits in the row it gets back.
 */
#include "ShaderInstructionSet.h"

namespace zolt::d3dx::shader {

namespace {

// Fields run in OpInfo order: name, opcode, control, destinations, sources, vsMin, vsMax, psMin,
// psMax, comparison. Limits are inclusive: lrp with 20, 30, 11, 30 starts at vs_2_0 but already at
// ps_1_1. A 0, 0 pair holds no real version, as the lowest is 11. Opcodes repeat (tex, texld,
// texldp and texldb share OP_TEX), so only the name identifies a row. dcl, def, defi and defb have
// no row, and findOp returns null for them.
constexpr OpInfo OPS[] = {
    {"nop", 0, 0, 0, 0, 11, 30, 11, 30, false},
    {"mov", 1, 0, 1, 1, 11, 30, 11, 30, false},
    {"add", 2, 0, 1, 2, 11, 30, 11, 30, false},
    {"sub", 3, 0, 1, 2, 11, 30, 11, 30, false},
    {"mad", 4, 0, 1, 3, 11, 30, 11, 30, false},
    {"mul", 5, 0, 1, 2, 11, 30, 11, 30, false},
    {"rcp", 6, 0, 1, 1, 11, 30, 20, 30, false},
    {"rsq", 7, 0, 1, 1, 11, 30, 20, 30, false},
    {"dp3", 8, 0, 1, 2, 11, 30, 11, 30, false},
    {"dp4", 9, 0, 1, 2, 11, 30, 12, 30, false},
    {"min", 10, 0, 1, 2, 11, 30, 20, 30, false},
    {"max", 11, 0, 1, 2, 11, 30, 20, 30, false},
    {"slt", 12, 0, 1, 2, 11, 30, 0, 0, false},
    {"sge", 13, 0, 1, 2, 11, 30, 0, 0, false},
    {"exp", 14, 0, 1, 1, 11, 30, 20, 30, false},
    {"log", 15, 0, 1, 1, 11, 30, 20, 30, false},
    {"lit", 16, 0, 1, 1, 11, 30, 0, 0, false},
    {"dst", 17, 0, 1, 2, 11, 30, 0, 0, false},
    {"lrp", 18, 0, 1, 3, 20, 30, 11, 30, false},
    {"frc", 19, 0, 1, 1, 11, 30, 20, 30, false},
    {"m4x4", 20, 0, 1, 2, 11, 30, 20, 30, false},
    {"m4x3", 21, 0, 1, 2, 11, 30, 20, 30, false},
    {"m3x4", 22, 0, 1, 2, 11, 30, 20, 30, false},
    {"m3x3", 23, 0, 1, 2, 11, 30, 20, 30, false},
    {"m3x2", 24, 0, 1, 2, 11, 30, 20, 30, false},
    {"call", 25, 0, 0, 1, 20, 30, 21, 30, false},
    {"callnz", 26, 0, 0, 2, 20, 30, 21, 30, false},
    {"loop", 27, 0, 0, 2, 20, 30, 30, 30, false},
    {"ret", 28, 0, 0, 0, 20, 30, 21, 30, false},
    {"endloop", 29, 0, 0, 0, 20, 30, 30, 30, false},
    {"label", 30, 0, 0, 1, 20, 30, 21, 30, false},
    {"pow", 32, 0, 1, 2, 20, 30, 20, 30, false},
    {"crs", 33, 0, 1, 2, 20, 30, 20, 30, false},
    {"sgn", 34, 0, 1, 3, 20, 30, 0, 0, false},
    {"abs", 35, 0, 1, 1, 20, 30, 20, 30, false},
    {"nrm", 36, 0, 1, 1, 20, 30, 20, 30, false},
    {"sincos", OP_SINCOS, 0, 1, 3, 20, 30, 20, 30, false},
    {"rep", 38, 0, 0, 1, 20, 30, 21, 30, false},
    {"endrep", 39, 0, 0, 0, 20, 30, 21, 30, false},
    {"if", 40, 0, 0, 1, 20, 30, 21, 30, false},
    {"ifc", 41, 0, 0, 2, 21, 30, 21, 30, true},
    {"else", 42, 0, 0, 0, 20, 30, 21, 30, false},
    {"endif", 43, 0, 0, 0, 20, 30, 21, 30, false},
    {"break", 44, 0, 0, 0, 21, 30, 21, 30, false},
    {"breakc", 45, 0, 0, 2, 21, 30, 21, 30, true},
    {"mova", 46, 0, 1, 1, 20, 30, 0, 0, false},
    {"texcoord", 64, 0, 1, 0, 0, 0, 11, 13, false},
    {"texcrd", 64, 0, 1, 1, 0, 0, 14, 14, false},
    {"texkill", 65, 0, 1, 0, 0, 0, 11, 30, false},
    {"tex", OP_TEX, 0, 1, 0, 0, 0, 11, 13, false},
    {"texld", OP_TEX, 0, 1, 2, 0, 0, 14, 30, false},
    {"texldp", OP_TEX, 1, 1, 2, 0, 0, 20, 30, false},
    {"texldb", OP_TEX, 2, 1, 2, 0, 0, 20, 30, false},
    {"texbem", 67, 0, 1, 1, 0, 0, 11, 13, false},
    {"texbeml", 68, 0, 1, 1, 0, 0, 11, 13, false},
    {"texreg2ar", 69, 0, 1, 1, 0, 0, 11, 13, false},
    {"texreg2gb", 70, 0, 1, 1, 0, 0, 11, 13, false},
    {"texm3x2pad", 71, 0, 1, 1, 0, 0, 11, 13, false},
    {"texm3x2tex", 72, 0, 1, 1, 0, 0, 11, 13, false},
    {"texm3x3pad", 73, 0, 1, 1, 0, 0, 11, 13, false},
    {"texm3x3tex", 74, 0, 1, 1, 0, 0, 11, 13, false},
    {"texm3x3spec", 76, 0, 1, 2, 0, 0, 11, 13, false},
    {"texm3x3vspec", 77, 0, 1, 1, 0, 0, 11, 13, false},
    {"expp", 78, 0, 1, 1, 11, 30, 0, 0, false},
    {"logp", 79, 0, 1, 1, 11, 30, 0, 0, false},
    {"cnd", 80, 0, 1, 3, 0, 0, 11, 14, false},
    {"texreg2rgb", 82, 0, 1, 1, 0, 0, 12, 13, false},
    {"texdp3tex", 83, 0, 1, 1, 0, 0, 12, 13, false},
    {"texm3x2depth", 84, 0, 1, 1, 0, 0, 13, 13, false},
    {"texdp3", 85, 0, 1, 1, 0, 0, 12, 13, false},
    {"texm3x3", 86, 0, 1, 1, 0, 0, 12, 13, false},
    {"texdepth", 87, 0, 1, 0, 0, 0, 14, 14, false},
    {"cmp", 88, 0, 1, 3, 0, 0, 12, 30, false},
    {"bem", 89, 0, 1, 2, 0, 0, 14, 14, false},
    {"dp2add", 90, 0, 1, 3, 0, 0, 20, 30, false},
    {"dsx", 91, 0, 1, 1, 0, 0, 21, 30, false},
    {"dsy", 92, 0, 1, 1, 0, 0, 21, 30, false},
    {"texldd", 93, 0, 1, 4, 0, 0, 21, 30, false},
    {"setp", 94, 0, 1, 2, 21, 30, 21, 30, true},
    {"texldl", 95, 0, 1, 2, 30, 30, 30, 30, false},
    {"breakp", 96, 0, 0, 1, 21, 30, 21, 30, false},
    {"phase", 0xFFFD, 0, 0, 0, 0, 0, 14, 14, false},
};

} // namespace

// The match is exact and the table is in lower case, so "MOV" or "mov_sat" finds nothing; case and
// suffixes have to be dealt with before the call. The result points into the static table: it
// stays valid for the whole run and must not be freed.
const OpInfo* findOp(const std::string& name) {
    for (const OpInfo& op : OPS)
        if (name == op.name)
            return &op;
    return nullptr;
}

// The count is an exclusive bound: 12 allows indices 0 to 11. Zero doubles as "this version has no
// such register", which parseRegister reports separately from an index out of range.
uint32_t registerCount(const Version& v, uint32_t type) {
    const int n = v.n();
    if (!v.pixel) {
        switch (type) {
        case REG_TEMP:
            return n >= 21 ? 32 : 12;
        case REG_INPUT:
            return 16;
        case REG_CONST:
            return 256;
        case REG_ADDR:
            return 1;
        case REG_RASTOUT:
            // The three are oPos, oFog and oPts, which parseRegister numbers 0, 1 and 2. From 30
            // on they are gone and the o# registers, 12 instead of 8, take over.
            return n < 30 ? 3 : 0;
        case REG_ATTROUT:
            return n < 30 ? 2 : 0;
        case REG_OUTPUT:
            return n < 30 ? 8 : 12;
        case REG_CONSTINT:
        case REG_CONSTBOOL:
            return n >= 20 ? 16 : 0;
        case REG_SAMPLER:
            return n >= 30 ? 4 : 0;
        case REG_LOOP:
            return n >= 20 ? 1 : 0;
        case REG_LABEL:
            return n >= 20 ? 2048 : 0;
        case REG_PREDICATE:
            return n >= 21 ? 1 : 0;
        // Types that only pixel shaders have, such as REG_COLOROUT and REG_MISC, end up here.
        default:
            return 0;
        }
    }
    switch (type) {
    case REG_TEMP:
        // Tested from the newest version down, so the order matters: 30 gives 32, 20 gives 12, 14
        // gives 6, and 11 to 13 give 2.
        return n >= 21 ? 32 : n == 20 ? 12 : n == 14 ? 6 : 2;
    case REG_INPUT:
        return n >= 30 ? 10 : 2;
    case REG_CONST:
        return n >= 30 ? 224 : n >= 20 ? 32 : 8;
    case REG_ADDR:
        // Here the type means t#, not a0, hence counts unlike the single vertex shader register.
        return n >= 30 ? 0 : n >= 20 ? 8 : n == 14 ? 6 : 4;
    case REG_CONSTINT:
    case REG_CONSTBOOL:
        // Pixel shaders get i# and b# from 2_x (21), vertex shaders already from 2_0.
        return n >= 21 ? 16 : 0;
    case REG_COLOROUT:
        return n >= 20 ? 4 : 0;
    case REG_DEPTHOUT:
        return n >= 20 ? 1 : 0;
    case REG_SAMPLER:
        return n >= 20 ? 16 : 0;
    case REG_LOOP:
        return n >= 30 ? 1 : 0;
    case REG_MISC:
        // vPos is index 0 and vFace index 1.
        return n >= 30 ? 2 : 0;
    case REG_LABEL:
        return n >= 21 ? 2048 : 0;
    case REG_PREDICATE:
        return n >= 21 ? 1 : 0;
    default:
        return 0;
    }
}

// Looks only at the shader kind, not at the version number. That is enough once parseRegister has
// refused types with a zero count. OperandReader::destination uses it to allow a write,
// OperandReader::source to refuse a read.
bool isOutputType(const Version& v, uint32_t type) {
    if (v.pixel)
        return type == REG_COLOROUT || type == REG_DEPTHOUT;
    return type == REG_RASTOUT || type == REG_ATTROUT || type == REG_OUTPUT;
}

} // namespace zolt::d3dx::shader
