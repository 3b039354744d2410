// Reading the operands of one instruction: registers with their index,
// relative addressing, write masks, swizzles and source modifiers, checked
// against the shader's version and turned into parameter tokens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ShaderInstructionSet.h"
#include "ShaderSource.h"

namespace zolt::d3dx::shader {

struct Register {
    uint32_t type = 0;
    uint32_t index = 0;
    bool relative = false;
    uint32_t relType = REG_ADDR;
    uint32_t relComponent = 0;
};

class OperandReader {
  public:
    explicit OperandReader(Diagnostics& diag) : diag_(diag) {}

  protected:
    void fail(const std::string& message) { diag_.error(at_->file, at_->line, message); }
    std::string versionName() const;

    static uint32_t typeBits(uint32_t type) { return ((type & 7u) << 28) | ((type & 0x18u) << 8); }

    // Register name and number: r0, c[a0.x + 4], oPos, oD1, s2, ...
    bool parseRegister(const std::string& text, Register& r);

    // "a0.x + 5", "5 + a0.x", "aL", "a0.x"
    bool relativeIndex(const std::string& inner, Register& r, uint32_t& index);

    // `kill`: texkill names the register it tests in the destination slot.
    bool destination(const std::string& text, uint32_t resultMod, uint32_t shift, bool kill,
                     std::vector<uint32_t>& out);

    static bool writeMask(const std::string& m, uint32_t& mask);

    static bool swizzle(const std::string& s, uint32_t& out);

    bool source(const std::string& input, std::vector<uint32_t>& out, bool predicate);

    Diagnostics& diag_;
    Version v_;
    const SourceLine* at_ = nullptr;
};

} // namespace zolt::d3dx::shader
