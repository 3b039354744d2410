// The vs/ps 1_1 .. 3_0 instruction sets: register types, opcodes and which
// version has which instruction and how many registers.
#pragma once

#include <cstdint>
#include <string>

namespace zolt::d3dx::shader {

// Register types of the token format.
enum RegType : uint32_t {
    REG_TEMP = 0,
    REG_INPUT = 1,
    REG_CONST = 2,
    REG_ADDR = 3, // a0 in vertex shaders, t# in pixel shaders
    REG_RASTOUT = 4,
    REG_ATTROUT = 5,
    REG_OUTPUT = 6, // oT# before vs_3_0, o# in vs_3_0
    REG_CONSTINT = 7,
    REG_COLOROUT = 8,
    REG_DEPTHOUT = 9,
    REG_SAMPLER = 10,
    REG_CONSTBOOL = 14,
    REG_LOOP = 15,
    REG_MISC = 17,
    REG_LABEL = 18,
    REG_PREDICATE = 19,
};

constexpr uint16_t OP_DCL = 31;
constexpr uint16_t OP_DEFB = 47;
constexpr uint16_t OP_DEFI = 48;
constexpr uint16_t OP_TEX = 66;
constexpr uint16_t OP_DEF = 81;
constexpr uint16_t OP_SINCOS = 37;
constexpr uint32_t END_TOKEN = 0x0000FFFF;

struct Version {
    bool pixel = false;
    int major = 0;
    int minor = 0; // 2_x is 2.1
    int n() const { return major * 10 + minor; }
};

// Versions as major * 10 + minor (2_x = 21); 0 = not in that shader type.
struct OpInfo {
    const char* name;
    uint16_t opcode;
    uint8_t control; // texldp / texldb
    uint8_t dst;
    uint8_t src;
    uint8_t vsMin, vsMax, psMin, psMax;
    bool comparison; // ifc, breakc, setp take _gt, _eq, ...
};

// The instruction of that name, or null.
const OpInfo* findOp(const std::string& name);
// How many registers of a type a version has (0: none).
uint32_t registerCount(const Version& v, uint32_t type);
// Whether a register type is one of the version's outputs.
bool isOutputType(const Version& v, uint32_t type);

} // namespace zolt::d3dx::shader
